"""The Brotli decoder inside the real DLL rejects a stream that switches the
block type of a category with a single block type (brotli_block_switch.py
makes the WOFF2 files): the page shows the WOFF2 failure message, in both
widths, whether the switch comes where the decoder reads fast or in the
stream's last bytes, and the host neither crashes nor hangs."""
import os
import tempfile

import brotli_block_switch
from hostlib import ArchTestCase, fact, for_each_arch, plugin_path, read_png

MESSAGE = '"Cannot decode WOFF2 (brotli/transform error)."'


@for_each_arch
class BrotliBlockSwitchThroughHost(ArchTestCase):
    def setUp(self):
        super().setUp()
        if not os.path.exists(plugin_path(self.arch)):
            self.fail("%s is not built" % plugin_path(self.arch))
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_page_shows_the_woff2_failure(self):
        for variant in ("fast", "safe"):
            with self.subTest(variant):
                font = os.path.join(self.tmp.name, "block-switch-%s.woff2" % variant)
                with open(font, "wb") as f:
                    f.write(brotli_block_switch.woff2_file(variant))
                png = os.path.join(self.tmp.name, "%s.png" % variant)
                rc, lines = self.host([font, "--command", "1", "--clipboard-text", "--png", png])
                self.assertEqual(rc, 0, lines)
                self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
                self.assertEqual(fact(lines, "clipboard-text"), MESSAGE)
                self.assertEqual(read_png(png).height, 700)
