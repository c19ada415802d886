"""How fast a soak's memory grows, once what Wine is known to keep is taken
off: the least-squares slope of the per-100-cycle samples, in bytes per
cycle. A step of the heap moves the end points of a run a long way but the
slope of all samples little, while a leak of every open lifts each sample."""
import os
import struct

# A leak of 1 KiB on every open gives a slope of 1,024 in the heaps' bytes in
# use and about 1,100 in private and committed bytes (the heap's own header
# included). Where no memory font is registered, all three stay within 60
# (64-bit) to 270 (32-bit) of flat; the heaps' and committed bytes of the
# Windows address space stay flat to the byte over the whole soak's mix.
SLOPE_LIMIT = 512

# Private bytes beyond Wine's model of the memory registrations it keeps
# (wine_retained_bytes below). Under Wine this figure is the Unix
# process's anonymous memory: Wine's own allocations and, in the 32-bit
# width, the emulator's. Over the soak's mix it grows 50-70 bytes a cycle
# beyond the model in 64-bit, and in 32-bit 280 on one machine and 1,420 on
# another with the same plug-in, while the heaps and the committed memory
# stay flat. Leaks of the plug-in's own memory show in those two figures;
# this one is for memory GDI keeps for every open, as a registration made
# twice would (a copy of the smallest registered font every seven cycles:
# 24,000 bytes a cycle).
REGISTRATION_SLOPE_LIMIT = 4096


def slope(points):
    """The least-squares slope of (x, y) POINTS."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread


def growth_per_cycle(samples, retained_before=lambda cycle: 0):
    """SAMPLES: (cycle, private bytes) pairs; RETAINED_BEFORE(cycle): what
    Wine keeps of the cycles run until then. Returns bytes per cycle."""
    return slope([(cycle, private - retained_before(cycle)) for cycle, private in samples])


def growth_past_steps(samples):
    """SAMPLES: (cycle, bytes) pairs. The median of the growth per cycle
    between successive samples: a leak of every open lifts every interval
    alike, while a one-time step (the 32-bit emulator's translation cache
    taking another block when the soak first runs some code, 1.2 MB once
    between two samples) lifts only one."""
    steps = sorted((b - a) / (cb - ca) for (ca, a), (cb, b) in zip(samples, samples[1:]))
    middle = len(steps) // 2
    return steps[middle] if len(steps) % 2 else (steps[middle - 1] + steps[middle]) / 2


WINE_LARGE_BLOCK = 0x7F000
WINE_LARGE_BLOCK_HEADER = 64
PAGE = 4096


def wine_retained_bytes(path):
    """What Wine keeps of one memory registration of PATH for the life of
    the process (RemoveFontMemResourceEx is a stub in Wine 8 and still in
    Wine 10, measured; the model holds for both): the SFNT data the
    plug-in registers, the file itself or, for WOFF and WOFF2, the unpacked
    size their headers give. .FON files are registered from the file and
    keep nothing; a file that GDI is never given keeps nothing either."""
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] in (b"\0\1\0\0", b"OTTO", b"true", b"ttcf"):
        size = os.path.getsize(path)
    elif head[:4] in (b"wOFF", b"wOF2"):
        size = struct.unpack_from(">I", head, 16)[0]
    else:
        return 0
    # Wine's heap gives a block this large whole pages of its own, after a
    # small header; a smaller one lies inside the heap.
    if size >= WINE_LARGE_BLOCK:
        size = -(-(size + WINE_LARGE_BLOCK_HEADER) // PAGE) * PAGE
    return size
