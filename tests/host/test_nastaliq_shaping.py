"""Faces whose GSUB splits letters into bodies, dots and marks: Noto Nastaliq
Urdu, Regular and Bold (fonts-noto-core, fetched into build/test-fonts/real
by tools/fetch-test-fonts.sh). Wine 8's ExtTextOutW shapes text into a
buffer of 1.5 glyphs a character plus 16 and its shaping writes past it: on
a page wider than the default the host died (64-bit: a page fault; 32-bit:
an illegal instruction) while drawing the face's own text samples. Each
face opens as a font page at wider sizes, through every export of the sweep
with the counts flat, and its smallest sample draws a line of letters."""
import os
import unittest

import hostlib
from hostlib import PluginTestCase, fact, for_each_arch, missing_input, read_png

NOTO = os.path.join(hostlib.BUILD, "test-fonts", "real", "fonts-noto-core", "usr", "share", "fonts", "truetype",
                    "noto")
FACES = [os.path.join(NOTO, name) for name in ("NotoNastaliqUrdu-Regular.ttf", "NotoNastaliqUrdu-Bold.ttf")]
PAGE_WINDOW = "GlyphwickWLX"
# Client sizes that crashed: both wider than the default 1000x700 in one
# direction or the other, so that the 14 px sample's lines hold more letters.
SIZES = ((800, 600), (1200, 800))
# The page at 96 dpi: margin 20, the samples start right of a 130 px label column.
MARGIN, LABEL_W = 20, 130
BACKGROUND = (255, 255, 255)
RULE = (0xDC, 0xDC, 0xE0)


def ink_columns(png, x0, x1, y0, y1):
    return [x for x in range(x0, x1) if any(png.pixel(x, y)[:3] != BACKGROUND for y in range(y0, y1))]


@for_each_arch
class NastaliqShaping(PluginTestCase):
    def setUp(self):
        super().setUp()
        absent = [path for path in FACES if not os.path.exists(path)]
        if absent:
            missing_input(self, "no %s (tools/fetch-test-fonts.sh)" % ", ".join(absent))

    def test_each_face_opens_through_every_export_with_flat_counts(self):
        width, height = SIZES[-1]
        names, results = hostlib.sweep_with_flat_counts(self, self.arch, FACES, self.out("faces.txt"),
                                                        ["--size", "%dx%d" % (width, height)])
        for name, values in zip(names, results):
            self.assertEqual(values["window"], PAGE_WINDOW, name)
            self.assertEqual(values["shows"], "page", name)

    def test_the_smallest_sample_draws_a_line_of_letters(self):
        for path in FACES:
            for width, height in SIZES:
                with self.subTest(face=os.path.basename(path), size="%dx%d" % (width, height)):
                    self.check_first_sample_line(path, width, height)

    def check_first_sample_line(self, path, width, height):
        shot = self.out("page.png")
        rc, lines = self.host([path, "--size", "%dx%d" % (width, height), "--png", shot])
        self.assertEqual(rc, 0, lines)
        self.assertEqual(fact(lines, "class"), PAGE_WINDOW)
        png = read_png(shot)
        # The rule under the TEXT SAMPLES heading: the first row that is rule
        # colour across most of the content width.
        content = range(MARGIN, png.width - MARGIN)
        rule = next((y for y in range(png.height)
                     if sum(png.pixel(x, y)[:3] == RULE for x in content) > len(content) * 9 // 10), None)
        self.assertIsNotNone(rule, "no section rule on the page")
        left, right = MARGIN + LABEL_W, png.width - MARGIN
        # The first sample line (14 px) lies in the 40 px under the rule. It is
        # drawn from the left end of the line, and shaped Nastaliq takes far
        # less room than the characters' own widths that broke the line: it
        # reaches over a quarter of the line at least.
        ink = ink_columns(png, left, right, rule + 1, min(rule + 40, png.height))
        self.assertTrue(ink, "the first sample line is empty")
        self.assertLess(min(ink), left + 8, "the line does not start at its left end")
        self.assertGreater(max(ink) - min(ink), (right - left) // 4, "the line holds too few letters")

if __name__ == "__main__":
    unittest.main()
