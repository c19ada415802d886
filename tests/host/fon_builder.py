"""Windows .FON files built from a description, for host tests that need a
raster font GDI loads: FNT 2.0 raster resources (header, character table,
glyph bitmaps) in a minimal NE executable, the layout Windows' and
FreeType's loaders read. Each glyph but the space is a box of the cell's
size, so every character draws ink."""
import struct


def _fnt(face, width, height, ascent, first=0x20, last=0x7E, charset=0):
    count = last - first + 1
    header_size = 118
    table_size = 4 * (count + 1)  # one entry past the last character
    face_bytes = face.encode("ascii") + b"\0"
    columns = (width + 7) // 8
    glyph_bytes = columns * height
    bits_offset = header_size + table_size
    face_offset = bits_offset + glyph_bytes * (count + 1)
    total = face_offset + len(face_bytes)

    table = b""
    bitmaps = b""
    for i in range(count + 1):
        table += struct.pack("<HH", width, bits_offset + i * glyph_bytes)
        code = first + i
        blank = code == 0x20 or i == count
        rows = []
        for y in range(height):
            if blank:
                row = 0
            elif y in (0, height - 1):
                row = (1 << width) - 1
            else:
                row = (1 << (width - 1)) | 1
            rows.append(row << (columns * 8 - width))
        # Column-major: every row's first byte, then every row's second byte.
        for c in range(columns):
            bitmaps += bytes((r >> (8 * (columns - 1 - c))) & 0xFF for r in rows)

    header = struct.pack("<HI60sHHHHHHHBBBHBHHBHHBBBBHIIIIB",
                         0x0200, total, b"(c) Glyphwick test font", 0, height * 72 // 96, 96, 96, ascent, 0, 0,
                         0, 0, 0, 400, charset, width, height, 0x30, width, width, first, last, ord("?") - first,
                         0, columns, 0, face_offset, 0, bits_offset, 0)
    assert len(header) == header_size, len(header)
    return header + table + bitmaps + face_bytes


def build_fon(face, sizes):
    """A .FON with one raster face FACE in SIZES, (width, height, ascent)
    each, one FNT resource per size."""
    shift = 4
    fonts = [_fnt(face, *size) for size in sizes]
    ne_offset = 0x40
    resource_table = 0x40  # from the NE header
    entries = struct.pack("<HHI", 0x8008, len(fonts), 0)
    table_length = 2 + len(entries) + 12 * len(fonts) + 2 + 2  # type 0 ends it; an empty name table
    data_start = ne_offset + resource_table + table_length
    data_start = (data_start + (1 << shift) - 1) // (1 << shift) * (1 << shift)
    data = b""
    for i, font in enumerate(fonts):
        offset = data_start + len(data)
        length = (len(font) + (1 << shift) - 1) >> shift
        entries += struct.pack("<HHHHHH", offset >> shift, length, 0x1C30, 0x8001 + i, 0, 0)
        data += font + b"\0" * ((length << shift) - len(font))
    table = struct.pack("<H", shift) + entries + struct.pack("<H", 0) + struct.pack("<H", 0)
    mz = bytearray(ne_offset)
    mz[0:2] = b"MZ"
    struct.pack_into("<I", mz, 0x3C, ne_offset)
    ne = bytearray(resource_table)
    ne[0:2] = b"NE"
    ne[2] = 5  # linker version
    struct.pack_into("<H", ne, 0x24, resource_table)  # resource table
    struct.pack_into("<H", ne, 0x26, resource_table + len(table) - 2)  # resident names: empty
    ne[0x36] = 2  # target: Windows
    struct.pack_into("<H", ne, 0x3E, 0x0300)  # expected Windows version 3.0
    out = bytes(mz) + bytes(ne) + table
    out += b"\0" * (data_start - len(out))
    return out + data
