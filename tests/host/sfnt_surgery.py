"""Whole tables of a real font replaced, and collections built around one
font, the way damaged fonts in the wild are made: a `cmap` whose subtables
no loader can use, a `name` table whose strings lie elsewhere, a collection
whose faces all share one table directory. The tests build their fixtures
from these descriptions, and the engine campaign (structured_mutants.py)
its structural recipes."""
import struct


def tables_of(sfnt, base=0):
    """{tag: bytes} of the font whose table directory lies at BASE, in
    directory order."""
    count = struct.unpack_from(">H", sfnt, base + 4)[0]
    out = {}
    for i in range(count):
        rec = base + 12 + 16 * i
        offset, length = struct.unpack_from(">II", sfnt, rec + 8)
        out[sfnt[rec:rec + 4]] = sfnt[offset:offset + length]
    return out


def build_sfnt(tables, flavor=0x00010000, base=0):
    """An SFNT of TABLES ({tag: bytes}) with its directory first, each table
    4-byte aligned, table offsets counted from BASE bytes before the data
    (where the font will lie in a collection)."""
    tags = list(tables)
    n = len(tags)
    entry_selector = max(0, n.bit_length() - 1)
    search_range = 16 << entry_selector
    head = struct.pack(">IHHHH", flavor, n, search_range, entry_selector, 16 * n - search_range)
    body = b""
    at = 12 + 16 * n
    records = b""
    for tag in tags:
        data = tables[tag]
        records += tag + struct.pack(">III", 0, base + at + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return head + records + body


def replaced(sfnt, **tables):
    """SFNT with the tables given by keyword (cmap=..., name=..., post=...;
    OS_2 for "OS/2") put in place of its own, or added."""
    out = tables_of(sfnt)
    for key, data in tables.items():
        out[key.replace("_", "/").encode("latin-1").ljust(4)] = data
    return build_sfnt(out, struct.unpack_from(">I", sfnt, 0)[0])


def shared_directory_collection(sfnt, faces):
    """A TrueType collection of FACES faces whose offsets all point to one
    table directory: SFNT's."""
    header = 12 + 4 * faces
    header += -header % 4
    font = build_sfnt(tables_of(sfnt), struct.unpack_from(">I", sfnt, 0)[0], base=header)
    top = b"ttcf" + struct.pack(">II", 0x10000, faces) + struct.pack(">I", header) * faces
    return top + b"\0" * (header - len(top)) + font


def cmap_table(records, subtables):
    """A `cmap` of encoding RECORDS [(platform, encoding, subtable index)]
    over SUBTABLES [bytes], laid out in turn after the records; an index
    may repeat (two records sharing one subtable)."""
    start = 4 + 8 * len(records)
    offsets, body = [], b""
    for sub in subtables:
        offsets.append(start + len(body))
        body += sub
    out = struct.pack(">HH", 0, len(records))
    for platform, encoding, index in records:
        out += struct.pack(">HHI", platform, encoding, offsets[index])
    return out + body


def format4(segments, length=None):
    """A format 4 subtable mapping SEGMENTS [(first, last, first glyph)] by
    delta, closed by the 0xFFFF segment; LENGTH overrides its length field."""
    segments = list(segments) + [(0xFFFF, 0xFFFF, 0)]
    n = len(segments)
    entry = max(0, n.bit_length() - 1)
    search = 2 << entry
    ends = b"".join(struct.pack(">H", last) for _, last, _ in segments)
    starts = b"".join(struct.pack(">H", first) for first, _, _ in segments)
    deltas = b"".join(struct.pack(">H", (glyph - first) & 0xFFFF if glyph else 1) for first, _, glyph in segments)
    ranges = b"\0\0" * n
    body = ends + b"\0\0" + starts + deltas + ranges
    size = 14 + len(body)
    return struct.pack(">HHHHHHH", 4, size if length is None else length, 0, 2 * n, search, entry,
                       2 * n - search) + body


def empty_format4():
    """A format 4 subtable with no segments at all: only its 14-byte header,
    shorter than the smallest format 4 a loader accepts."""
    return struct.pack(">HHHHHHH", 4, 14, 0, 0, 0, 0, 0)


def format14():
    """A format 14 (variation sequences) subtable with no records: it maps
    no characters, and no loader can select it as a character map."""
    return struct.pack(">HII", 14, 10, 0)


def name_table(strings, misplaced=False):
    """A `name` of Windows Unicode English records {name ID: text}. MISPLACED:
    its string storage offset points past the strings, at as many zeros, so
    that every record stays inside the table but reads an empty name."""
    records, storage = b"", b""
    items = sorted(strings.items())
    for name_id, text in items:
        data = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(data), len(storage))
        storage += data
    offset = 6 + len(records)
    shift = len(storage) if misplaced else 0
    return struct.pack(">HHH", 0, len(items), offset + shift) + records + storage + b"\0" * shift


def post_without_names():
    """A version 3 `post`: no glyph names, so that a loader cannot make a
    character map of its own from them."""
    return struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
