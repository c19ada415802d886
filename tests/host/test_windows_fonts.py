"""The host's Windows font mode (--windows-fonts): fonts registered from
memory are not enumerated, as Windows documents, so every SFNT kind takes the
registration's file fallback (a file registered with FR_PRIVATE: the font's
own file, or a "gwf" temporary file for WOFF and WOFF2), and its faces are
found from that file. Checked through a sweep, whose warm-up opens each file
once more in the same process first: Wine drops a second registration of a
face, which must not leak into the mode. Each file shows as many faces as
fontTools finds in it, and no temporary file is left after any close. A font
whose family is installed in the system is found by its name before any
fallback: that is Windows' own behaviour (DejaVu Sans is installed here)."""
import logging
import os
import unittest

import hostlib
from fontTools.ttLib import TTCollection
from hostlib import ArchTestCase, BUILD, facts, for_each_arch, key_values
from mutants import collection_bytes

logging.getLogger("fontTools").setLevel(logging.ERROR)

FONTS = os.path.join(BUILD, "test-fonts")


def font(relative):
    return os.path.join(FONTS, relative)


LATO = font("fonts-lato/usr/share/fonts/truetype/lato/Lato-Regular.ttf")
LATO_BOLD = font("fonts-lato/usr/share/fonts/truetype/lato/Lato-Bold.ttf")
# kind, file, file registrations the open makes
CASES = [
    ("ttf", LATO, 1),
    ("otf", font("fonts-comic-neue/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"), 1),
    ("ttc", None, 1),  # Lato Regular and Bold as a collection, made by the test
    ("woff", font("fonts-glyphicons-halflings/usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff"), 1),
    # The same face as the WOFF: registered again, from another temporary file.
    ("woff2", font("fonts-glyphicons-halflings/usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff2"), 1),
    ("cjk-ttc", font("fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"), 1),
    # Installed in the system: found by name, as on Windows, with no fallback.
    ("installed", font("fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0),
    # A resource font is always registered from its file.
    ("fon", font("fonts-wine/usr/share/wine/fonts/sserife.fon"), 1),
]


def fonttools_faces(path):
    with open(path, "rb") as f:
        head = f.read(4)
    return len(TTCollection(path, lazy=True).fonts) if head == b"ttcf" else 1


@for_each_arch
class WindowsFontMode(ArchTestCase):
    def setUp(self):
        super().setUp()
        self.out = os.path.join(BUILD, "windows-fonts", self.arch)
        os.makedirs(self.out, exist_ok=True)

    def sweep(self, files, windows_fonts):
        listed = os.path.join(self.out, "list.txt")
        with open(listed, "w", encoding="utf-8") as f:
            f.write("".join("Z:%s\n" % name for name in files))
        args = (["--windows-fonts"] if windows_fonts else []) + ["--sweep", "Z:" + listed]
        run = hostlib.run_host_full(self.arch, args, timeout=600)
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        return run

    def test_every_sfnt_kind_takes_the_file_fallback_and_leaves_no_temporary_file(self):
        pair = os.path.join(self.out, "lato-pair.ttc")
        with open(pair, "wb") as f:
            f.write(collection_bytes([LATO, LATO_BOLD]))
        files = [path or pair for _, path, _ in CASES]
        run = self.sweep(files, windows_fonts=True)
        results = [key_values(r) for r in facts(run.lines, "sweep-result")]
        self.assertEqual(len(results), len(files))
        for (kind, _, file_adds), path, values in zip(CASES, files, results):
            with self.subTest(kind=kind):
                self.assertEqual(values["window"], "GlyphwickWLX")
                self.assertEqual(int(values["file-adds"]), file_adds)
                self.assertEqual(int(values["gwf"]), 0)
                if kind != "fon":
                    self.assertEqual(int(values["faces"]), fonttools_faces(path))
        before = key_values(facts(run.lines, "sweep-before")[0])
        after = key_values(facts(run.lines, "sweep-after")[0])
        self.assertEqual(before["temp"], after["temp"])
        # Every registration was removed again; the warm-up opened each file once before.
        counts = key_values(facts(run.lines, "windows-fonts")[0])
        # The mode takes Windows' memory-first path, not the temporary copy
        # the page registers under Wine: every SFNT open, warm-up included,
        # registered from memory first.
        sfnt_opens = 2 * sum(1 for kind, _, _ in CASES if kind != "fon")
        self.assertGreaterEqual(int(counts["memory-adds"]), sfnt_opens)
        self.assertEqual(counts["memory-adds"], counts["memory-removes"])
        self.assertEqual(counts["file-adds"], counts["file-removes"])
        self.assertEqual(int(counts["file-adds"]), 2 * sum(n for _, _, n in CASES))
        self.assertGreater(int(counts["hidden"]), 0)

    def test_windows_open_at_once_on_one_font_draw_alike_in_both_modes(self):
        # Two windows of one font and one of another, a fourth opened later
        # (the font of the first two), closed one after another: in the
        # Windows font mode a window finds its font by name while another
        # window's file registration lists it, and a face must keep drawing
        # while a window still holds it after another window removed it.
        comic = CASES[1][1]
        files = "|".join([LATO, LATO, comic, comic])
        states = {}
        for windows_fonts in (False, True):
            run = hostlib.run_host_full(self.arch, (["--windows-fonts"] if windows_fonts else []) +
                                        ["--windows", files, "0,2,1"], timeout=600)
            self.assertEqual(run.rc, 0, run.stderr[-2000:])
            states[windows_fonts] = facts(run.lines, "windows-state")
        self.assertGreater(len(states[True]), 10)
        self.assertEqual(states[True], states[False])

    def test_wine_mode_lists_memory_fonts_and_registers_no_file(self):
        run = self.sweep([LATO, CASES[4][1]], windows_fonts=False)
        for values in map(key_values, facts(run.lines, "sweep-result")):
            self.assertNotIn("file-adds", values)
            self.assertEqual(values["faces"], "1")
        self.assertEqual(facts(run.lines, "windows-fonts"), [])


if __name__ == "__main__":
    unittest.main()
