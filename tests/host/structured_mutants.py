"""Damaged copies of real fonts that keep their structure: the damage lands
inside the tables and headers a font loader reads (SFNT table contents and
directories, CFF INDEXes, NE resource tables, FNT headers and character
tables), not only in the first bytes of the file.

A mutant is named by a seed and a recipe, "SEED:RECIPE", and made again from
those alone. A recipe is "[WRAP:]SOURCE/TARGET":
  WRAP    woff or woff2: the damaged SFNT is packed into that container, so
          the damage reaches the loader through our unpackers
  SOURCE  one of SOURCES below (a Debian font that tools/fetch-test-fonts.sh
          unpacks, or a file of corpus/)
  TARGET  an SFNT table tag ("head", "cmap", "CFF " written "CFF"), "dir"
          (table records that lie about lengths, checksums, or overlap),
          "ne" (the resource table of a .FON), "fnt" (FNT header fields),
          "chars" (the FNT character table), or, for a single SFNT font, a
          whole table or collection rebuilt (sfnt_surgery.py): "cmaps" (a
          cmap of subtables under unknown platforms or encodings, empty,
          duplicated, overlapping, beside or instead of the font's own),
          "names" (a name table without a usable record), "shared" (a
          collection whose faces share one table directory, with or without
          those)
The seed picks the fields, how many, and the values written into them."""
import ctypes
import ctypes.util
import os
import random
import struct
import zlib

import sfnt_surgery as surgery
from mutants import collection_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
FONTS = os.path.join(ROOT, "build", "test-fonts")
CORPUS = os.path.abspath(os.path.join(ROOT, "corpus"))


def _font(package, *parts):
    return os.path.join(FONTS, package, *parts)


WINE_FONTS = ("fonts-wine", "usr", "share", "wine", "fonts")
# name: (kind, path or member paths of a collection made here). Small fonts:
# every mutant is opened, painted and keyed through in a Wine process.
SOURCES = {
    "glyphicons": ("sfnt", _font("fonts-glyphicons-halflings", "usr/share/fonts/truetype/glyphicons",
                                 "glyphicons-halflings-regular.ttf")),
    "courier": ("sfnt", _font(*WINE_FONTS, "courier.ttf")),
    "roboto": ("sfnt", _font("fonts-roboto-fontface", "usr/share/fonts/truetype/roboto-fontface/roboto",
                             "Roboto-Regular.ttf")),
    "opensans": ("sfnt", _font("fonts-open-sans", "usr/share/fonts/truetype/open-sans", "OpenSans-Regular.ttf")),
    "comic": ("sfnt", _font("fonts-comic-neue", "usr/share/fonts/opentype/comic-neue", "ComicNeue-Regular.otf")),
    "pair": ("ttc", [_font(*WINE_FONTS, "marlett.ttf"), _font(*WINE_FONTS, "courier.ttf")]),
    "sserife": ("fon", _font(*WINE_FONTS, "sserife.fon")),
    "coure": ("fon", _font(*WINE_FONTS, "coure.fon")),
    "vgaoem": ("fon", os.path.join(CORPUS, "made", "winfon", "First1.FON")),
    "6x13": ("fnt", os.path.join(CORPUS, "winfon", "bare-fnt", "6x13.fnt")),
}
EXTENSIONS = {"sfnt": None, "ttc": ".ttc", "fon": ".fon", "fnt": ".fnt"}

SFNT_TABLES = ["head", "hhea", "hmtx", "maxp", "cmap", "name", "OS/2", "loca", "glyf", "CFF", "post", "kern"]
SFNT_TARGETS = SFNT_TABLES + ["dir"]
STRUCTURE_TARGETS = ["cmaps", "names", "shared"]
FON_TARGETS = ["ne", "fnt", "chars"]
FNT_TARGETS = ["fnt", "chars"]


class NotApplicable(Exception):
    """The recipe names something the source does not have (a table it
    lacks, a container that cannot carry the damage)."""


# --- values -----------------------------------------------------------------

def _value(rng, size, old):
    """A value for a field of SIZE bytes that held OLD: the extremes and
    near misses a reader gets wrong."""
    top = (1 << (8 * size)) - 1
    half = 1 << (8 * size - 1)
    choices = [0, 1, top, half, half - 1, (old + 1) & top, (old - 1) & top, (old * 2) & top, old >> 1,
               (old + rng.randrange(1, 64)) & top, rng.randrange(top + 1)]
    return rng.choice(choices)


def _poke(out, at, size, rng, big=True):
    if at < 0 or at + size > len(out):
        return False
    fmt = (">" if big else "<") + {1: "B", 2: "H", 4: "I"}[size]
    old = struct.unpack_from(fmt, out, at)[0]
    new = _value(rng, size, old)
    if new == old:
        new = (old ^ 0xFF) & ((1 << (8 * size)) - 1)
    struct.pack_into(fmt, out, at, new)
    return True


# --- SFNT ---------------------------------------------------------------------

def _directory(data, base):
    """{tag: (record offset, table offset, length)} of the font at BASE."""
    count = struct.unpack_from(">H", data, base + 4)[0]
    tables = {}
    for i in range(count):
        rec = base + 12 + 16 * i
        tag = data[rec:rec + 4].decode("latin-1")
        offset, length = struct.unpack_from(">II", data, rec + 8)
        tables[tag.strip()] = (rec, offset, length)
    return tables


def _font_bases(data):
    if data[:4] == b"ttcf":
        n = struct.unpack_from(">I", data, 8)[0]
        return list(struct.unpack_from(">%dI" % n, data, 12))
    return [0]


def _cff_index(data, at):
    """(count, offSize, offsets start, data start, end) of a CFF INDEX."""
    count = struct.unpack_from(">H", data, at)[0]
    if count == 0:
        return 0, 0, at + 2, at + 2, at + 2
    off_size = data[at + 2]
    offsets = at + 3
    last = int.from_bytes(data[offsets + count * off_size:offsets + (count + 1) * off_size], "big")
    start = offsets + (count + 1) * off_size - 1
    return count, off_size, offsets, start, start + last


def _cff_dict_offsets(blob):
    """{operator: operand} for the offset operators of a Top DICT."""
    out, operands, i = {}, [], 0
    while i < len(blob):
        b = blob[i]
        if b <= 21:
            op = b
            if b == 12:
                i += 1
                op = 1200 + blob[i]
            if op in (15, 16, 17, 18) and operands:
                out[op] = operands[-2:] if op == 18 else operands[-1]
            operands = []
            i += 1
        elif b == 28:
            operands.append(struct.unpack_from(">h", blob, i + 1)[0]); i += 3
        elif b == 29:
            operands.append(struct.unpack_from(">i", blob, i + 1)[0]); i += 5
        elif b == 30:
            i += 1
            while i < len(blob) and (blob[i] & 0x0F) != 0x0F and (blob[i] >> 4) != 0x0F:
                i += 1
            i += 1
            operands.append(0)
        elif 32 <= b <= 246:
            operands.append(b - 139); i += 1
        elif 247 <= b <= 250:
            operands.append((b - 247) * 256 + blob[i + 1] + 108); i += 2
        elif 251 <= b <= 254:
            operands.append(-(b - 251) * 256 - blob[i + 1] - 108); i += 2
        else:
            i += 1
    return out


def _cff_fields(data, start, length):
    """(offset, size) of the counts and offset sizes of the CFF INDEXes."""
    fields = [(start + 2, 1), (start + 3, 1)]  # hdrSize, offSize
    at = start + data[start + 2]
    top_dict = None
    for which in range(4):  # Name, Top DICT, String, Global Subr
        if at + 3 > start + length:
            break
        count, off_size, offsets, first, end = _cff_index(data, at)
        fields += [(at, 2)]
        if count:
            fields += [(at + 2, 1)] + [(offsets + off_size * k, off_size) for k in range(min(count + 1, 4))]
            fields += [(offsets + off_size * count, off_size)]
        if which == 1 and count:
            o0 = int.from_bytes(data[offsets:offsets + off_size], "big")
            o1 = int.from_bytes(data[offsets + off_size:offsets + 2 * off_size], "big")
            top_dict = (first + o0, first + o1)
        at = end
    if top_dict:
        ops = _cff_dict_offsets(data[top_dict[0]:top_dict[1]])
        if 17 in ops and 0 < ops[17] < length:  # CharStrings INDEX
            cs = start + ops[17]
            count, off_size, offsets, _, _ = _cff_index(data, cs)
            fields += [(cs, 2), (cs + 2, 1)] + [(offsets + off_size * k, off_size) for k in range(min(count, 6))]
        if 18 in ops and len(ops[18]) == 2:  # Private DICT size, offset
            fields += [(start + ops[18][1], 1)]
    return [f for f in fields if f[0] + f[1] <= start + length]


def _table_fields(data, tables, tag, rng):
    """(offset, size) pairs inside TAG that the loader reads."""
    if tag not in tables:
        raise NotApplicable("no %s table" % tag)
    _, t, n = tables[tag]
    f = []
    if tag == "head":
        f = [(t + 18, 2), (t + 50, 2), (t + 52, 2), (t + 12, 4)] + [(t + 36 + 2 * k, 2) for k in range(4)]
    elif tag == "hhea":
        f = [(t + 34, 2), (t + 4, 2), (t + 6, 2), (t + 8, 2), (t + 10, 2)]
    elif tag == "hmtx":
        f = [(t + 4 * rng.randrange(max(1, n // 4)), 2) for _ in range(4)]
    elif tag == "maxp":
        f = [(t + 4, 2), (t, 4)] + [(t + 6 + 2 * k, 2) for k in range(8)]
    elif tag == "cmap":
        count = struct.unpack_from(">H", data, t + 2)[0]
        f = [(t + 2, 2)]
        for k in range(min(count, 8)):
            rec = t + 4 + 8 * k
            f += [(rec, 2), (rec + 2, 2), (rec + 4, 4)]
            sub = t + struct.unpack_from(">I", data, rec + 4)[0]
            if sub + 8 > len(data):
                continue
            fmt = struct.unpack_from(">H", data, sub)[0]
            f += [(sub, 2)]
            if fmt == 4:
                seg2 = struct.unpack_from(">H", data, sub + 6)[0]
                f += [(sub + 2, 2), (sub + 6, 2), (sub + 8, 2)]
                ends, starts = sub + 14, sub + 16 + seg2
                deltas, ranges = starts + seg2, starts + 2 * seg2
                for arr in (ends, starts, deltas, ranges):
                    f += [(arr + 2 * rng.randrange(max(1, seg2 // 2)), 2)]
                f += [(ends + seg2 - 2, 2)]  # the final 0xFFFF
            elif fmt in (12, 13):
                groups = struct.unpack_from(">I", data, sub + 12)[0]
                f += [(sub + 4, 4), (sub + 12, 4)]
                for _ in range(3):
                    g = sub + 16 + 12 * rng.randrange(max(1, min(groups, 10000)))
                    f += [(g, 4), (g + 4, 4), (g + 8, 4)]
            elif fmt == 6:
                f += [(sub + 2, 2), (sub + 6, 2), (sub + 8, 2)]
            elif fmt == 0:
                f += [(sub + 2, 2)]
    elif tag == "name":
        count = struct.unpack_from(">H", data, t + 2)[0]
        f = [(t + 2, 2), (t + 4, 2), (t, 2)]
        for _ in range(4):
            rec = t + 6 + 12 * rng.randrange(max(1, count))
            f += [(rec + 8, 2), (rec + 10, 2), (rec, 2), (rec + 2, 2), (rec + 6, 2)]
    elif tag == "OS/2":
        f = [(t, 2), (t + 4, 2), (t + 6, 2), (t + 8, 2), (t + 62, 2), (t + 64, 2), (t + 66, 2), (t + 68, 2),
             (t + 70, 2), (t + 74, 2), (t + 76, 2)] + [(t + 42 + 4 * k, 4) for k in range(4)] + [(t + 78, 4), (t + 82, 4)]
    elif tag == "loca":
        long_ = "head" in tables and struct.unpack_from(">h", data, tables["head"][1] + 50)[0] == 1
        size = 4 if long_ else 2
        entries = max(1, n // size)
        f = [(t + size * rng.randrange(entries), size) for _ in range(4)] + [(t + size * (entries - 1), size)]
    elif tag == "glyf":
        f = []
        loca = tables.get("loca")
        head = tables.get("head")
        if loca and head:
            long_ = struct.unpack_from(">h", data, head[1] + 50)[0] == 1
            size = 4 if long_ else 2
            entries = loca[2] // size
            for _ in range(6):
                k = rng.randrange(max(1, entries - 1))
                off = int.from_bytes(data[loca[1] + size * k:loca[1] + size * (k + 1)], "big") * (1 if long_ else 2)
                g = t + off
                if g + 10 <= t + n:
                    contours = struct.unpack_from(">h", data, g)[0]
                    f += [(g, 2), (g + 2 + 2 * rng.randrange(4), 2)]
                    if contours > 0:
                        f += [(g + 10 + 2 * rng.randrange(contours), 2), (g + 10 + 2 * contours, 2)]
                    elif contours < 0:
                        f += [(g + 10, 2), (g + 12, 2)]  # component flags, glyph index
        if not f:
            f = [(t + rng.randrange(max(1, n - 2)), 2) for _ in range(4)]
    elif tag == "CFF":
        f = _cff_fields(data, t, n)
    elif tag == "post":
        f = [(t, 4), (t + 4, 4)]
        if struct.unpack_from(">I", data, t)[0] == 0x20000 and n >= 34:
            glyphs = struct.unpack_from(">H", data, t + 32)[0]
            f += [(t + 32, 2)] + [(t + 34 + 2 * rng.randrange(max(1, glyphs)), 2) for _ in range(3)]
    elif tag == "kern":
        f = [(t, 2), (t + 2, 2), (t + 4, 2), (t + 6, 2), (t + 8, 2), (t + 10, 2), (t + 12, 2)]
    return [x for x in f if x[0] + x[1] <= len(data)]


def _damage_directory(out, tables, rng):
    """Table records that lie: lengths, checksums, tables that overlap, and
    now and then a table that reaches past the end of the file (which the
    plug-in must refuse before GDI sees it)."""
    tags = sorted(tables)
    for _ in range(rng.randrange(1, 4)):
        tag = rng.choice(tags)
        rec, offset, length = tables[tag]
        how = rng.randrange(11)
        if how == 0:  # a shorter table
            struct.pack_into(">I", out, rec + 12, rng.choice([0, 1, 2, 4, length // 2, max(0, length - 1)]))
        elif how == 1:  # a longer one, still inside the file
            room = len(out) - offset
            struct.pack_into(">I", out, rec + 12, min(room, length + rng.choice([1, 2, 4, 64, room])))
        elif how == 2:  # a wrong checksum
            struct.pack_into(">I", out, rec + 4, rng.randrange(1 << 32))
        elif how == 3:  # lying on top of another table
            other = tables[rng.choice(tags)]
            struct.pack_into(">I", out, rec + 8, other[1])
            struct.pack_into(">I", out, rec + 12, min(length, len(out) - other[1]))
        elif how == 4:  # past the end of the file
            if rng.randrange(2):
                struct.pack_into(">I", out, rec + 8, rng.choice([len(out), len(out) - 2, 0xFFFFFFF0]))
            else:
                struct.pack_into(">I", out, rec + 12, len(out) - offset + rng.choice([1, 4, 4096, 0x7FFFFFFF]))
        else:  # shifted by a few bytes, maybe unaligned
            shift = rng.choice([-4, -2, -1, 1, 2, 4])
            if 0 <= offset + shift and offset + shift + length <= len(out):
                struct.pack_into(">I", out, rec + 8, offset + shift)


def _mutate_sfnt(data, target, rng):
    out = bytearray(data)
    bases = _font_bases(data)
    base = rng.choice(bases)
    tables = _directory(data, base)
    if target == "dir":
        _damage_directory(out, tables, rng)
        return bytes(out)
    fields = _table_fields(data, tables, target, rng)
    if not fields:
        raise NotApplicable("nothing to damage in %s" % target)
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        at, size = rng.choice(fields)
        _poke(out, at, size, rng)
    return bytes(out)


# --- whole tables rebuilt -----------------------------------------------------

def _own_subtables(cmap):
    """[(platform, encoding, subtable bytes to the table's end)] of CMAP."""
    out = []
    count = struct.unpack_from(">H", cmap, 2)[0] if len(cmap) >= 4 else 0
    for k in range(count):
        rec = 4 + 8 * k
        if rec + 8 > len(cmap):
            break
        platform, encoding, offset = struct.unpack_from(">HHI", cmap, rec)
        if 0 < offset < len(cmap) - 2:
            out.append((platform, encoding, cmap[offset:]))
    return out


def _random_cmap(rng, own):
    """A cmap of subtables from OWN (the font's) and made ones, under known,
    unknown and mismatched platforms and encodings, some records sharing one
    subtable or pointing into the middle of another."""
    made = [surgery.empty_format4(), surgery.format14(), surgery.format4([]),
            surgery.format4([(0x20, 0x7E, rng.randrange(1, 4))]),
            surgery.format4([(0x41, 0x5A, 1)], length=rng.choice([0, 15, 0xFFFF])),
            struct.pack(">HHHHHHHH", 4, 16, 0, 0, 0, 0, 0, 0), struct.pack(">HHH", 0, 262, 0) + bytes(256),
            struct.pack(">HHIII", 12, 0, 16, 0, 0), struct.pack(">HHIIIIII", 12, 0, 28, 0, 1, 0x20, 0x7E, 1),
            struct.pack(">HHHHH", 6, 10, 0, 0x20, 0), b"\0\x04", b""]
    pool = [sub for _, _, sub in own] + made
    subtables = [rng.choice(pool) for _ in range(rng.randrange(1, 5))]
    platforms = [(0, 3), (0, 4), (0, 5), (1, 0), (1, 1), (2, 1), (3, 0), (3, 1), (3, 10), (3, 2), (3, 99),
                 (4, 0), (77, 0), (77, 3), (0xFFFF, 0xFFFF)]
    if own and rng.randrange(3) == 0:  # keep the font's own records, then add to them
        platforms += [(p, e) for p, e, _ in own]
    records = [rng.choice(platforms) + (rng.randrange(len(subtables)),) for _ in range(rng.randrange(1, 6))]
    if rng.randrange(4) == 0:
        records = sorted(records)
    cmap = bytearray(surgery.cmap_table(records, subtables))
    if rng.randrange(3) == 0:  # one record into the middle of a subtable, or onto another's
        k = rng.randrange(len(records))
        at = 4 + 8 * k + 4
        old = struct.unpack_from(">I", cmap, at)[0]
        moved = rng.choice([old + 2, old + 4, old + 6, old - 2, 4, len(cmap) - 2])
        struct.pack_into(">I", cmap, at, moved & 0xFFFFFFFF)
    return bytes(cmap)


def _random_names(rng):
    """A name table in which no record is usable."""
    how = rng.randrange(6)
    strings = {1: "Family", 2: "Regular", 4: "Family Regular", 6: "Family-Regular"}
    if how == 0:  # strings at the wrong place: zeros
        return surgery.name_table(strings, misplaced=True)
    if how == 1:  # no records at all
        return struct.pack(">HHH", 0, 0, 6)
    table = bytearray(surgery.name_table(strings))
    count = struct.unpack_from(">H", table, 2)[0]
    for k in range(count):
        rec = 6 + 12 * k
        if how == 2:  # an unknown platform
            struct.pack_into(">HH", table, rec, rng.choice([4, 77, 0xFFFF]), rng.randrange(4))
        elif how == 3:  # strings of no length
            struct.pack_into(">H", table, rec + 8, 0)
        elif how == 4:  # Macintosh records of an encoding without a code page
            struct.pack_into(">HHH", table, rec, 1, rng.choice([32, 99, 0xFFFF]), rng.randrange(200))
        else:  # other names than family, style and full name
            struct.pack_into(">H", table, rec + 6, rng.choice([0, 3, 5, 7, 255, 0x8000]))
    return bytes(table)


def _rebuild(data, target, rng):
    tables = surgery.tables_of(data)
    post = {}
    if rng.randrange(2):  # no glyph names to make a character map from
        post = {"post": surgery.post_without_names()}
    if target == "cmaps" or (target == "shared" and rng.randrange(2)):
        data = surgery.replaced(data, cmap=_random_cmap(rng, _own_subtables(tables.get(b"cmap", b""))), **post)
    if target == "names" or (target == "shared" and rng.randrange(2)):
        data = surgery.replaced(data, name=_random_names(rng))
    if target == "shared":
        data = surgery.shared_directory_collection(data, rng.choice([2, 3, 7, 16]))
    return data


# --- .FON and FNT ---------------------------------------------------------------

FNT_FIELDS = [(0, 2), (2, 4), (66, 2), (68, 2), (70, 2), (72, 2), (74, 2), (76, 2), (78, 2), (80, 1), (83, 2),
              (85, 1), (86, 2), (88, 2), (90, 1), (91, 2), (93, 2), (95, 1), (96, 1), (97, 1), (98, 1), (99, 2),
              (101, 4), (105, 4), (109, 4), (113, 4), (118, 4), (128, 4)]


def _fon_resources(data):
    """(NE offset, resource table offset, [(entry offset, type id, file offset, length)])."""
    ne = struct.unpack_from("<I", data, 0x3C)[0]
    if data[ne:ne + 2] != b"NE":
        raise NotApplicable("not an NE file")
    table = ne + struct.unpack_from("<H", data, ne + 0x24)[0]
    shift = struct.unpack_from("<H", data, table)[0]
    at, entries = table + 2, []
    while at + 8 <= len(data):
        type_id, count = struct.unpack_from("<HH", data, at)
        if type_id == 0:
            break
        at += 8
        for _ in range(count):
            offset, length = struct.unpack_from("<HH", data, at)
            entries.append((at, type_id, offset << shift, length << shift))
            at += 12
    return ne, table, entries


def _fnt_starts(data, kind):
    if kind == "fnt":
        return [0]
    _, _, entries = _fon_resources(data)
    return [offset for _, type_id, offset, _ in entries if type_id == 0x8008 and offset + 118 <= len(data)]


def _mutate_fnt_header(out, start, rng):
    for _ in range(rng.choice([1, 1, 2, 3])):
        at, size = rng.choice(FNT_FIELDS)
        if at >= 118 and struct.unpack_from("<H", out, start)[0] != 0x300:
            continue
        _poke(out, start + at, size, rng, big=False)


def _mutate_chars(out, start, rng):
    version = struct.unpack_from("<H", out, start)[0]
    first, last = out[start + 95], out[start + 96]
    table, entry = (148, 6) if version == 0x300 else (118, 4)
    count = max(1, last - first + 2)
    for _ in range(rng.choice([1, 2, 4])):
        k = rng.randrange(count)
        at = start + table + entry * k
        if rng.randrange(2):
            _poke(out, at, 2, rng, big=False)  # width
        else:
            _poke(out, at + 2, entry - 2, rng, big=False)  # bitmap offset


def _mutate_ne(out, data, rng):
    ne, table, entries = _fon_resources(data)
    fields = [(0x3C, 4), (ne + 0x24, 2), (ne + 0x26, 2), (ne + 0x22, 2), (table, 2)]
    for at, type_id, _, _ in entries:
        fields += [(at, 2), (at + 2, 2), (at + 4, 2)]
    fields += [(table + 2, 2), (table + 4, 2)]  # the first type id and count
    for _ in range(rng.choice([1, 1, 2])):
        at, size = rng.choice(fields)
        _poke(out, at, size, rng, big=False)


def _mutate_resources(data, kind, target, rng):
    out = bytearray(data)
    if target == "ne":
        if kind != "fon":
            raise NotApplicable("a bare FNT has no resource table")
        _mutate_ne(out, data, rng)
        return bytes(out)
    starts = _fnt_starts(data, kind)
    if not starts:
        raise NotApplicable("no font resource")
    start = rng.choice(starts)
    if target == "fnt":
        _mutate_fnt_header(out, start, rng)
    elif target == "chars":
        _mutate_chars(out, start, rng)
    else:
        raise NotApplicable("no target %s for %s" % (target, kind))
    return bytes(out)


# --- containers -------------------------------------------------------------------

def pack_woff(sfnt):
    """A WOFF 1.0 of SFNT, each table compressed when that makes it smaller.
    The tables go in as they lie in the SFNT, damage and all."""
    tables = _directory(sfnt, 0)
    records = sorted(((sfnt[r:r + 4], o, n) for r, o, n in tables.values()), key=lambda x: x[0])
    flavor = struct.unpack_from(">I", sfnt, 0)[0]
    header_size = 44 + 20 * len(records)
    body, dir_ = b"", b""
    total = 12 + 16 * len(records)
    for tag, offset, length in records:
        raw = sfnt[offset:offset + length]
        packed = zlib.compress(raw, 9)
        stored = packed if len(packed) < len(raw) else raw
        dir_ += tag + struct.pack(">IIII", header_size + len(body), len(stored), len(raw), 0)
        body += stored + b"\0" * (-len(stored) % 4)
        total += length + (-length % 4)
    size = header_size + len(body)
    head = b"wOFF" + struct.pack(">IIHHIHHIIIII", flavor, size, len(records), 0, total, 1, 0, 0, 0, 0, 0, 0)
    return head + dir_ + body


def _brotli(data):
    """Brotli (quality 6: fast, and the size does not matter here), through
    the system's encoder library."""
    lib = ctypes.CDLL(ctypes.util.find_library("brotlienc") or "libbrotlienc.so.1")
    lib.BrotliEncoderCompress.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_size_t, ctypes.c_char_p,
                                          ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p]
    capacity = len(data) + (len(data) >> 2) + 1024
    out = ctypes.create_string_buffer(capacity)
    size = ctypes.c_size_t(capacity)
    if not lib.BrotliEncoderCompress(6, 22, 0, len(data), data, ctypes.byref(size), out):
        raise RuntimeError("brotli failed")
    return out.raw[:size.value]


def _base128(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def pack_woff2(sfnt):
    """A WOFF2 of SFNT with every table stored untransformed (glyf and loca
    with the null transform), so that the damage in every table, loca
    included, is what the unpacker hands on."""
    tables = _directory(sfnt, 0)
    records = sorted(((sfnt[r:r + 4], o, n) for r, o, n in tables.values()), key=lambda x: x[0])
    flavor = struct.unpack_from(">I", sfnt, 0)[0]
    directory, stream = b"", b""
    total = 12 + 16 * len(records)
    for tag, offset, length in records:
        # Flags 63: the tag follows; transform version 3 for glyf and loca
        # is their null transform, 0 is it for every other table.
        version = 3 if tag in (b"glyf", b"loca") else 0
        directory += bytes([63 | version << 6]) + tag + _base128(length)
        stream += sfnt[offset:offset + length]
        total += length + (-length % 4)
    packed = _brotli(stream)
    header_size = 48
    size = header_size + len(directory) + len(packed)
    size += -size % 4
    head = b"wOF2" + struct.pack(">IIHHIIHHIIIII", flavor, size, len(records), 0, total, len(packed), 1, 0,
                                 0, 0, 0, 0, 0)
    body = head + directory + packed
    return body + b"\0" * (size - len(body))


# --- recipes ---------------------------------------------------------------------

def source_bytes(name):
    kind, where = SOURCES[name]
    if kind == "ttc":
        return collection_bytes(where)
    with open(where, "rb") as f:
        return f.read()


def parse_recipe(recipe):
    wrap = None
    if ":" in recipe:
        wrap, recipe = recipe.split(":", 1)
    source, target = recipe.split("/", 1)
    if source not in SOURCES:
        raise ValueError("unknown source %r (known: %s)" % (source, ", ".join(sorted(SOURCES))))
    if wrap not in (None, "woff", "woff2"):
        raise ValueError("unknown wrapper %r" % wrap)
    return wrap, source, target


def make(seed, recipe):
    """(file name, bytes) of the mutant SEED:RECIPE; NotApplicable when the
    recipe cannot be made."""
    wrap, source, target = parse_recipe(recipe)
    kind, where = SOURCES[source]
    rng = random.Random("%d:%s" % (seed, recipe))
    data = source_bytes(source)
    if kind in ("sfnt", "ttc") and target in STRUCTURE_TARGETS:
        if kind != "sfnt":
            raise NotApplicable("tables are rebuilt in a single font")
        mutant = _made_newer(_rebuild(data, target, rng), seed)
        ext = ".ttc" if target == "shared" else os.path.splitext(where)[1]
        if wrap:
            if target == "shared":
                raise NotApplicable("WOFF carries one font's table contents, not a collection")
            mutant = pack_woff(mutant) if wrap == "woff" else pack_woff2(mutant)
            ext = "." + wrap
    elif kind in ("sfnt", "ttc"):
        if target not in SFNT_TARGETS:
            raise ValueError("unknown SFNT target %r" % target)
        mutant = _made_newer(_mutate_sfnt(data, target, rng), seed)
        ext = EXTENSIONS[kind] or os.path.splitext(where)[1]
        if wrap:
            if kind == "ttc" or target == "dir":
                raise NotApplicable("WOFF carries one font's table contents, not a directory")
            mutant = pack_woff(mutant) if wrap == "woff" else pack_woff2(mutant)
            ext = "." + wrap
    else:
        if wrap:
            raise NotApplicable("no WOFF of a .FON")
        mutant = _mutate_resources(data, kind, target, rng)
        ext = EXTENSIONS[kind]
    return "%d-%s%s" % (seed, recipe.replace("/", "-").replace(":", "-"), ext), mutant


# Wine registers a face once per process: one with the full name and version
# of a face registered before is skipped, and the earlier one, an intact
# warm-up copy or another mutant, is used instead, so that a sweep would
# never hand the damage to the font engine. A mutant's faces are therefore
# made newer than every face made before it from a smaller seed.
MUTANT_REVISION = 0x01000000


def _made_newer(sfnt, seed):
    out = bytearray(sfnt)
    try:
        bases = _font_bases(sfnt)
    except struct.error:
        return sfnt
    for base in bases:
        if base + 12 > len(sfnt):
            continue
        count = struct.unpack_from(">H", sfnt, base + 4)[0]
        for i in range(count):
            rec = base + 12 + 16 * i
            if rec + 16 > len(sfnt):
                break
            if sfnt[rec:rec + 4] == b"head":
                at = struct.unpack_from(">I", sfnt, rec + 8)[0] + 4
                if at + 4 <= len(sfnt):
                    struct.pack_into(">I", out, at, (MUTANT_REVISION + seed) & 0xFFFFFFFF)
                break
    return bytes(out)


def all_recipes():
    """Every recipe whose target the source has."""
    out = []
    for name, (kind, _) in sorted(SOURCES.items()):
        if kind in ("sfnt", "ttc"):
            data = source_bytes(name)
            present = _directory(data, _font_bases(data)[0])
            tables = [t for t in SFNT_TABLES if t in present]
            out += ["%s/%s" % (name, t) for t in tables + ["dir"]]
            if kind == "sfnt":
                out += ["%s:%s/%s" % (w, name, t) for w in ("woff", "woff2") for t in tables]
                out += ["%s/%s" % (name, t) for t in STRUCTURE_TARGETS]
                out += ["%s:%s/%s" % (w, name, t) for w in ("woff", "woff2") for t in STRUCTURE_TARGETS[:2]]
        else:
            out += ["%s/%s" % (name, t) for t in (FON_TARGETS if kind == "fon" else FNT_TARGETS)]
    return out


def kind_of(recipe):
    """The kind a mutant of RECIPE counts as in the figures."""
    wrap, source, _ = parse_recipe(recipe)
    if wrap:
        return wrap
    kind = SOURCES[source][0]
    if kind == "sfnt":
        return "otf" if SOURCES[source][1].endswith(".otf") else "ttf"
    return kind
