"""How fast a soak's memory grows: the least-squares slope of the
per-100-cycle samples, in bytes per cycle. A step of the heap moves the end
points of a run a long way but the slope of all samples little, while a leak
of every open lifts each sample."""
# A leak of 1 KiB on every open gives a slope of 1,024 in the heaps' bytes in
# use and about 1,100 in private and committed bytes (the heap's own header
# included). Where no memory font is registered, all three stay within 60
# (64-bit) to 270 (32-bit) of flat; the heaps' and committed bytes of the
# Windows address space stay flat to the byte over the whole soak's mix.
SLOPE_LIMIT = 512

# Private bytes. Under Wine this figure is the Unix process's anonymous
# memory: Wine's own allocations and, in the 32-bit width, the emulator's,
# which vary from machine to machine while the heaps and the committed
# memory stay flat. Leaks of the plug-in's own memory show in those two
# figures; this one is for memory GDI keeps for every open, as a font
# registration never given back would (the smallest font of the soak's mix
# kept every seven cycles: 24,000 bytes a cycle). Wine keeps all of a
# memory registration, so the font page registers a temporary copy from a
# file there (see the README's notes for Wine).
REGISTRATION_SLOPE_LIMIT = 4096


def slope(points):
    """The least-squares slope of (x, y) POINTS."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread


def growth_per_cycle(samples):
    """SAMPLES: (cycle, bytes) pairs. Returns bytes per cycle."""
    return slope(samples)


def growth_past_steps(samples):
    """SAMPLES: (cycle, bytes) pairs. The median of the growth per cycle
    between successive samples: a leak of every open lifts every interval
    alike, while a one-time step (the 32-bit emulator's translation cache
    taking another block when the soak first runs some code, 1.2 MB once
    between two samples) lifts only one."""
    steps = sorted((b - a) / (cb - ca) for (ca, a), (cb, b) in zip(samples, samples[1:]))
    middle = len(steps) // 2
    return steps[middle] if len(steps) % 2 else (steps[middle - 1] + steps[middle]) / 2
