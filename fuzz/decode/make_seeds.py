#!/usr/bin/python3
"""Writes the seed inputs of the decode fuzzers into fuzz/seeds/<name>/ (target fuzz_<name>).

  make_seeds.py [TEST_FONTS_DIR]      (default: build/test-fonts)

Crafted seeds are built here from scratch (SFNT fonts with name, head, maxp,
OS/2, fvar and colour tables, a collection, WOFF files with stored and
zlib-compressed tables, NE executables with FNT resources). Real seeds are
small freely licensed files: Wine's fonts (LGPL-2.1+) from the fonts-wine
package and a STIX font (OFL) from fonts-stix, as fetched by
tools/fetch-test-fonts.sh; WOFF and WOFF2 versions of them are made with
sfnt2woff and woff2_compress. Their provenance is listed in
tests/fixtures/PROVENANCE.md.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SEEDS = os.path.join(ROOT, 'fuzz', 'seeds')


def be16(v):
    return struct.pack('>H', v & 0xFFFF)


def be32(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def name_table(records):
    header = be16(0) + be16(len(records)) + be16(6 + 12 * len(records))
    storage = b''
    body = b''
    for platform, encoding, language, name_id, text in records:
        body += be16(platform) + be16(encoding) + be16(language) + be16(name_id)
        body += be16(len(text)) + be16(len(storage))
        storage += text
    return header + body + storage


def win(name_id, text, language=0x0409):
    return (3, 1, language, name_id, text.encode('utf-16-be'))


def sfnt(tables, version=0x00010000, base=0):
    """One face; table offsets count from `base` (its place in a collection)."""
    n = len(tables)
    power = 1
    while power * 2 <= n:
        power *= 2
    directory = be32(version) + be16(n) + be16(16 * power) + be16(power.bit_length() - 1) + be16(16 * n - 16 * power)
    data = b''
    start = base + 12 + 16 * n
    for tag, blob in tables:
        directory += tag.encode('latin-1') + be32(0) + be32(start + len(data)) + be32(len(blob))
        data += blob + bytes(-len(blob) % 4)
    return directory + data


def fvar(axes, record_size=20):
    t = be32(0x00010000) + be16(16) + be16(2) + be16(len(axes)) + be16(record_size) + be16(0) + be16(4 + 4 * len(axes))
    for tag, lo, default, hi in axes:
        rec = tag.encode('latin-1') + be32(int(lo * 65536)) + be32(int(default * 65536)) + be32(int(hi * 65536))
        rec += be16(0) + be16(256)
        t += rec + bytes(record_size - len(rec))
    return t


def head(upem):
    return be32(0x00010000) + be32(0x00010000) + be32(0) + be32(0x5F0F3CF5) + be16(0) + be16(upem) + bytes(36)


def crafted_faces():
    names = name_table([
        (1, 0, 0, 1, b'Mac \xa5 Family'), (0, 3, 0, 1, 'Unicode Family'.encode('utf-16-be')),
        win(1, 'Seed Family', 0x0407), win(1, 'Seed Family'), win(2, 'Regular'), win(4, 'Seed Family Regular'),
        win(5, 'Version 1.0'), win(6, 'SeedFamily-Regular'), win(0, '\u00a9 nobody'), win(13, 'CC0'),
    ])
    common = [('OS/2', be16(4) + be16(0) + be16(400) + bytes(90)), ('head', head(1000)),
              ('maxp', be32(0x00005000) + be16(12)), ('name', names)]
    variable = common + [('fvar', fvar([('wght', 100, 400, 900), ('XTRA', -0.5, 0, 1.5)])), ('COLR', bytes(14))]
    return common, variable


def collection(faces):
    header_size = 12 + 4 * len(faces)
    offsets, blobs = [], b''
    for version, tables in faces:
        offsets.append(header_size + len(blobs))
        blobs += sfnt(tables, version, header_size + len(blobs))
    return b'ttcf' + be32(0x00010000) + be32(len(faces)) + b''.join(be32(o) for o in offsets) + blobs


def woff(tables, flavor=0x00010000, compress=True):
    n = len(tables)
    directory, data = b'', b''
    start = 44 + 20 * n
    total = 12 + 16 * n
    for tag, blob in tables:
        stored = zlib.compress(blob, 9) if compress else blob
        if len(stored) >= len(blob):
            stored = blob
        directory += tag.encode('latin-1') + be32(start + len(data)) + be32(len(stored)) + be32(len(blob)) + be32(0)
        data += stored + bytes(-len(stored) % 4)
        total += len(blob) + (-len(blob) % 4)
    body = directory + data
    header = b'wOFF' + be32(flavor) + be32(44 + len(body)) + be16(n) + be16(0) + be32(total) + be16(1) + be16(0)
    return header + bytes(20) + body


def fnt(face, copyright_text, points, res, vector=False):
    r = bytearray(118)
    struct.pack_into('<H', r, 0, 0x0300)
    r[6:6 + len(copyright_text)] = copyright_text
    struct.pack_into('<HHHH', r, 66, 1 if vector else 0, points, res, res)
    struct.pack_into('<H', r, 83, 400)
    struct.pack_into('<HH', r, 86, 8, points + 3)
    struct.pack_into('<I', r, 105, 118)
    return bytes(r) + face + b'\0'


def ne(resources, shift=4):
    stub = bytearray(0x80)
    stub[0:2] = b'MZ'
    struct.pack_into('<I', stub, 60, 0x80)
    header = bytearray(64)
    header[0:2] = b'NE'
    table_size = 2 + 8 + 12 * len(resources) + 2
    struct.pack_into('<HH', header, 36, 64, 64 + table_size)
    unit = 1 << shift
    pos = 0x80 + 64 + table_size + 8
    entries, blobs = b'', b''
    for blob in resources:
        pad = -(pos + len(blobs)) % unit
        blobs += bytes(pad)
        at = pos + len(blobs)
        units = (len(blob) + unit - 1) // unit
        entries += struct.pack('<HHHHHH', at // unit, units, 0x1C30, 0x8001, 0, 0)
        blobs += blob + bytes(units * unit - len(blob))
    table = struct.pack('<H', shift) + struct.pack('<HHI', 0x8008, len(resources), 0) + entries + b'\0\0'
    return bytes(stub) + bytes(header) + table + b'\x04TEST\0\0\0' + blobs


def write(target, name, data):
    folder = os.path.join(SEEDS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def copy(target, src, name=None):
    if os.path.exists(src):
        write(target, name or os.path.basename(src), open(src, 'rb').read())
    else:
        print(f'missing {src}; run tools/fetch-test-fonts.sh', file=sys.stderr)


def main():
    fonts = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'test-fonts')
    wine = os.path.join(fonts, 'fonts-wine', 'usr', 'share', 'wine', 'fonts')
    stix = os.path.join(fonts, 'fonts-stix', 'usr', 'share', 'fonts', 'opentype', 'stix', 'STIXSizeTwoSym-Bold.otf')
    common, variable = crafted_faces()

    write('sfnt_info', 'crafted-static.ttf', sfnt(common))
    write('sfnt_info', 'crafted-variable.ttf', sfnt(variable))
    write('sfnt_info', 'crafted-cff.otf', sfnt(common, 0x4F54544F))
    write('sfnt_info', 'crafted-collection.ttc', collection([(0x00010000, common), (0x4F54544F, variable)]))
    for f in ('webdings.ttf', 'marlett.ttf'):
        copy('sfnt_info', os.path.join(wine, f))
    copy('sfnt_info', stix)

    write('woff', 'crafted-compressed.woff', woff(variable))
    write('woff', 'crafted-stored.woff', woff(common, 0x4F54544F, compress=False))
    with tempfile.TemporaryDirectory() as work:
        for src in (os.path.join(wine, 'webdings.ttf'), os.path.join(wine, 'marlett.ttf'), stix):
            if not os.path.exists(src):
                continue
            local = os.path.join(work, os.path.basename(src))
            shutil.copyfile(src, local)
            stem = os.path.splitext(local)[0]
            subprocess.run(['sfnt2woff', local], check=True, capture_output=True)
            subprocess.run(['woff2_compress', local], check=True, capture_output=True)
            copy('woff', stem + '.woff')
            copy('woff2', stem + '.woff2')
        crafted = os.path.join(work, 'crafted.ttf')
        with open(crafted, 'wb') as f:
            f.write(sfnt(variable))
        subprocess.run(['woff2_compress', crafted], check=True, capture_output=True)
        copy('woff2', os.path.join(work, 'crafted.woff2'), 'crafted-variable.woff2')

    write('fon_info', 'crafted-three.fon', ne([fnt(b'Seed', b'\xa9 none', 8, 96), fnt(b'Seed', b'(c)', 10, 120),
                                                    fnt(b'Vector', b'', 12, 96, vector=True)]))
    write('fon_info', 'crafted-shift9.fon', ne([fnt(b'Sector', b'(c)' * 20, 9, 96)], shift=9))
    for f in ('coure.fon', 'smalle.fon'):
        copy('fon_info', os.path.join(wine, f))


if __name__ == '__main__':
    main()
