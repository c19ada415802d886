"""The Brotli decoder inside the real DLL rejects a stream that switches the
block type of a category with a single block type (brotli_block_switch.py
makes the WOFF2 files): the page shows the WOFF2 failure message, in both
widths, whether the switch comes where the decoder reads fast or in the
stream's last bytes, and the host neither crashes nor hangs."""

import brotli_block_switch
from hostlib import PluginTestCase, fact, for_each_arch, read_png

MESSAGE = '"Cannot decode WOFF2 (brotli/transform error)."'


@for_each_arch
class BrotliBlockSwitchThroughHost(PluginTestCase):
    def test_page_shows_the_woff2_failure(self):
        for variant in ("fast", "safe"):
            with self.subTest(variant):
                font = self.out("block-switch-%s.woff2" % variant)
                with open(font, "wb") as f:
                    f.write(brotli_block_switch.woff2_file(variant))
                png = self.out("%s.png" % variant)
                rc, lines = self.host([font, "--command", "1", "--clipboard-text", "--png", png])
                self.assertEqual(rc, 0, lines)
                self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
                self.assertEqual(fact(lines, "clipboard-text"), MESSAGE)
                self.assertEqual(read_png(png).height, 700)
