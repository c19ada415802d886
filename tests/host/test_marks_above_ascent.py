"""Faces with glyphs that lie wholly above their ascent: the Vedic and
Devanagari Extended marks of the Noto Devanagari faces. Wine clips a glyph's
black box to the ascent and descent, such a glyph comes out with a negative
height, and drawing it made Wine's text renderer write far past the glyph's
buffer (the host crashed under Wine 8 at the first paint, whose smallest text
sample holds U+1CD0). Each face opens as a font page through every export of
the sweep with the counts flat; at the end of its character map the cells of
the marks above the ascent are empty, with their labels, and every other cell
with an outline that reaches into the line shows it."""
import logging
import os
import unittest

from fontTools.ttLib import TTFont

import hostlib
from hostlib import PluginTestCase, fact, for_each_arch, read_png

logging.getLogger("fontTools").setLevel(logging.ERROR)

FIXTURES = os.path.join(hostlib.ROOT, "tests", "fixtures", "noto-devanagari")
FACES = [os.path.join(FIXTURES, name) for name in (
    "NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari-Bold.ttf",
    "NotoSerifDevanagari-Regular.ttf", "NotoSerifDevanagari-Bold.ttf")]
PAGE_WINDOW = "GlyphwickWLX"
WIDTH, HEIGHT = 800, 600
# The page at 96 dpi: margin S(20), character map cells S(64) x S(80) with
# the glyph drawn in the top S(56) at 30 px.
MARGIN, CELL_W, CELL_H, GLYPH_AREA, GLYPH_PX = 20, 64, 80, 56, 30
BACKGROUND = (255, 255, 255)
RULE = (0xDC, 0xDC, 0xE0)


def listable(code):
    return 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xD7FF or 0xE000 <= code <= 0xFFFD


def glyph_extents(path):
    """The character map's code points in order, and for each its glyph's
    (yMin, yMax) in font units (None for a glyph without an outline), with
    the font's usWinAscent, usWinDescent and units per em."""
    font = TTFont(path, lazy=True)
    glyf = font["glyf"]
    cmap = font.getBestCmap()
    codes = sorted(c for c in cmap if listable(c))
    extents = {}
    for code in codes:
        glyph = glyf[cmap[code]]
        if glyph.numberOfContours == 0:
            extents[code] = None
            continue
        glyph.recalcBounds(glyf)
        extents[code] = (glyph.yMin, glyph.yMax)
    os2 = font["OS/2"]
    return codes, extents, os2.usWinAscent, os2.usWinDescent, font["head"].unitsPerEm


def has_ink(png, x0, y0, x1, y1):
    return any(png.pixel(x, y)[:3] != BACKGROUND for y in range(y0, y1) for x in range(x0, x1))


@for_each_arch
class MarksAboveTheAscent(PluginTestCase):
    def test_each_face_opens_through_every_export_with_flat_counts(self):
        names, results = hostlib.sweep_with_flat_counts(self, self.arch, FACES, self.out("faces.txt"))
        for name, values in zip(names, results):
            self.assertEqual(values["window"], PAGE_WINDOW, name)

    def test_only_the_cells_of_marks_above_the_ascent_are_empty(self):
        for path in (FACES[0], FACES[3]):
            with self.subTest(face=os.path.basename(path)):
                self.check_end_of_character_map(path)

    def check_end_of_character_map(self, path):
        shot = self.out("end.png")
        rc, lines = self.host([path, "--size", "%dx%d" % (WIDTH, HEIGHT), "--keys", "End", "--png", shot])
        self.assertEqual(rc, 0, lines)
        self.assertEqual(fact(lines, "class"), PAGE_WINDOW)
        png = read_png(shot)
        self.assertEqual(png.height, HEIGHT)
        codes, extents, ascent, descent, units = glyph_extents(path)
        columns = (png.width - 2 * MARGIN) // CELL_W
        rows = (len(codes) + columns - 1) // columns
        # End puts the last row's bottom border on the bottom margin.
        border = sum(png.pixel(x, HEIGHT - MARGIN)[:3] == RULE for x in range(png.width))
        self.assertGreaterEqual(border, CELL_W, "the grid is not where the test expects it")
        # Glyphs that reach at least this far into the line leave ink; 3 px at 30 px.
        inside = 3 * units // GLYPH_PX
        empty, drawn = [], []
        for index, code in enumerate(codes):
            row, column = divmod(index, columns)
            top = HEIGHT - MARGIN - (rows - row) * CELL_H
            if top < 0:
                continue
            left = MARGIN + column * CELL_W
            label = "U+%04X" % code
            self.assertTrue(has_ink(png, left + 1, top + GLYPH_AREA, left + CELL_W, top + CELL_H),
                            "%s: no label" % label)
            ink = has_ink(png, left + 1, top + 1, left + CELL_W, top + GLYPH_AREA)
            extent = extents[code]
            if extent is None:
                continue
            if extent[0] > ascent:
                empty.append(label)
                self.assertFalse(ink, "%s lies above the ascent but its cell shows ink" % label)
            elif extent[1] > -descent + inside and extent[0] < ascent - inside:
                drawn.append(label)
                self.assertTrue(ink, "%s: its glyph is not drawn" % label)
        # The end of the map shows marks of both kinds.
        self.assertIn("U+A8E0", empty)
        self.assertGreaterEqual(len(drawn), 30, drawn)


if __name__ == "__main__":
    unittest.main()
