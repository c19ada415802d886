#!/usr/bin/python3
"""Compares the decoders with independent readers on real font files.

  compare_with_references.py DECODE_TOOL FONT_DIR
  (GW_TEST_FONTS, when set, replaces FONT_DIR)

* SFNT metadata (names, glyph count, units per em, weight class, outline
  flavour, collection size, colour and fvar axes) of every TTF/OTF/TTC/WOFF/
  WOFF2 under FONT_DIR against fontTools.
* WOFF 1.0: every table of the unpacked SFNT against woff2sfnt's output and
  against fontTools' WOFF reader, and the layout rules
  (directory order, copied checksums, zero padding, search fields).
* WOFF2: the unpacked SFNT against woff2_decompress's output; the bytes past
  the decoded font up to the declared totalSfntSize must be zero.

Besides the packaged web fonts, WOFF and WOFF2 files are made from a few of
the TTF/OTF files with sfnt2woff and woff2_compress (cached in
FONT_DIR/.generated). Exits 77 (skipped) when FONT_DIR does not exist, 1 on
any mismatch or when too few fonts were compared; with GW_REQUIRE_INPUTS (or
CI) set, as ./glyphwick test sets it, a missing FONT_DIR is a failure too.
"""
import json
import logging
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

SKIPPED = 77
FONT_EXTENSIONS = ('.ttf', '.otf', '.ttc', '.otc', '.woff', '.woff2')
# Fewer than these means the font folder is not what the test expects.
MIN_SFNT_FILES = 100
MIN_WOFF_FILES = 10
MIN_WOFF2_FILES = 10

failures = []


def fail(path, what):
    failures.append(f'{path}: {what}')


def run_tool(tool, command, args, per_call):
    """Runs the tool on many files per call; returns its output lines."""
    lines = []
    for start in range(0, len(args), per_call):
        result = subprocess.run([tool, command, *args[start:start + per_call]], check=False,
                                capture_output=True, text=True)
        if result.returncode not in (0, 1) or result.stderr:
            fail(tool, f'{command} exited {result.returncode}: {result.stderr.strip()}')
        lines += result.stdout.splitlines()
    return lines


# ---- names as the decoder is meant to choose them -------------------------

def name_score(platform, language):
    if platform == 3:
        return 4 if language == 0x0409 else 3
    if platform == 0:
        return 2
    if platform == 1:
        return 1 if language == 0 else 0
    return 0


def mac_roman(raw):
    # Windows code page 10000, which the plug-in uses, has the euro sign at
    # 0xDB like Python's codec; both map every byte.
    return raw.decode('mac_roman')


def expected_name(name_table, name_id):
    best, best_score = None, 0
    if name_table is None:
        return ''
    for rec in name_table.names:
        if rec.nameID != name_id:
            continue
        score = name_score(rec.platformID, rec.langID)
        if score > best_score:
            best, best_score = rec, score
    if best is None:
        return ''
    raw = best.string if isinstance(best.string, bytes) else best.string.encode('utf-16-be')
    if best.platformID == 1:
        return mac_roman(raw)
    raw = raw[:len(raw) // 2 * 2]
    return raw.decode('utf-16-be', errors='surrogatepass')


NAME_FIELDS = [('copyright', 0), ('family', 1), ('subfamily', 2), ('fullName', 4), ('version', 5),
               ('postScriptName', 6), ('trademark', 7), ('manufacturer', 8), ('designer', 9),
               ('description', 10), ('license', 13)]


def axes_text(font):
    parts = []
    for axis in font['fvar'].axes:
        parts.append('%s %g\u2013%g' % (axis.axisTag, axis.minValue, axis.maxValue))
    return ', '.join(parts)


def expected_face(font, is_collection, font_count):
    def has(tag):
        return tag in font
    name = font['name'] if has('name') else None
    face = {
        'parsed': True,
        'isCff': font.sfntVersion == 'OTTO',
        'isCollection': is_collection,
        'hasVariations': has('fvar'),
        'hasColor': any(has(t) for t in ('COLR', 'CBDT', 'sbix', 'SVG ')),
        'fontCount': font_count,
        'glyphCount': font['maxp'].numGlyphs if has('maxp') else 0,
        'unitsPerEm': font['head'].unitsPerEm if has('head') else 0,
        'weightClass': font['OS/2'].usWeightClass if has('OS/2') else 0,
        'axes': axes_text(font) if has('fvar') else '',
    }
    for key, name_id in NAME_FIELDS:
        face[key] = expected_name(name, name_id)
    return face


def collection_count(path):
    with open(path, 'rb') as f:
        header = f.read(12)
    if header[:4] != b'ttcf':
        return False, 1
    return True, struct.unpack('>I', header[8:12])[0]


def check_metadata(ours, path, unpacked_path=None):
    if 'message' in ours:
        fail(path, f'not decoded: {ours["message"]}')
        return 0
    # Whether the data is a collection is told by the unpacked data (a WOFF2
    # file may hold one); fontTools reads the original file itself.
    is_collection, count = collection_count(unpacked_path or path)
    faces = min(count, 256)
    if len(ours['faces']) != faces:
        fail(path, f'{len(ours["faces"])} faces read, expected {faces}')
        return 0
    for index in range(faces):
        font = TTFont(path, fontNumber=index if is_collection else -1, lazy=True)
        expected = expected_face(font, is_collection, count)
        got = ours['faces'][index]
        for key, value in expected.items():
            if got.get(key) != value:
                fail(path, f'face {index} {key}: ours {got.get(key)!r}, fontTools {value!r}')
        font.close()
    if ours['sfnt'] != ours['faces'][0]:
        fail(path, 'face 0 read twice differs')
    return 1


def sfnt_tables(data):
    """{tag: (checksum, length, bytes)} of a single SFNT font."""
    count, = struct.unpack('>H', data[4:6])
    tables = {}
    for i in range(count):
        tag, checksum, offset, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag] = (checksum, length, data[offset:offset + length])
    return tables


# ---- WOFF 1.0 ---------------------------------------------------------------

def check_woff(path, ours_path):
    with open(ours_path, 'rb') as f:
        ours = f.read()
    # woff2sfnt lays the tables out in the order of their WOFF offsets, the
    # decoder in directory order, so their tables are compared, not the files.
    # woff2sfnt also rewrites a wrong head.checkSumAdjustment, which the
    # decoder leaves as stored (fontTools checks those bytes below).
    ref = subprocess.run(['woff2sfnt', path], check=True, capture_output=True).stdout
    ours_tables, ref_tables = sfnt_tables(ours), sfnt_tables(ref)
    for tables in (ours_tables, ref_tables):
        if b'head' in tables:
            checksum, length, data = tables[b'head']
            tables[b'head'] = (checksum, length, data[:8] + data[12:])
    if ref_tables != ours_tables:
        fail(path, 'tables differ from woff2sfnt')

    reader = TTFont(path, lazy=True).reader
    with open(path, 'rb') as f:
        woff = f.read()
    flavor, = struct.unpack('>I', woff[4:8])
    num_tables, = struct.unpack('>H', woff[12:14])
    version, count, search_range, entry_selector, range_shift = struct.unpack('>IHHHH', ours[:12])
    power = 1 << (num_tables.bit_length() - 1)
    if (version, count) != (flavor, num_tables):
        fail(path, f'offset table {version:#x}/{count}, WOFF {flavor:#x}/{num_tables}')
    if (search_range, entry_selector, range_shift) != (16 * power, power.bit_length() - 1,
                                                         16 * num_tables - 16 * power):
        fail(path, f'search fields {search_range}/{entry_selector}/{range_shift}')
    woff_order = [woff[44 + 20 * i:48 + 20 * i].decode('latin-1') for i in range(num_tables)]
    expected_offset = 12 + 16 * num_tables
    for i in range(num_tables):
        tag, checksum, offset, length = struct.unpack('>4sIII', ours[12 + 16 * i:28 + 16 * i])
        tag = tag.decode('latin-1')
        entry = reader.tables[tag]
        if tag != woff_order[i]:
            fail(path, f'record {i} is {tag}, WOFF has {woff_order[i]}')
        if checksum != entry.checkSum or length != entry.origLength or offset != expected_offset:
            fail(path, f'{tag}: record {checksum:#x}/{offset}/{length}')
        if ours[offset:offset + length] != reader[tag]:
            fail(path, f'{tag}: table data differs from fontTools')
        padded = (length + 3) & ~3
        if ours[offset + length:offset + padded] != bytes(padded - length):
            fail(path, f'{tag}: padding not zero')
        expected_offset += padded
    if len(ours) != expected_offset:
        fail(path, f'size {len(ours)}, expected {expected_offset}')
    return 1


# ---- WOFF2 ------------------------------------------------------------------

def check_woff2(path, ours_path, work):
    with open(ours_path, 'rb') as f:
        ours = f.read()
    copy = os.path.join(work, 'ref.woff2')
    shutil.copyfile(path, copy)
    subprocess.run(['woff2_decompress', copy], check=True, capture_output=True)
    with open(os.path.join(work, 'ref.ttf'), 'rb') as f:
        ref = f.read()
    with open(path, 'rb') as f:
        declared = struct.unpack('>I', f.read(20)[16:20])[0]
    if len(ours) != declared:
        fail(path, f'output {len(ours)} bytes, totalSfntSize {declared}')
    if ours[:len(ref)] != ref:
        fail(path, 'differs from woff2_decompress')
    if ours[len(ref):] != bytes(len(ours) - len(ref)):
        fail(path, 'bytes past the decoded font are not zero')
    return 1


# ---- generated WOFF/WOFF2 files ------------------------------------------------

def generate(font_dir, sources):
    """WOFF and WOFF2 versions of a few sources, made once and kept."""
    out_dir = os.path.join(font_dir, '.generated')
    os.makedirs(out_dir, exist_ok=True)
    made = []
    for src in sources:
        base = os.path.join(out_dir, os.path.basename(src))
        if not os.path.exists(base):
            shutil.copyfile(src, base)
        stem = os.path.splitext(base)[0]
        if not os.path.exists(stem + '.woff'):
            subprocess.run(['sfnt2woff', base], check=True, capture_output=True)
        if not os.path.exists(stem + '.woff2'):
            subprocess.run(['woff2_compress', base], check=True, capture_output=True)
        made += [stem + '.woff', stem + '.woff2']
    return made


def pick_sources(files):
    """A variable TrueType font, a CFF OTF, a TTC-free static TTF and a .ttf
    from another package: small ones, so that compressing stays quick."""
    wanted = ['Inter-roman.var.ttf', 'Cantarell-Regular.otf', 'DejaVuSansMono.ttf', 'ComicNeue-Regular.otf']
    by_name = {os.path.basename(f): f for f in files}
    return [by_name[n] for n in wanted if n in by_name]


def inputs_required():
    return any(os.environ.get(name, '') not in ('', '0') for name in ('GW_REQUIRE_INPUTS', 'CI'))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tool, font_dir = sys.argv[1], os.environ.get('GW_TEST_FONTS') or sys.argv[2]
    logging.getLogger('fontTools').setLevel(logging.ERROR)
    if not os.path.isdir(font_dir):
        if inputs_required():
            print(f'font folder {font_dir} is missing (run tools/fetch-test-fonts.sh)')
            return 1
        print(f'font folder {font_dir} is missing (run tools/fetch-test-fonts.sh); skipped')
        return SKIPPED
    files = []
    for root, dirs, names in os.walk(font_dir):
        dirs[:] = [d for d in dirs if d not in ('debs', '.generated')]
        files += [os.path.join(root, n) for n in names if n.lower().endswith(FONT_EXTENSIONS)]
    files.sort()
    files += generate(font_dir, pick_sources(files))

    counts = {'sfnt': 0, 'woff': 0, 'woff2': 0}
    infos = [json.loads(line) for line in run_tool(tool, 'info', files, 64)]
    if len(infos) != len(files):
        fail(tool, f'{len(infos)} info lines for {len(files)} files')
        infos = [{'message': 'no output'}] * len(files)
    with tempfile.TemporaryDirectory() as work:
        packed = [f for f in files if f.lower().endswith(('.woff', '.woff2'))]
        unpacked = {f: os.path.join(work, f'{i}.sfnt') for i, f in enumerate(packed)}
        for line in run_tool(tool, 'unpack', [a for f in packed for a in (f, unpacked[f])], 64):
            fail('unpack', line)
        for path, ours in zip(files, infos):
            lower = path.lower()
            if lower.endswith(('.woff', '.woff2')) and not os.path.exists(unpacked[path]):
                continue
            if lower.endswith('.woff'):
                counts['woff'] += check_woff(path, unpacked[path])
                counts['sfnt'] += check_metadata(ours, path)
            elif lower.endswith('.woff2'):
                counts['woff2'] += check_woff2(path, unpacked[path], work)
                counts['sfnt'] += check_metadata(ours, path, unpacked[path])
            else:
                counts['sfnt'] += check_metadata(ours, path)
    if counts['sfnt'] < MIN_SFNT_FILES or counts['woff'] < MIN_WOFF_FILES or counts['woff2'] < MIN_WOFF2_FILES:
        fail(font_dir, f'too few fonts compared: {counts}')
    for f in failures[:50]:
        print('MISMATCH', f)
    if len(failures) > 50:
        print(f'... and {len(failures) - 50} more')
    print(f'compared {counts["sfnt"]} fonts with fontTools, {counts["woff"]} WOFF with woff2sfnt and fontTools, '
          f'{counts["woff2"]} WOFF2 with woff2_decompress')
    print(f'{len(files)} files checked, {len(failures)} mismatches')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
