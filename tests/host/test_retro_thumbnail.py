"""Retro thumbnails through the host's --thumbnail: the first set in a
16-column block at an integer zoom, compared with the dump tool's sheet of
the same set where nothing is reduced; sizes of reduced and enlarged ones;
StickyMode from the INI. That fonts get none, the sweep of every real font
checks (test_robustness)."""
import os
import re
import subprocess

from hostlib import DUMP, CharsetTestCase, ROOT, fact, for_each_arch, read_png

CORPUS = os.path.join(ROOT, "corpus")
ROBOS = os.path.join(CORPUS, "made", "raw2048", "tiles2.fnt")  # 2,048 bytes: two Atari sets
JUBILEE = os.path.join(CORPUS, "amiga-bitmap", "smugpie", "fonts", "native", "Jubilee.font")


def rgb(png, x, y):
    return png.pixel(x, y)[:3]


@for_each_arch
class RetroThumbnails(CharsetTestCase):
    def thumbnail(self, file, box, extra=()):
        out = self.out("thumb.png")
        rc, lines = self.host(list(extra) + [file, "--thumbnail", box, out])
        self.assertEqual(rc, 0, lines)
        return fact(lines, "thumbnail"), out

    def expected_block(self, file, mode, zoom, count=128):
        """The dump's sheet of set 1, cells rearranged into 16 columns, at zoom."""
        prefix = self.out("sheet")
        done = subprocess.run([DUMP, file, "--png", prefix, "--mode", str(mode)], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        cells = re.search(r"cell (\d+)x(\d+), (\d+) columns", done.stdout)
        width, height, columns = (int(v) for v in cells.groups())
        sheet = read_png(prefix + "-1.png")
        def pixel(x, y):
            j = (y // (height * zoom)) * 16 + x // (width * zoom)
            cx, cy = (x // zoom) % width, (y // zoom) % height
            return rgb(sheet, (j % columns) * width + cx, (j // columns) * height + cy)
        return 16 * width * zoom, ((count + 15) // 16) * height * zoom, pixel

    def assert_block(self, png_path, file, mode, zoom):
        width, height, pixel = self.expected_block(file, mode, zoom)
        got = read_png(png_path)
        self.assertEqual((got.width, got.height), (width, height))
        for y in range(height):
            for x in range(width):
                if rgb(got, x, y) != pixel(x, y):
                    self.fail("%s mode %d: first difference at (%d, %d)" % (file, mode, x, y))

    def test_atari_file_of_2048_bytes_shows_its_first_128_characters(self):
        mode = int(re.search(r"^Mode: (\d)", subprocess.run([DUMP, ROBOS], capture_output=True, text=True).stdout,
                             re.M).group(1))
        size, png = self.thumbnail(ROBOS, "256x256")
        self.assertTrue(size.startswith("256x128 "), size)  # zoom 2, returned unscaled
        self.assert_block(png, ROBOS, mode, 2)
        size, png = self.thumbnail(ROBOS, "128x200")
        self.assertTrue(size.startswith("128x64 "), size)
        self.assert_block(png, ROBOS, mode, 1)

    def test_sticky_mode_from_the_ini(self):
        ini = self.out("plugin.ini")
        with open(ini, "w") as f:
            f.write("[GlyphwickRetro]\nStickyMode=2\n")
        size, png = self.thumbnail(ROBOS, "256x256", ["--ini", ini])
        self.assertTrue(size.startswith("256x128 "), size)
        self.assert_block(png, ROBOS, 2, 2)

    def test_reduced_and_enlarged_boxes_keep_the_aspect_ratio(self):
        size, png = self.thumbnail(ROBOS, "96x96")
        self.assertTrue(size.startswith("96x48 "), size)
        # HALFTONE averages: the reduced picture still has the Atari blue.
        small = read_png(png)
        colours = {rgb(small, x, y) for y in range(small.height) for x in range(small.width)}
        self.assertIn((0x10, 0x52, 0xA4), colours)
        self.assertGreater(len(colours), 2)
        # 225 glyphs of 13x13: a 208x195 block at zoom 1, stretched to the box's width.
        size, _ = self.thumbnail(JUBILEE, "256x256")
        self.assertTrue(size.startswith("256x240 "), size)
