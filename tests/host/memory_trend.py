"""How fast a soak's private memory grows, once what Wine is known to keep is
taken off: the least-squares slope of the per-100-cycle samples, in bytes per
cycle. A step of the heap moves the end points of a run a long way but the
slope of all samples little, while a leak of every open lifts each sample."""

# A leak of 1 KiB on every open gives a slope of about 1,100 (the heap's
# own header included); heaps that have settled give 60 (64-bit) to 270
# (32-bit) over the soak's mix.
SLOPE_LIMIT = 512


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
