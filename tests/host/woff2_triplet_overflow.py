#!/usr/bin/python3
"""Writes a WOFF2 file whose one glyph has POINTS points, each moved from
the last by +65535 in x and in y (the largest step a triplet can code):
    woff2_triplet_overflow.py OUT.woff2 [POINTS]
With the default of 32769 points the last one lies at 32769 * 65535 =
2147516415, past INT_MAX: woff2's triplet decoder sums the steps in ints,
so a decoder without the overflow check overflows there (undefined
behaviour, where UBSan stops), and one with it rejects the glyph. 32768
points end at 2147450880, just inside, and decode.

The font holds the transformed glyf and loca tables only: that is all the
woff2 decoder needs to reach the glyph. The glyf stream goes into
uncompressed Brotli meta-blocks (about 165 KB), so the file needs no
Brotli encoder."""
import struct
import sys

from brotli_block_switch import Bits, base128, put_uncompressed

OVERFLOWING_POINTS = 32769
STEP = 65535
# Triplet flag 127 (bit 7 clear: on the curve): four data bytes, a 16-bit
# step for x and one for y, both positive.
FLAG = 127
GLYF_INDEX, LOCA_INDEX = 10, 11
# Uncompressed meta-blocks of a Brotli stream hold at most 2^16 bytes with
# a four-nibble length.
METABLOCK = 1 << 16


def ushort_255_code(value):
    """The 255UInt16 code of VALUE (the woff2 point counts)."""
    if value < 253:
        return bytes([value])
    if value < 506:
        return bytes([255, value - 253])
    if value < 762:
        return bytes([254, value - 506])
    return bytes([253]) + struct.pack(">H", value)


def transformed_glyf(points):
    streams = [
        struct.pack(">h", 1),                            # nContours: one contour
        ushort_255_code(points),                    # its points
        bytes([FLAG]) * points,                          # flags
        struct.pack(">HH", STEP, STEP) * points + b"\0",  # the steps, then 0 instruction bytes
        b"",                                             # composites
        bytes(4),                                        # bbox bitmap: no explicit box
        b"",                                             # instructions
    ]
    header = struct.pack(">IHH", 0, 1, 0)                # version, numGlyphs 1, short loca
    return header + b"".join(struct.pack(">I", len(s)) for s in streams) + b"".join(streams)


def brotli_stream(data):
    bits = Bits()
    bits.put(0, 1)                 # WBITS 16
    for start in range(0, len(data), METABLOCK):
        put_uncompressed(bits, data[start:start + METABLOCK])
    bits.put(1, 1)                 # ISLAST
    bits.put(1, 1)                 # ISLASTEMPTY
    bits.align()
    return bytes(bits.out)


def woff2_file(points=OVERFLOWING_POINTS):
    glyf = transformed_glyf(points)
    stream = brotli_stream(glyf)
    # The rebuilt glyph: 10 header bytes, one end point, the instruction
    # length, a flag (and a repeat count) per 256 points and two 16-bit
    # coordinates a point.
    glyph_size = 10 + 2 + 2 + 2 * (points // 256 + 1) + 4 * points
    loca_size = 2 * 2
    directory = (bytes([GLYF_INDEX]) + base128(glyph_size) + base128(len(glyf)) +
                 bytes([LOCA_INDEX]) + base128(loca_size) + base128(0))
    sfnt_size = 12 + 16 * 2 + ((glyph_size + 3) & ~3) + loca_size
    body = directory + stream
    length = (48 + len(body) + 3) & ~3
    header = struct.pack(">4sIIHHIIHHIIIII", b"wOF2", 0x00010000, length, 2, 0, sfnt_size,
                         len(stream), 1, 0, 0, 0, 0, 0, 0)
    return (header + body).ljust(length, b"\0")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    data = woff2_file(int(sys.argv[2]) if len(sys.argv) == 3 else OVERFLOWING_POINTS)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
