"""The woff2 decoder inside the real DLL rejects a glyph whose point
coordinates would pass INT_MAX (woff2_triplet_overflow.py makes the WOFF2
file): the page shows the WOFF2 failure message, in both widths, and the
host neither crashes nor hangs. A decoder without the fix wraps the sums
around and goes on to a font of one glyph, which the page does not show as
this failure."""

import woff2_triplet_overflow
from hostlib import PluginTestCase, fact, for_each_arch, read_png

MESSAGE = '"Cannot decode WOFF2 (brotli/transform error)."'


@for_each_arch
class Woff2TripletOverflowThroughHost(PluginTestCase):
    def test_page_shows_the_woff2_failure(self):
        font = self.out("triplet-overflow.woff2")
        with open(font, "wb") as f:
            f.write(woff2_triplet_overflow.woff2_file())
        png = self.out("page.png")
        rc, lines = self.host([font, "--command", "1", "--clipboard-text", "--png", png])
        self.assertEqual(rc, 0, lines)
        self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
        self.assertEqual(fact(lines, "clipboard-text"), MESSAGE)
        self.assertEqual(read_png(png).height, 700)
