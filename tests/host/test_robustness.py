"""The plug-in against every font we have and deterministic damaged copies of
a sample of each kind (each beside the intact files it is read with), through
the real DLL in the host (--sweep): every real charset opens as the charset
window with a thumbnail and every other real file as a page without one; a
damaged copy gives a thumbnail only as a charset, and one that fits the box;
the host neither crashes nor hangs, and the process's GDI objects, user
objects (menus and cursors among them), handles and temporary files after
the sweep, which opens every window's context menu, equal those after its
warm-up (the soak is test_soak.py).
The 32-bit width, and the 64-bit one under Wine 10, take a sample of the
Debian fonts (every corpus file still); the 32-bit width, where it runs
through an emulator, every other damaged copy, and Wine 10 the damaged
copies of the kinds that reach its font code (GDI_KINDS).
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
import unittest

import hostlib
from fontTools.ttLib import TTCollection
from hostlib import ReportingTestCase, facts, write_list, for_each_arch, key_values
from mutants import write_font_mutants, write_mutants
from robustness_inputs import (COMIC_OTF, CORPUS, FONTS, GLYPHICONS, GLYPHICONS_WOFF, GLYPHICONS_WOFF2, LATO,
                               LATO_BOLD, SSERIFE, corpus, make_collection)

CHARSET, PAGE_WINDOW = "GlyphwickRetroWLX", "GlyphwickWLX"
WINDOW_CLASSES = {CHARSET, PAGE_WINDOW}
FONT_EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2", ".fon", ".fnt")
# Files a host process sweeps: each batch opens the warm-up files twice
# more, so the fewer batches the better, while a batch's time stays well
# inside BATCH_TIMEOUT under the 32-bit emulator.
BATCH_FILES = 300
# The side of the box the sweep asks thumbnails for.
SWEEP_THUMBNAIL = 96
# The 32-bit width takes every corpus file and one in this many of the other
# fonts (the large CJK collections among them; test_real_fonts.py opens the
# Debian fonts in that width), and under the emulator, where an open costs
# several times more, every other damaged copy of each sample (the 64-bit
# width under Wine 8 takes them all). Under Wine 10 the
# 64-bit width takes the same sample of the Debian fonts: its real-font
# sweep (test_real_fonts.py) opens several hundred more of every script.
WIN32_FONT_SAMPLE = 6
WIN32_DAMAGED_SAMPLE = 2
# Under Wine 10 the damaged copies that reach Wine's font code: those of the
# kinds the font page hands to GDI. A charset's copies are read and drawn by
# the plug-in's own code, whatever the Wine (its windows run under Wine 10
# in test_retro_window.py).
GDI_KINDS = ("sfnt", "ttc", "woff", "woff2", "fon", "fnt")
# The Windows font mode's sweep of the real files in the 32-bit width: one in
# this many of those the 32-bit sweep takes.
WIN32_WINDOWS_FONTS_SAMPLE = 3
SFNT_EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2")
# Several hundred opens under an emulated 32-bit Wine take minutes, not seconds.
BATCH_TIMEOUT = 900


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


# Where each corpus file must open, and whether it gives a thumbnail: the
# first pattern (relative to the corpus, a stand-in's relative to
# corpus/made) that matches decides.
CORPUS_OUTCOMES = [
    ("*.readme", PAGE_WINDOW, False), ("*.txt", PAGE_WINDOW, False), ("*.md", PAGE_WINDOW, False),
    ("*/LICENSE", PAGE_WINDOW, False),
    # 2,050 and 466 bytes: no signature and not a raw set of 2,048.
    ("raw2048/with-load-address/*", PAGE_WINDOW, False), ("raw2048/load-address/*", PAGE_WINDOW, False),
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
    if relative.startswith("made/"):
        relative = relative[len("made/"):]
    return next((window, thumbnail) for pattern, window, thumbnail in CORPUS_OUTCOMES
                if fnmatch.fnmatchcase(relative, pattern))


def thumbnail_size(value):
    """(width, height) of a sweep's thumbnail, None for none."""
    if value in ("null", "absent"):
        return None
    width, height = value.split("x")
    return int(width), int(height)


class Sweep(ReportingTestCase):
    RESULTS = "robustness"

    def samples(self):
        ttc = make_collection(os.path.join(self.out, "pair.ttc"), [LATO, LATO_BOLD])
        return [
            (GLYPHICONS, "sfnt"), (COMIC_OTF, "sfnt"), (ttc, "ttc"), (GLYPHICONS_WOFF, "woff"),
            (GLYPHICONS_WOFF2, "woff2"), (SSERIFE, "fon"), (corpus("winfon", "bare-fnt", "6x13.fnt"), "fnt"),
            (corpus("made", "atari8", "raw", "TRAIL1.FNT"), "raw"), (corpus("made", "atari8", "binload", "6C00.FNT"), "atari"),
            (corpus("made", "amiga-bitmap", "Fonts", "Tagged", "8"), "hunk"),
            (corpus("made", "amiga-bitmap", "Fonts", "Tagged.font"), "contents"),
            (corpus("amiga-outline", "aros-bitstream-vera", "Vera Sans.otag"), "contents"),
            (corpus("made", "raw2048", "tiles2.fnt"), "raw"),
            (corpus("amiga-outline", "aros-bitstream-vera", "Vera Sans.font"), "contents"),
        ]

    def mutants(self):
        """(path, kind) of each damaged copy: its sample's kind, or "size"
        for an Amiga font's damaged size files."""
        out = []
        for index, (source, kind) in enumerate(self.samples()):
            folder = os.path.join(self.out, "mutants", "%02d-%s" % (index, kind))
            out += [(path, kind) for path in
                    write_mutants(source, kind, folder, seed=index, companions=companions_of(source))]
        # Damaged size files beside an intact contents file.
        for index, contents in enumerate([corpus("made", "amiga-bitmap", "Fonts", "Tagged.font"),
                                          corpus("amiga-bitmap", "luett", "Fonts", "Luett.font")]):
            folder = os.path.join(self.out, "mutants", "font-%d" % index)
            out += [(path, "size") for path in write_font_mutants(contents, folder, seed=100 + index, limit=12)]
        return out

    def damaged_copies(self):
        """The damaged copies this width and Wine sweep (see above)."""
        mutants = self.mutants()
        if self.arch == "win32" and hostlib.i386_emulated():
            mutants = mutants[::WIN32_DAMAGED_SAMPLE]
        elif hostlib.WINE_VERSION != 8:
            mutants = [(path, kind) for path, kind in mutants if kind in GDI_KINDS]
        return [path for path, _ in mutants]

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
        sampled = self.arch == "win32" or hostlib.WINE_VERSION != 8
        real = every_real_font(WIN32_FONT_SAMPLE if sampled else 1) + [
            os.path.join(self.out, "missing.ttf")]
        damaged = self.damaged_copies()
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
        """A Debian SFNT font shows as many faces as fontTools finds in it;
        GDI refuses none of them (Wine's loader drops Roboto Condensed, whose
        family name begins with a dot, and Wine's own bitmap-only TrueType
        files, unless the font page hands it the copy it loads)."""
        if not (name.startswith(FONTS + os.sep) and name.lower().endswith(SFNT_EXTENSIONS)):
            return
        self.assertNotEqual(values.get("faces"), "refused", name)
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


def fonttools_faces(path):
    with open(path, "rb") as f:
        head = f.read(4)
    return len(TTCollection(path, lazy=True).fonts) if head == b"ttcf" else 1


def hostlib_path(name):
    """The path as the host prints it: Wine's drive letter for the Unix root."""
    return "Z:" + name.replace("/", "\\")


for_each_arch(Sweep)

if __name__ == "__main__":
    unittest.main()
