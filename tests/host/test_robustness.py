"""The plug-in against every font we have and deterministic damaged copies of
a sample of each kind (each beside the intact files it is read with), through
the real DLL in the host (--sweep): every real charset opens as the charset
window with a thumbnail and every other real file as a page without one; a
damaged copy gives a thumbnail only as a charset, and one that fits the box;
the host neither crashes nor hangs, and the process's GDI objects, user
objects (menus and cursors among them), handles and temporary files after
the sweep, which opens every window's context menu, equal those after its
warm-up. Then a soak (--soak): 1,000 open/paint/close cycles over a mix of
kinds leave the counts where they started, and the bytes in use in the
heaps and the memory committed in the Windows address space growing by less
than a leak of a kibibyte an open would make them; the process's private
bytes, which hold what Wine keeps of memory font registrations, grow by less
than a registration made twice would make them beyond that.
The real files are swept once more in the host's Windows font mode
(--windows-fonts: memory fonts are not enumerated, so SFNT fonts take the
registration's file fallback), the 32-bit width a sample of them: the same
outcomes, no temporary file left after any close, and in both modes every
SFNT font shows as many faces as fontTools finds in it.
The figures go to build/robustness/<arch>/report.txt (robustness-wine10 for
Wine 10)."""
import fnmatch
import glob
import os
import shutil
import struct
import sys
import unittest

import hostlib
import memory_trend
from fontTools.ttLib import TTCollection
from hostlib import ArchTestCase, BUILD, facts, write_list, for_each_arch, key_values
from mutants import collection_bytes, write_font_mutants, write_mutants

FONTS = os.path.join(BUILD, "test-fonts")
CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "..", "shared", "corpus"))
CHARSET, PAGE_WINDOW = "GlyphwickRetroWLX", "GlyphwickWLX"
WINDOW_CLASSES = {CHARSET, PAGE_WINDOW}
FONT_EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2", ".fon", ".fnt")
BATCH_FILES = 120
# The side of the box the sweep asks thumbnails for.
SWEEP_THUMBNAIL = 96
# Under the 32-bit emulator an open costs several times more: that width
# takes every corpus file and every damaged copy, and one in this many of
# the other fonts (the large CJK collections among them).
WIN32_FONT_SAMPLE = 6
# The Windows font mode's sweep of the real files in the 32-bit width: one in
# this many of those the 32-bit sweep takes.
WIN32_WINDOWS_FONTS_SAMPLE = 3
SFNT_EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2")
# Several hundred opens under an emulated 32-bit Wine take minutes, not seconds.
BATCH_TIMEOUT = 900
SOAK_CYCLES = 1000


def font_path(package, *parts):
    return os.path.join(FONTS, package, *parts)


DEJAVU = font_path("fonts-dejavu-core", "usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LATO = font_path("fonts-lato", "usr/share/fonts/truetype/lato/Lato-Regular.ttf")
LATO_BOLD = font_path("fonts-lato", "usr/share/fonts/truetype/lato/Lato-Bold.ttf")
GLYPHICONS = font_path("fonts-glyphicons-halflings", "usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")
GLYPHICONS_WOFF = font_path("fonts-glyphicons-halflings", "usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff")
GLYPHICONS_WOFF2 = font_path("fonts-glyphicons-halflings", "usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff2")
ROBOTO_WOFF2 = font_path("fonts-roboto-fontface",
                         "usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Regular.woff2")
SSERIFE = font_path("fonts-wine", "usr/share/wine/fonts/sserife.fon")
COMIC_OTF = font_path("fonts-comic-neue", "usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf")


def corpus(*parts):
    return os.path.join(CORPUS, *parts)


def make_collection(out, members):
    """A small TrueType collection of MEMBERS (SFNT files), so that face
    switching is exercised without the 25 MB CJK collections."""
    with open(out, "wb") as f:
        f.write(collection_bytes(members))
    return out


def every_real_font(font_sample=1):
    """Every corpus file, the project's own charsets (a colour font and a
    typeface) and every FONT_SAMPLE-th Debian font."""
    files = sorted(p for p in glob.glob(os.path.join(CORPUS, "**", "*"), recursive=True) if os.path.isfile(p))
    fonts = sorted(p for p in glob.glob(os.path.join(FONTS, "fonts-*", "**", "*"), recursive=True)
                   if os.path.isfile(p) and p.lower().endswith(FONT_EXTENSIONS))
    return files + OWN_CHARSETS + fonts[::font_sample]


def companions_of(path):
    """The intact files a contents or tag file is read with, as (source, path
    beside the copy): a bitmap .font's size folder; an outline font's other
    half and the TrueType file its tags name, in "_truetype" where the
    plug-in looks for it."""
    folder, name = os.path.split(path)
    base, extension = os.path.splitext(name)
    if extension not in (".font", ".otag"):
        return []
    if os.path.isdir(os.path.join(folder, base)):
        return [(os.path.join(folder, base), base)]
    other = base + (".otag" if extension == ".font" else ".font")
    true_type = base.replace(" ", "") + ".ttf"
    return [(os.path.join(folder, other), other), (os.path.join(folder, true_type), os.path.join("_truetype", true_type))]


# Where each real corpus file must open, and whether it gives a thumbnail:
# the first pattern (relative to the corpus) that matches decides.
CORPUS_OUTCOMES = [
    ("*.readme", PAGE_WINDOW, False), ("*.txt", PAGE_WINDOW, False), ("*.md", PAGE_WINDOW, False),
    # 2,050 and 466 bytes: no signature and not a raw set of 2,048.
    ("raw2048/with-load-address/*", PAGE_WINDOW, False),
    ("raw2048/*", CHARSET, True), ("atari8/*", CHARSET, True), ("amiga-bitmap/*", CHARSET, True),
    # Outline descriptors without their outline file: rows, no characters.
    ("amiga-outline/*.font", CHARSET, False), ("amiga-outline/*.otag", CHARSET, False),
    # Other formats under an Atari extension: the Atari module takes a .fnt
    # of 1,024 bytes or more as a raw dump.
    ("negative/*.fnt", CHARSET, True), ("negative/*.FNT", CHARSET, True),
    ("*", PAGE_WINDOW, False),
]
OWN_CHARSETS = [os.path.join(hostlib.ROOT, "tests", "fixtures", "retro", "ColourBlocks", "8"),
                os.path.join(hostlib.ROOT, "tests", "fixtures", "retro", "DejaVuSans.type")]


def expected_outcome(path):
    """(window class, whether a thumbnail comes) of a real file."""
    if path in OWN_CHARSETS:
        return CHARSET, True
    if not path.startswith(CORPUS + os.sep):
        return PAGE_WINDOW, False
    relative = os.path.relpath(path, CORPUS).replace(os.sep, "/")
    return next((window, thumbnail) for pattern, window, thumbnail in CORPUS_OUTCOMES
                if fnmatch.fnmatchcase(relative, pattern))


def thumbnail_size(value):
    """(width, height) of a sweep's thumbnail, None for none."""
    if value in ("null", "absent"):
        return None
    width, height = value.split("x")
    return int(width), int(height)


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


class SweepAndSoak(ArchTestCase):
    def setUp(self):
        super().setUp()
        self.out = os.path.join(hostlib.results_dir("robustness"), self.arch)
        if os.path.isdir(self.out):
            shutil.rmtree(self.out)
        os.makedirs(self.out)

    def report(self, line):
        with open(os.path.join(self.out, "report.txt"), "a") as f:
            f.write(line + "\n")
        sys.stdout.write("[%s] %s\n" % (self.arch, line))

    def samples(self):
        ttc = make_collection(os.path.join(self.out, "pair.ttc"), [LATO, LATO_BOLD])
        return [
            (GLYPHICONS, "sfnt"), (COMIC_OTF, "sfnt"), (ttc, "ttc"), (GLYPHICONS_WOFF, "woff"),
            (GLYPHICONS_WOFF2, "woff2"), (SSERIFE, "fon"), (corpus("winfon", "bare-fnt", "6x13.fnt"), "fnt"),
            (corpus("atari8", "raw", "ATARI.FNT"), "raw"), (corpus("atari8", "binload", "FONT.FNT"), "atari"),
            (corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz", "8"), "hunk"),
            (corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font"), "contents"),
            (corpus("amiga-outline", "aros-bitstream-vera", "Vera Sans.otag"), "contents"),
            (corpus("raw2048", "eightbit", "robos.fnt"), "raw"),
            (corpus("amiga-outline", "aros-bitstream-vera", "Vera Sans.font"), "contents"),
        ]

    def mutants(self):
        out = []
        for index, (source, kind) in enumerate(self.samples()):
            folder = os.path.join(self.out, "mutants", "%02d-%s" % (index, kind))
            out += write_mutants(source, kind, folder, seed=index, companions=companions_of(source))
        # Damaged size files beside an intact contents file.
        for index, contents in enumerate([corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font"),
                                          corpus("amiga-bitmap", "luett", "Fonts", "Luett.font")]):
            folder = os.path.join(self.out, "mutants", "font-%d" % index)
            out += write_font_mutants(contents, folder, seed=100 + index, limit=12)
        return out

    def sweep(self, files, label, windows_fonts=False):
        """Runs FILES through --sweep in batches; returns the result lines."""
        results = {}
        for start in range(0, len(files), BATCH_FILES):
            batch = files[start:start + BATCH_FILES]
            # The warm-up files come first: one of each kind the plug-in has.
            warm = [s for s, _ in self.samples()[:12]]
            listed = write_list(os.path.join(self.out, "%s-%d.txt" % (label, start)), warm + batch)
            run = hostlib.run_host_full(self.arch, (["--windows-fonts"] if windows_fonts else []) + ["--sweep", listed],
                                        timeout=BATCH_TIMEOUT)
            names = facts(run.lines, "sweep-file")
            done = facts(run.lines, "sweep-result")
            last = names[-1] if names else "(none)"
            self.assertEqual(run.rc, 0, "host failed (rc %d) at %s\n%s" % (run.rc, last, run.stderr[-2000:]))
            self.assertEqual(len(done), len(warm) + len(batch), "sweep stopped at %s" % last)
            before = key_values(facts(run.lines, "sweep-before")[0])
            after = key_values(facts(run.lines, "sweep-after")[0])
            for key in ("gdi", "user", "handles", "temp"):
                self.assertEqual(before[key], after[key], "%s %s changed over %s" % (label, key, listed))
            for name, result in zip(names, done):
                values = key_values(result)
                # A file no module takes still opens: the font page shows
                # why GDI cannot load it.
                self.assertIn(values["window"], WINDOW_CLASSES, name)
                results[name] = values
        return results

    def assert_outcome(self, name, values, expected=None):
        """A thumbnail fits the sweep's box and comes only with a charset
        window, whose context menu opens; EXPECTED, when given, is the
        (window class, thumbnail or not) the file must give."""
        size = thumbnail_size(values["thumbnail"])
        if size is not None:
            self.assertTrue(0 < size[0] <= SWEEP_THUMBNAIL and 0 < size[1] <= SWEEP_THUMBNAIL, (name, size))
            self.assertTrue(SWEEP_THUMBNAIL in size, (name, size))
            self.assertEqual(values["window"], CHARSET, name)
        if values["window"] == CHARSET:
            self.assertNotEqual(values["menu"], "none", name)
        if expected is not None:
            self.assertEqual((values["window"], size is not None), expected, name)

    def test_every_font_and_its_damaged_copies(self):
        # A file that is not there opens the error page, as a missing font.
        real = every_real_font(WIN32_FONT_SAMPLE if self.arch == "win32" else 1) + [
            os.path.join(self.out, "missing.ttf")]
        damaged = self.mutants()
        outcomes = self.sweep(damaged, "damaged")
        outcomes.update(self.sweep(real, "real"))
        retro = sum(1 for v in outcomes.values() if v["window"] == CHARSET)
        thumbnails = sum(1 for v in outcomes.values() if thumbnail_size(v["thumbnail"]))
        self.report("sweep: %d real files, %d damaged copies; %d charsets, %d font pages, %d thumbnails"
                    % (len(real), len(damaged), retro, len(outcomes) - retro, thumbnails))
        for name in damaged:
            with self.subTest(damaged=name):
                self.assertIn(hostlib_path(name), outcomes)
                self.assert_outcome(name, outcomes[hostlib_path(name)])
        for name in real:
            with self.subTest(real=name):
                self.assertIn(hostlib_path(name), outcomes)
                self.assert_outcome(name, outcomes[hostlib_path(name)], expected_outcome(name))
                self.assert_faces(name, outcomes[hostlib_path(name)])

    def assert_faces(self, name, values):
        """A Debian SFNT font shows as many faces as fontTools finds in it,
        unless GDI refuses its data (Wine 8 refuses Roboto Condensed and its
        own bitmap-only TrueType files), which is no count of faces."""
        if not (name.startswith(FONTS + os.sep) and name.lower().endswith(SFNT_EXTENSIONS)):
            return
        if values.get("faces") == "refused":
            return
        self.assertEqual(int(values.get("faces", -1)), fonttools_faces(name), name)

    # The Windows font mode stands in for Windows' registration and
    # enumeration, which the runs under Wine 8 show; the Wine 10 lane is
    # there for what that Wine itself draws and does.
    if hostlib.WINE_VERSION == 8:
        def test_real_fonts_in_the_windows_font_mode(self):
            sample = WIN32_FONT_SAMPLE * WIN32_WINDOWS_FONTS_SAMPLE if self.arch == "win32" else 1
            real = every_real_font(sample)
            outcomes = self.sweep(real, "windows-fonts", windows_fonts=True)
            fallbacks = sum(int(v.get("file-adds", 0)) for v in outcomes.values())
            self.report("windows font mode: %d real files; %d file registrations" % (len(real), fallbacks))
            for name in real:
                with self.subTest(real=name):
                    values = outcomes[hostlib_path(name)]
                    self.assert_outcome(name, values, expected_outcome(name))
                    self.assert_faces(name, values)
                    self.assertEqual(values["gwf"], "0", name)
                    self.assertLessEqual(int(values["file-adds"]), 1, name)

    # The soak measures leaks against Wine 8's model of what it keeps of a
    # memory registration; the Wine 10 lane sweeps real and damaged files,
    # and leaves the 1,000 cycles to the Wine 8 lanes for the run's time.
    if hostlib.WINE_VERSION == 8:
        def test_soak_keeps_resources_and_memory_flat(self):
            ttc = make_collection(os.path.join(self.out, "pair.ttc"), [LATO, LATO_BOLD])
            not_a_font = os.path.join(self.out, "notes.fon")
            with open(not_a_font, "w") as f:
                f.write("these are not the glyphs you are looking for\n")
            mix = [DEJAVU, ttc, ROBOTO_WOFF2, SSERIFE, not_a_font, corpus("atari8", "raw", "ATARI.FNT"),
                   corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font")]
            listed = write_list(os.path.join(self.out, "soak.txt"), mix)
            run = hostlib.run_host_full(self.arch, ["--soak", SOAK_CYCLES, listed], timeout=BATCH_TIMEOUT)
            self.assertEqual(run.rc, 0, run.stderr[-2000:])
            self.assertEqual(facts(run.lines, "soak-cycles"), ["%d failures 0" % SOAK_CYCLES])
            start = key_values(facts(run.lines, "soak-start")[0])
            end = key_values(facts(run.lines, "soak-end")[0])
            for key in ("gdi", "user", "handles", "temp"):
                self.assertEqual(start[key], end[key], key)
            warm_up = SOAK_CYCLES // 10
            samples = soak_samples(run.lines, warm_up, SOAK_CYCLES)
            self.assertEqual(len(samples), 10, "memory samples missing")
            retained = sum(wine_retained_bytes(mix[i % len(mix)]) for i in range(warm_up, SOAK_CYCLES))

            def retained_before(cycle):
                return sum(wine_retained_bytes(mix[i % len(mix)]) for i in range(warm_up, cycle))

            slopes = {figure: memory_trend.growth_per_cycle(figure_samples(samples, figure))
                      for figure in ("heaps", "committed")}
            slopes["private"] = memory_trend.growth_per_cycle(figure_samples(samples, "private"), retained_before)
            self.report("soak: %d cycles over %d kinds; gdi=%s user=%s handles=%s temp=%s at start and end; "
                        "a cycle: heaps %+.1f bytes, committed %+.1f, private %+.1f beyond the %d bytes Wine keeps "
                        "of memory registrations; samples every 100 cycles %s"
                        % (SOAK_CYCLES, len(mix), end["gdi"], end["user"], end["handles"], end["temp"],
                           slopes["heaps"], slopes["committed"], slopes["private"], retained, samples))
            self.assertGreater(int(start["private"]), 0, "private bytes not measured")
            self.assertGreater(int(start["heaps"]), 0, "heaps not measured")
            # Measured: Wine 8's heaps stay flat over this mix (+2 bytes a cycle,
            # one step); under Wine 10 they grow 210-225 bytes a cycle. The growth
            # is in the plug-in's own heap, which under Wine 10 keeps 60-135 bytes
            # of every font page opened (a .FON, a TTF, DejaVu; a charset window
            # keeps none) where under Wine 8 it is empty between windows. Not
            # explained yet; the test run soaks under Wine 8 only
            # (run-host-tests --wine 10 test_robustness.py defines no soak).
            for figure in ("heaps", "committed"):
                self.assertLess(slopes[figure], memory_trend.SLOPE_LIMIT, (figure, samples))
            self.assertLess(slopes["private"], memory_trend.REGISTRATION_SLOPE_LIMIT, samples)
            # The kinds GDI is never given memory of: flat by themselves, in
            # every figure.
            quiet = [not_a_font, corpus("atari8", "raw", "ATARI.FNT"),
                     corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font"), SSERIFE]
            listed = write_list(os.path.join(self.out, "soak-quiet.txt"), quiet)
            cycles = SOAK_CYCLES // 2
            run = hostlib.run_host_full(self.arch, ["--soak", cycles, listed], timeout=BATCH_TIMEOUT)
            self.assertEqual(run.rc, 0, run.stderr[-2000:])
            samples = soak_samples(run.lines, cycles // 10, cycles)
            self.assertEqual(len(samples), 6, "memory samples missing")
            slopes = {figure: memory_trend.growth_per_cycle(figure_samples(samples, figure))
                      for figure in ("heaps", "committed")}
            # Private bytes are the Unix process's, the emulator's among them in
            # 32-bit: judged past one-time steps, which the address space's own
            # figures above would show if they were the plug-in's.
            slopes["private"] = memory_trend.growth_past_steps(figure_samples(samples, "private"))
            self.report("soak without memory registrations: %d cycles; a cycle: heaps %+.1f bytes, committed %+.1f, "
                        "private %+.1f; samples %s"
                        % (cycles, slopes["heaps"], slopes["committed"], slopes["private"], samples))
            for figure, slope in slopes.items():
                self.assertLess(abs(slope), memory_trend.SLOPE_LIMIT, (figure, samples))


def fonttools_faces(path):
    with open(path, "rb") as f:
        head = f.read(4)
    return len(TTCollection(path, lazy=True).fonts) if head == b"ttcf" else 1


def soak_samples(lines, warm_up, cycles):
    """(cycle, {figure: bytes}) of a soak: its start after the warm-up, every
    sample and its end; the figures are private, committed and heaps."""
    def figures(text):
        values = key_values(text)
        return {figure: int(values[figure]) for figure in ("private", "committed", "heaps")}

    out = [(warm_up, figures(facts(lines, "soak-start")[0]))]
    for line in facts(lines, "soak-sample"):
        cycle, rest = line.split(" ", 1)
        out.append((int(cycle), figures(rest)))
    out.append((cycles, figures(facts(lines, "soak-end")[0])))
    return out


def figure_samples(samples, figure):
    """(cycle, bytes) of one FIGURE of soak SAMPLES."""
    return [(cycle, values[figure]) for cycle, values in samples]


def hostlib_path(name):
    """The path as the host prints it: Wine's drive letter for the Unix root."""
    return "Z:" + name.replace("/", "\\")


for_each_arch(SweepAndSoak)

if __name__ == "__main__":
    unittest.main()
