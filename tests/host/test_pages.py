"""Whole pages of real fonts as the host captures them, in both palettes, at
the top and scrolled to the end; the PNG files stay in build/pages/ (under
Wine 10 build/pages-wine10/) for people to look at. Checked: the palettes
change colours only, End shows the end of the character map with the bottom
margin under its last row, a face without Latin letters gets its title in
the small interface font, and a font GDI refuses shows only the message.
Every page is taken in the host's Windows font mode too (--windows-fonts:
memory fonts are not enumerated, so the registration takes its file
fallback) and must be the same, pixel for pixel, with the same copied
information. The one difference Windows itself makes, a font whose family is
installed in the system being found by its name before any fallback, gives
the same page here: the installed face is the one the new faces' difference
misses in both modes (DejaVu Sans is installed here).
Under a Japanese and a Chinese locale (each in a prefix of its own), where
GDI names faces in that language, the Latin and the CJK page are taken in
both modes too, and must be the same in both."""
import os
import unittest

import hostlib
from hostlib import PluginTestCase, BUILD, fact, facts, for_each_arch, read_png, results_dir

FONTS = os.path.join(BUILD, "test-fonts")
CORPUS = os.path.abspath(os.path.join(BUILD, "..", "corpus"))
PAGES = results_dir("pages")
WIDTH, HEIGHT = 640, 480
MARGIN = 20  # S(20) at 96 dpi

LIGHT = {"background": (255, 255, 255), "rule": (0xDC, 0xDC, 0xE0)}
DARK = {"background": (0x1C, 0x1C, 0x1E), "rule": (0x46, 0x46, 0x4A)}

# name, file, title kind: "own" (drawn in the face, Latin), "small" (no Latin:
# interface font), "raster" (a bitmap size), None (no page, a message).
PAGES_SHOWN = [
    ("latin-ttf", os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "own"),
    ("cjk-ttc", os.path.join(FONTS, "fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"), "own"),
    ("symbol-ttf", os.path.join(FONTS, "fonts-font-awesome/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"),
     "small"),
    ("symbol-otf", os.path.join(FONTS, "fonts-font-awesome/usr/share/fonts/opentype/font-awesome/FontAwesome.otf"), "small"),
    ("variable-ttf", os.path.join(FONTS, "fonts-inter-variable/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf"),
     "own"),
    ("woff2", os.path.join(FONTS, "fonts-roboto-fontface/usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Regular.woff2"),
     "own"),
    ("raster-fon", os.path.join(FONTS, "fonts-wine/usr/share/wine/fonts/sserife.fon"), "raster"),
    ("vector-fon", os.path.join(CORPUS, "winfon/monobit/hershey.fon"), None),
]
SHOTS = ["top-light", "top-dark", "middle-dark", "end-dark", "end-light"]


def dominant(png):
    counts = {}
    for y in range(0, png.height, 3):
        for x in range(0, png.width, 3):
            p = png.pixel(x, y)[:3]
            counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


def background_mask(png, background):
    return [png.pixel(x, y)[:3] == background for y in range(png.height) for x in range(png.width)]


def ink_rows(png, background):
    return [any(png.pixel(x, y)[:3] != background for x in range(png.width)) for y in range(png.height)]


def first_block_height(rows):
    """Height of the first run of ink rows, gaps of up to 3 rows included."""
    start = rows.index(True)
    end, gap = start, 0
    for y in range(start, len(rows)):
        if rows[y]:
            end, gap = y, 0
        else:
            gap += 1
            if gap > 3:
                break
    return end - start + 1


@for_each_arch
class PagesAsPictures(PluginTestCase):
    LOCALE = "C"
    PAGES = PAGES_SHOWN

    def setUp(self):
        super().setUp()
        os.makedirs(PAGES, exist_ok=True)

    def capture(self, name, path, windows_fonts=False):
        mode = ("-windows-fonts" if windows_fonts else "") + \
            ("" if self.LOCALE == "C" else "-" + self.LOCALE.split(".")[0])
        out = {shot: os.path.join(PAGES, "%s%s-%s-%s.png" % (self.arch, mode, name, shot)) for shot in SHOTS}
        rc, lines = self.host((["--windows-fonts"] if windows_fonts else []) +
                              [path, "--size", "%dx%d" % (WIDTH, HEIGHT), "--png", out["top-light"],
                               "--keys", "I", "--png", out["top-dark"],
                               "--keys", ",".join(["PageDown"] * 8), "--png", out["middle-dark"],
                               "--keys", "End", "--png", out["end-dark"], "--keys", "I", "--png", out["end-light"],
                               "--command", "1", "--clipboard-text"])
        self.assertEqual(rc, 0, lines)
        self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
        # The client area: the window less its scroll bar.
        sizes = {line.split(" ", 1)[0] for line in facts(lines, "png")}
        self.assertEqual(len(sizes), 1, lines)
        width, height = map(int, sizes.pop().split("x"))
        self.assertEqual(height, HEIGHT)
        self.assertTrue(WIDTH - 40 < width < WIDTH, width)
        self.assertEqual([line.split(" ", 1)[1] for line in facts(lines, "png")], [out[s] for s in SHOTS])
        self.assertEqual(facts(lines, "forwarded"), [])
        if windows_fonts:
            with_files = {}
            for shot, p in out.items():
                with open(p, "rb") as f:
                    with_files[shot] = f.read()
            return with_files, fact(lines, "clipboard-text")
        return {shot: read_png(p) for shot, p in out.items()}, fact(lines, "clipboard-text")

    def test_pages(self):
        with hostlib.in_locale(self.LOCALE):
            self.check_pages()

    def check_pages(self):
        for name, path, title in self.PAGES:
            with self.subTest(page=name, locale=self.LOCALE):
                shots, copied = self.capture(name, path)
                locale_part = "" if self.LOCALE == "C" else "-" + self.LOCALE.split(".")[0]
                # The Windows font mode: the same PNG files (the writer is
                # deterministic, so equal pixels give equal bytes), the same text.
                windows_shots, windows_copied = self.capture(name, path, windows_fonts=True)
                self.assertEqual(windows_copied, copied)
                for shot in SHOTS:
                    with open(os.path.join(PAGES, "%s%s-%s-%s.png" % (self.arch, locale_part, name, shot)), "rb") as f:
                        self.assertTrue(f.read() == windows_shots[shot], "%s %s differs in the Windows font mode"
                                        % (name, shot))
                width = shots["top-light"].width
                for shot, png in shots.items():
                    self.assertEqual((png.width, png.height), (width, HEIGHT), shot)
                    palette = DARK if shot.endswith("dark") else LIGHT
                    self.assertEqual(dominant(png), palette["background"], shot)
                # The palette changes colours, never the layout.
                for where in ("top", "end"):
                    light = background_mask(shots[where + "-light"], LIGHT["background"])
                    dark = background_mask(shots[where + "-dark"], DARK["background"])
                    differing = sum(a != b for a, b in zip(light, dark))
                    self.assertLess(differing, len(light) // 200, "%s: layouts differ in %d pixels" % (where, differing))

                if title is None:
                    # The refusal page: three short lines at the top, nothing below, nothing to scroll.
                    self.assertEqual(copied, '"Windows (GDI) cannot load this font file."')
                    rows = ink_rows(shots["top-light"], LIGHT["background"])
                    self.assertTrue(any(rows[:100]))
                    self.assertFalse(any(rows[100:]))
                    self.assertEqual(shots["top-light"].rows, shots["end-light"].rows)
                    continue

                self.assertTrue(copied.startswith('"File: %s\\r\\n' % os.path.basename(path)), copied[:80])
                # End: the last grid row's bottom border lies on the bottom margin.
                for shot, palette in (("end-light", LIGHT), ("end-dark", DARK)):
                    png = shots[shot]
                    border = sum(png.pixel(x, HEIGHT - MARGIN)[:3] == palette["rule"] for x in range(width))
                    self.assertGreaterEqual(border, 64, "%s: no cell border at the bottom margin" % shot)
                    below = ink_rows(png, palette["background"])[HEIGHT - MARGIN + 1:]
                    self.assertFalse(any(below), "%s: ink inside the bottom margin" % shot)
                self.assertNotEqual(shots["top-dark"].rows, shots["middle-dark"].rows)

                # The title: drawn in the face at 40 px, or in the 11-px heading font,
                # or for a bitmap face in its size nearest 32 px (MS Sans Serif: 13,
                # 16 and 20 px, so 20), which GDI draws without smoothing.
                top = shots["top-light"]
                rows = ink_rows(top, LIGHT["background"])
                height = first_block_height(rows)
                if title == "own":
                    self.assertGreaterEqual(height, 26, "title too small for the face at 40 px")
                elif title == "small":
                    self.assertLessEqual(height, 15, "a face without Latin letters titles itself in the face")
                elif title == "raster":
                    self.assertTrue(15 <= height <= 20, "title of %d px is not the 20-px bitmap size" % height)
                    start = rows.index(True)
                    colours = {top.pixel(x, y)[:3] for y in range(start, start + height) for x in range(width)}
                    self.assertEqual(len(colours), 2, "a bitmap title has ink and paper only, no smoothing")


# The Latin page and the CJK collection, whose faces GDI names in Japanese
# and Chinese there; the other pages have no names in those languages.
for _locale in hostlib.OTHER_LOCALES:
    _name = "PagesAsPictures_%s" % _locale.split(".")[0]
    globals()[_name] = for_each_arch(type(_name, (PagesAsPictures,), {
        "LOCALE": _locale, "PAGES": [p for p in PAGES_SHOWN if p[0] in ("latin-ttf", "cjk-ttc")],
        "__module__": __name__}))


if __name__ == "__main__":
    unittest.main()
