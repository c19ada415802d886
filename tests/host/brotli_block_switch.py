#!/usr/bin/python3
"""Writes a WOFF2 file whose Brotli stream switches the block type of the
insert-and-copy commands in a meta-block that has a single command block
type, which a decoder must reject:
    brotli_block_switch.py OUT.woff2 [fast|safe]
A category with one block type starts each meta-block with a block length
of 2^24, so the stream spends 2^24 commands that write nothing (a static
dictionary word of four letters under the "omit the first four" transform)
and then gives one more, a word with ", " after it: that command needs a
block switch. A decoder that ignores the invalid switch goes on and decodes
the font; one that rejects it fails.

"fast": the switch comes with plenty of input left (the decoder's fast
path), followed by an uncompressed meta-block holding the font's tables.
"safe": the tables come first and the switch in the stream's last bytes
(the decoder's input-checking path).

The stream is written bit by bit as RFC 7932 lays it out; the 2^24 equal
14-bit commands repeat every 14 bytes, which keeps the 29 MB quick to make."""
import struct
import sys

ZERO_COMMANDS = 1 << 24
# Insert-and-copy symbol 130: no literals, copy length 4, explicit distance.
COMMAND_SYMBOL = 130
# With NPOSTFIX 0 and NDIRECT 0, distance symbol 16 + 26 has 14 extra bits
# and covers distances 32765..49148; a distance past the bytes written so
# far addresses the static dictionary: (distance - written - 1) is
# transform << 10 | word for four-letter words.
DISTANCE_SYMBOL = 16 + 26
DISTANCE_BITS = 14
DISTANCE_OFFSET = (2 << 14) - 4 + 1
OMIT_FIRST_4 = 34   # "" + word without its first four letters + ""
WITH_COMMA = 33     # "" + word + ", "
WORD = 5
FINAL_OUTPUT = 4 + 2


class Bits:
    """LSB-first bit writer, as Brotli packs its streams."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, n):
        self.acc |= value << self.count
        self.count += n
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def align(self):
        if self.count:
            self.put(0, 8 - self.count)


def put_mlen(bits, length):
    bits.put(0, 2)                 # MNIBBLES 4
    bits.put(length - 1, 16)


def put_simple_code(bits, alphabet_bits, symbol):
    bits.put(1, 2)                 # HSKIP 1: a simple prefix code
    bits.put(0, 2)                 # NSYM - 1 = 0: one symbol, coded with no bits
    bits.put(symbol, alphabet_bits)


def put_uncompressed(bits, data):
    bits.put(0, 1)                 # ISLAST
    put_mlen(bits, len(data))
    bits.put(1, 1)                 # ISUNCOMPRESSED
    bits.align()
    bits.out += data


def put_switching_metablock(bits, written):
    """The meta-block of 2^24 + 1 commands; `written` bytes precede it."""
    bits.put(0, 1)                 # ISLAST
    put_mlen(bits, FINAL_OUTPUT)
    bits.put(0, 1)                 # ISUNCOMPRESSED
    for _ in range(3):
        bits.put(0, 1)             # NBLTYPESL, NBLTYPESI, NBLTYPESD: one type each
    bits.put(0, 2)                 # NPOSTFIX
    bits.put(0, 4)                 # NDIRECT
    bits.put(0, 2)                 # context mode of the one literal block type
    bits.put(0, 1)                 # NTREESL 1
    bits.put(0, 1)                 # NTREESD 1
    put_simple_code(bits, 8, 0)    # literals (none are used)
    put_simple_code(bits, 10, COMMAND_SYMBOL)
    put_simple_code(bits, 6, DISTANCE_SYMBOL)

    def extra(transform):
        distance = written + 1 + (transform << 10 | WORD)
        value = distance - DISTANCE_OFFSET
        assert 0 <= value < 1 << DISTANCE_BITS
        return value

    zero = extra(OMIT_FIRST_4)
    # Eight commands are 112 bits, whole bytes: after one round the writer's
    # state repeats, and the next round's bytes are those of every round.
    for _ in range(8):
        bits.put(zero, DISTANCE_BITS)
    start = len(bits.out)
    for _ in range(8):
        bits.put(zero, DISTANCE_BITS)
    period = bytes(bits.out[start:])
    assert len(period) == 14
    bits.out += period * (ZERO_COMMANDS // 8 - 2)
    bits.put(extra(WITH_COMMA), DISTANCE_BITS)


def brotli_stream(variant, tables_data):
    bits = Bits()
    bits.put(0, 1)                 # WBITS 16
    if variant == "fast":
        put_switching_metablock(bits, 0)
        put_uncompressed(bits, tables_data)
    else:
        put_uncompressed(bits, tables_data)
        put_switching_metablock(bits, len(tables_data))
    bits.put(1, 1)                 # ISLAST
    bits.put(1, 1)                 # ISLASTEMPTY
    bits.align()
    return bytes(bits.out)


def base128(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def head_table():
    return struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000,
                       0, 0, 0, -200, 1000, 800, 0, 8, 2, 0, 0)


def maxp_table():
    return struct.pack(">IH", 0x00005000, 1)


def woff2_file(variant):
    # The dictionary command's bytes make a table of their own, a private
    # one no reader looks at, where the stream puts them.
    real = [(1, b"head", head_table()), (4, b"maxp", maxp_table())]
    filler = (63, b"zzzz", bytes(FINAL_OUTPUT))
    tables = [filler] + real if variant == "fast" else real + [filler]
    stream = brotli_stream(variant, b"".join(data for _, _, data in real))
    directory = bytearray()
    for index, tag, data in tables:
        directory.append(index)
        if index == 63:
            directory += tag
        directory += base128(len(data))
    sfnt_size = 12 + 16 * len(tables) + sum((len(d) + 3) & ~3 for _, _, d in tables)
    body = bytes(directory) + stream
    length = (48 + len(body) + 3) & ~3
    header = struct.pack(">4sIIHHIIHHIIIII", b"wOF2", 0x00010000, length, len(tables), 0, sfnt_size,
                         len(stream), 1, 0, 0, 0, 0, 0, 0)
    return (header + body).ljust(length, b"\0")


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] not in ("fast", "safe")):
        sys.exit(__doc__)
    data = woff2_file(sys.argv[2] if len(sys.argv) == 3 else "fast")
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
