"""The real plug-in driven through the host as the file manager drives it:
which keys reach the host, what the page looks like in both palettes, what
copy puts on the clipboard. That opening fonts again and again leaks
nothing, the sweep checks (test_robustness.py)."""
import logging
import os
import unittest

from fontTools import subset
from fontTools.ttLib import TTFont

from hostlib import PluginTestCase, BUILD, fact, facts, for_each_arch_and_font_mode, read_png

FONTS = os.path.join(BUILD, "test-fonts")
DEJAVU = os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
SSERIFE = os.path.join(FONTS, "fonts-wine/usr/share/wine/fonts/sserife.fon")


def capitals_only_font(path, family):
    """DejaVu Sans cut down to space, digits, punctuation and capitals (no
    lower-case letter, no arrow) and renamed FAMILY."""
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    font = TTFont(DEJAVU)
    cutter = subset.Subsetter(subset.Options())
    cutter.populate(unicodes=range(0x20, 0x5B))
    cutter.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = family
        elif record.nameID == 6:
            record.string = family.replace(" ", "")
    font.save(path)


def label_rows(png, first, count):
    """The pixels of the label column from the top of label row FIRST to the
    bottom of row FIRST + COUNT - 1 (ink runs of the column: the title is
    the first)."""
    x0, x1 = 20, 20 + 130 - 8
    background = png.rows[0][:png.channels] * (x1 - x0)
    ink = [png.rows[y][x0 * png.channels:x1 * png.channels] != background for y in range(png.height)]
    runs, start = [], None
    for y, row in enumerate(ink + [False]):
        if row and start is None:
            start = y
        elif not row and start is not None:
            runs.append((start, y - 1))
            start = None
    top, bottom = runs[first][0], runs[first + count - 1][1]
    return [png.rows[y][x0 * png.channels:x1 * png.channels] for y in range(top, bottom + 1)]


def dominant_colour(png, x0, y0, x1, y1):
    counts = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = png.pixel(x, y)[:3]
            counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


@for_each_arch_and_font_mode
class FontPageThroughHost(PluginTestCase):
    def test_unused_keys_are_forwarded_and_page_keys_are_not(self):
        rc, lines = self.host([DEJAVU, "--keys", "Escape,N,P,1,9,C,Ctrl+I,I,Up,Down,Left,Right,End,Home,Ctrl+C"])
        self.assertEqual(rc, 0)
        self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
        self.assertEqual(facts(lines, "forwarded"), ["Escape", "N", "P", "1", "9", "C", "Ctrl+I"])

    def test_page_in_both_palettes(self):
        light, dark = self.out("light.png"), self.out("dark.png")
        rc, _ = self.host([DEJAVU, "--size", "800x600", "--png", light, "--keys", "I", "--png", dark])
        self.assertEqual(rc, 0)
        a, b = read_png(light), read_png(dark)
        self.assertEqual((a.width, a.height), (b.width, b.height))
        self.assertEqual(a.height, 600)
        # The background fills the page; the title is drawn in the text colour.
        self.assertEqual(dominant_colour(a, 0, 0, a.width, a.height), (255, 255, 255))
        self.assertEqual(dominant_colour(b, 0, 0, b.width, b.height), (0x1C, 0x1C, 0x1E))
        title_pixels = [b.pixel(x, y)[:3] for y in range(20, 60) for x in range(20, 300)]
        self.assertIn((0xEC, 0xEC, 0xEC), title_pixels)

    def test_copy_by_key_and_by_command_put_the_information_rows_on_the_clipboard(self):
        rc, lines = self.host([SSERIFE, "--keys", "Ctrl+C", "--clipboard-text"])
        self.assertEqual(rc, 0)
        by_key = fact(lines, "clipboard-text")
        self.assertTrue(by_key.startswith('"File: sserife.fon\\r\\nContainer: Windows font resource'), by_key)
        self.assertIn("Sizes (px): 13, 16, 20\\r\\n", by_key)
        rc, lines = self.host([SSERIFE, "--command", "1", "--clipboard-text"])
        self.assertEqual(fact(lines, "command"), "1 result 0")
        self.assertEqual(fact(lines, "clipboard-text"), by_key)

    def test_the_information_panel_is_never_drawn_in_the_font_shown(self):
        """Wine has no "Segoe UI"; a font registered as "Bitstream Vera Sans"
        or "Arial" is the face it then takes for the name. The labels of a
        font without lower-case letters are drawn as on DejaVu Sans's page
        (the face Wine takes for the interface here), not as boxes."""
        reference = self.out("reference.png")
        self.assertEqual(self.host([DEJAVU, "--png", reference])[0], 0)
        expected = label_rows(read_png(reference), 1, 5)  # File, Container, Size, Name, Type
        for family in ("Bitstream Vera Sans", "Arial"):
            with self.subTest(family):
                probe, png = self.out("capitals.ttf"), self.out("capitals.png")
                capitals_only_font(probe, family)
                rc, lines = self.host([probe, "--png", png, "--command", "1", "--clipboard-text"])
                self.assertEqual(rc, 0)
                self.assertIn("\\r\\nName: %s\\r\\n" % family, fact(lines, "clipboard-text"))
                self.assertTrue(label_rows(read_png(png), 1, 5) == expected, "labels drawn in another font")

    def test_next_file_is_refused_so_the_host_reopens(self):
        rc, lines = self.host([DEJAVU, "--next", SSERIFE])
        self.assertEqual(rc, 0)
        self.assertEqual(fact(lines, "next").split()[-1], "1")

    def test_text_file_shows_the_gdi_message(self):
        path = self.out("notes.txt")
        with open(path, "w") as f:
            f.write("plain text, no font\n")
        png = self.out("text.png")
        rc, lines = self.host([path, "--command", "1", "--clipboard-text", "--png", png])
        self.assertEqual(rc, 0)
        self.assertEqual(fact(lines, "clipboard-text"), '"Windows (GDI) cannot load this font file."')
        self.assertEqual(read_png(png).height, 700)


if __name__ == "__main__":
    unittest.main()
