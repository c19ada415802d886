"""Pages of bitmap fonts as a user sees them. A bitmap-only SFNT (an .otb,
one of Wine's bitmap-only TrueType files) shows its glyphs in the title, the
text samples and the character map, as a .FON does: Wine draws such strikes
only for a font that asks for no anti-aliasing; a colour bitmap font (CBDT),
of which Wine draws only scraps so, keeps the default quality. And every
sample's size label stands beside its own line, also where the label is
taller than the line (the smallest sizes of a .FON): seen in the pixels, a
label's ink overlaps the ink of exactly one sample line, and no line has two
labels beside it."""
import os
import unittest

from fon_builder import build_fon
from hostlib import PluginTestCase, BUILD, ROOT, fact, for_each_arch, read_png

FONTS = os.path.join(BUILD, "test-fonts")
WINE_FONTS = os.path.join(FONTS, "fonts-wine/usr/share/wine/fonts")
STRIKES = os.path.join(ROOT, "tests/fixtures/bitmap-sfnt/glyphwick-strikes.otb")
DEJAVU = os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

WIDTH, HEIGHT = 1000, 1000
MARGIN, LABEL_COLUMN = 20, 130  # S(20), S(130) at 96 dpi
BACKGROUND = (255, 255, 255)
TEXT = (0, 0, 0)
RULE = (0xDC, 0xDC, 0xE0)

# Bitmap-only SFNT files: the fixture (a Terminus subset with two strikes)
# and Wine's own bitmap-only TrueType file, which its loader drops by rule
# and the page registers as a copy.
BITMAP_SFNTS = [STRIKES, os.path.join(WINE_FONTS, "ms_sans_serif.ttf")]

# A colour bitmap font (CBDT): Wine's GDI draws nothing of it at its
# default quality, and without anti-aliasing scraps of black bars.
COLOUR_BITMAPS = os.path.join(BUILD, "test-fonts/real/fonts-noto-color-emoji/usr/share/fonts/truetype/noto/"
                                     "NotoColorEmoji.ttf")

# Raster sizes of 6, 8 and 10 pixels, lines shorter than their labels, and
# one of 16 pixels: built as "tiny.fon" in the test.
TINY_SIZES = [(4, 6, 5), (5, 8, 7), (6, 10, 8), (8, 16, 13)]

# Wine's own .FON files (Small Fonts, MS Sans Serif, Courier, System, the
# Japanese Small Fonts: sizes of 11 to 20 pixels), the bitmap-only SFNT and
# the scalable DejaVu Sans, whose three 36 px lines share one label (its
# samples begin below its long licence: its page is taller).
LABELLED = [(os.path.join(WINE_FONTS, name), HEIGHT) for name in ("smalle.fon", "sserife.fon", "coure.fon",
                                                                  "vgasys.fon", "jsmalle.fon")] + \
           [(STRIKES, HEIGHT), (DEJAVU, 2200)]


def colour_bytes(colour, channels):
    return bytes(colour) + (b"\xff" if channels == 4 else b"")


def ink_rows(png, x0, x1, y0, y1):
    """For each row in [y0, y1): whether it has a pixel in [x0, x1) that is
    not the background."""
    blank = colour_bytes(BACKGROUND, png.channels) * (x1 - x0)
    c = png.channels
    return [png.rows[y][x0 * c:x1 * c] != blank for y in range(y0, y1)]


def runs(rows, y0):
    """Runs of consecutive ink rows as (first, last) page rows."""
    out, start = [], None
    for i, ink in enumerate(rows + [False]):
        if ink and start is None:
            start = i
        elif not ink and start is not None:
            out.append((y0 + start, y0 + i - 1))
            start = None
    return out


def rule_rows(png):
    """The rows of the section rules: the rule colour across the content."""
    c = png.channels
    rule = colour_bytes(RULE, c)
    found = []
    for y in range(png.height):
        row = png.rows[y]
        if all(row[x * c:(x + 1) * c] == rule for x in range(MARGIN, png.width - MARGIN, 7)):
            found.append(y)
    return found


def count_colour(png, colour, x0, x1, y0, y1):
    want = colour_bytes(colour, png.channels)
    c = png.channels
    return sum(png.rows[y][x * c:(x + 1) * c] == want for y in range(y0, y1) for x in range(x0, x1))


def overlaps(a, b):
    return a[0] <= b[1] and b[0] <= a[1]


@for_each_arch
class BitmapPages(PluginTestCase):
    def page(self, path, height=HEIGHT):
        png = self.out(os.path.basename(path) + ".png")
        rc, lines = self.host([path, "--size", "%dx%d" % (WIDTH, height), "--png", png, "--command", "1",
                               "--clipboard-text"])
        self.assertEqual(rc, 0)
        return read_png(png), fact(lines, "clipboard-text")

    def test_bitmap_only_sfnt_pages_show_their_glyphs(self):
        for path in BITMAP_SFNTS:
            with self.subTest(os.path.basename(path)):
                png, copied = self.page(path)
                rules = rule_rows(png)
                self.assertGreaterEqual(len(rules), 2, rules)
                samples_top, map_top = rules[0], rules[1]
                # The title is the first line, at the top margin; the panel
                # begins below its line height and a gap of 10.
                self.assertGreater(count_colour(png, TEXT, MARGIN, WIDTH - MARGIN, MARGIN, MARGIN + 10), 50, "title")
                self.assertGreater(count_colour(png, TEXT, MARGIN + LABEL_COLUMN, WIDTH - MARGIN, samples_top,
                                                map_top - 30), 500, "text samples")
                self.assertGreater(count_colour(png, TEXT, MARGIN, WIDTH - MARGIN, map_top, HEIGHT), 100,
                                   "character map")
                # Not a .FON: the Type row says bitmap without "legacy .FON".
                self.assertIn("\\r\\nType: Bitmap (raster) font, fixed sizes\\r\\n", copied)

    def test_a_colour_bitmap_font_shows_no_scraps(self):
        png, copied = self.page(COLOUR_BITMAPS)
        self.assertIn("\\r\\nType: Bitmap (raster) font, fixed sizes\\r\\n", copied)
        rules = rule_rows(png)
        self.assertGreaterEqual(len(rules), 2, rules)
        self.assertEqual(count_colour(png, TEXT, MARGIN, WIDTH - MARGIN, rules[1], HEIGHT), 0)

    def test_every_size_label_stands_beside_its_own_line(self):
        tiny = self.out("tiny.fon")
        with open(tiny, "wb") as f:
            f.write(build_fon("Glyphwick Tiny", TINY_SIZES))
        for path, height in [(tiny, HEIGHT)] + LABELLED:
            with self.subTest(os.path.basename(path)):
                png, copied = self.page(path, height)
                rules = rule_rows(png)
                self.assertGreaterEqual(len(rules), 1, rules)
                top = rules[0] + 1
                bottom = rules[1] if len(rules) > 1 else png.height
                labels = runs(ink_rows(png, MARGIN, MARGIN + LABEL_COLUMN - 8, top, bottom), top)
                lines = runs(ink_rows(png, MARGIN + LABEL_COLUMN, WIDTH - MARGIN, top, bottom), top)
                if len(rules) > 1:
                    # The character map's heading reaches into both columns.
                    labels, lines = labels[:-1], lines[:-1]
                else:
                    # What the page's bottom may cut: up to one 84 px line.
                    labels = [r for r in labels if r[1] < png.height - 120]
                    lines = [r for r in lines if r[1] < png.height - 120]
                self.assertGreaterEqual(len(labels), 1)
                for label in labels:
                    beside = [line for line in lines if overlaps(label, line)]
                    self.assertEqual(len(beside), 1, "label at rows %r beside lines %r" % (label, beside))
                for line in lines:
                    self.assertLessEqual(len([l for l in labels if overlaps(l, line)]), 1, line)
                if path.endswith(".fon") or path == STRIKES:
                    # Every size of these files has a label of its own; an
                    # SFNT strike, which GDI lists once per charset, is one
                    # size with one line.
                    self.assertEqual(len(labels), len(lines), (labels, lines))
                if path == tiny:
                    self.assertEqual(len(lines), len(TINY_SIZES))


if __name__ == "__main__":
    unittest.main()
