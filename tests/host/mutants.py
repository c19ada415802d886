"""Deterministic damaged copies of font files, for the sweep through the
exports: truncations, flipped bits, and extreme counts and offsets written
into the header fields each format reads first. The same inputs always give
the same mutants, so a failure names a file that can be made again."""
import os
import random
import shutil
import struct

# Header fields worth breaking, per kind: (offset, size in bytes). Counts and
# offsets that a reader follows before it has checked anything else.
SFNT_FIELDS = [(4, 2)] + [(12 + 16 * i + 8, 4) for i in range(4)] + [(12 + 16 * i + 12, 4) for i in range(4)]
HEADER_FIELDS = {
    "sfnt": SFNT_FIELDS,
    "ttc": [(8, 4), (12, 4), (16, 4)],
    "woff": [(12, 2), (16, 4)] + [(44 + 20 * i + d, 4) for i in range(3) for d in (4, 8, 12)],
    "woff2": [(12, 2), (16, 4), (20, 4), (24, 4)],
    # MZ: e_lfanew; the NE header's resource-table offset lies past it.
    "fon": [(0x3C, 4)],
    # FNT: dfVersion, dfSize, dfPixHeight, dfFirstChar..dfLastChar, dfBitsOffset.
    "fnt": [(0, 2), (2, 4), (88, 2), (95, 1), (96, 1), (113, 4)],
    # Amiga hunk file: hunk count, first and last hunk, first hunk size.
    "hunk": [(8, 4), (12, 4), (16, 4), (20, 4), (24, 4)],
    # .font contents: file id, entry count; .otag: tag count at the start.
    "contents": [(0, 2), (2, 2)],
    # Atari binary load: start and end addresses of the first segment.
    "atari": [(0, 2), (2, 2), (4, 2)],
    "raw": [],
}
EXTREMES = {1: [0xFF, 0x80], 2: [0xFFFF, 0x8000, 0], 4: [0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0]}
TRUNCATIONS = [0, 1, 3, 4, 11, 12, 31, 64]
FLIP_ROUNDS = 6


def _truncated(data):
    lengths = sorted({n for n in TRUNCATIONS + [len(data) // 4, len(data) // 2, len(data) - 1]
                      if 0 <= n < len(data)})
    for n in lengths:
        yield "cut%d" % n, data[:n]


def _flipped(data, rng):
    for round_ in range(FLIP_ROUNDS):
        out = bytearray(data)
        # Half the rounds hit the first 512 bytes, where the headers are.
        span = min(len(out), 512) if round_ % 2 == 0 else len(out)
        for _ in range(1 + round_ * 3):
            if span:
                at = rng.randrange(span)
                out[at] ^= 1 << rng.randrange(8)
        yield "flip%d" % round_, bytes(out)


def _extreme(data, fields, big_endian):
    for offset, size in fields:
        if offset + size > len(data):
            continue
        for value in EXTREMES[size]:
            out = bytearray(data)
            fmt = {1: "B", 2: "H", 4: "I"}[size]
            struct.pack_into((">" if big_endian else "<") + fmt, out, offset, value)
            if bytes(out) != data:
                yield "at%d-%x" % (offset, value), bytes(out)


def mutate(data, kind, seed):
    """(label, bytes) pairs: the mutants of DATA, a file of KIND."""
    rng = random.Random(seed)
    big_endian = kind not in ("fon", "fnt", "atari")
    yield from _truncated(data)
    yield from _flipped(data, rng)
    yield from _extreme(data, HEADER_FIELDS[kind], big_endian)


def _copy_companions(companions, folder):
    for source, relative in companions:
        target = os.path.join(folder, relative)
        if os.path.isdir(source):
            if os.path.isdir(target):
                shutil.rmtree(target)
            shutil.copytree(source, target)
        else:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(source, target)


def write_mutants(source, kind, out_dir, seed, companions=()):
    """Writes the mutants of SOURCE (keeping its file name, so that the
    extension rules still apply) into OUT_DIR/<label>/; returns their paths.
    COMPANIONS, (file or folder, path relative to the mutant's folder) pairs,
    are copied intact beside each mutant: the files it is read with."""
    with open(source, "rb") as f:
        data = f.read()
    name = os.path.basename(source)
    paths = []
    for label, mutant in mutate(data, kind, seed):
        folder = os.path.join(out_dir, label)
        os.makedirs(folder, exist_ok=True)
        _copy_companions(companions, folder)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(mutant)
        paths.append(path)
    return paths


def write_font_mutants(contents_file, out_dir, seed, limit):
    """An Amiga .font contents file kept intact beside damaged size files:
    each mutant folder holds the .font and its size folder, with one size
    file replaced by a mutant. Returns the paths of the .font copies."""
    base = os.path.splitext(os.path.basename(contents_file))[0]
    size_dir = os.path.join(os.path.dirname(contents_file), base)
    sizes = sorted(os.listdir(size_dir))
    paths = []
    for index, size in enumerate(sizes):
        with open(os.path.join(size_dir, size), "rb") as f:
            data = f.read()
        for label, mutant in list(mutate(data, "hunk", seed + index))[:limit]:
            folder = os.path.join(out_dir, "%s-%s" % (size, label))
            if os.path.isdir(folder):
                shutil.rmtree(folder)
            shutil.copytree(size_dir, os.path.join(folder, base))
            shutil.copy(contents_file, folder)
            with open(os.path.join(folder, base, size), "wb") as f:
                f.write(mutant)
            paths.append(os.path.join(folder, os.path.basename(contents_file)))
    return paths


def collection_bytes(members):
    """A TrueType collection of MEMBERS (SFNT files) as bytes: each member's
    table offsets moved to where it lies in the collection."""
    blobs = []
    for member in members:
        with open(member, "rb") as f:
            blobs.append(f.read())
    header = 12 + 4 * len(blobs)
    offsets, body = [], b""
    for blob in blobs:
        base = header + len(body)
        offsets.append(base)
        shifted = bytearray(blob)
        for i in range(struct.unpack_from(">H", blob, 4)[0]):
            at = 12 + 16 * i + 8
            struct.pack_into(">I", shifted, at, struct.unpack_from(">I", blob, at)[0] + base)
        body += bytes(shifted) + b"\0" * (-len(shifted) % 4)
    return b"ttcf" + struct.pack(">II", 0x10000, len(blobs)) + struct.pack(">%dI" % len(blobs), *offsets) + body
