"""The font memory mode (--font-memory) on a few small files: each open is
reported with what it showed. The measurement itself (the Noto CJK
collections until Wine refuses one more, about a minute and 1.4 GB in the
32-bit host) is run by hand:
    tools/wine-run win32 build/win32/glyphwick-host.exe --font-memory 300 LIST
and its figures are in the README's notes for Wine."""
import json
import os
import tempfile

import hostlib
from hostlib import ArchTestCase, fact, facts, for_each_arch, key_values

CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "corpus"))
ATARI = os.path.join(CORPUS, "made", "atari8", "raw", "BOLD.FNT")
FONT = os.path.join(CORPUS, "amiga-outline", "aros-bitstream-vera", "VeraSans.ttf")
DAMAGED = os.path.join(CORPUS, "negative")


@for_each_arch
class FontMemory(ArchTestCase):
    def test_every_open_is_reported_with_what_it_showed(self):
        with tempfile.TemporaryDirectory() as tmp:
            files = os.path.join(tmp, "files.txt")
            damaged = os.path.join(tmp, "damaged.ttf")
            with open(damaged, "wb") as f:
                f.write(b"\0\1\0\0" + b"\0" * 60)  # an SFNT header with no tables
            with open(files, "w") as f:
                f.write("\n".join((ATARI, FONT, damaged)) + "\n")
            rc, lines = self.host(["--font-memory", 6, files])
        self.assertEqual(rc, 0, lines)
        opens = [line.split(" ", 3) for line in facts(lines, "memory-open")]
        self.assertEqual([o[0] for o in opens], [str(i) for i in range(1, 7)])
        self.assertEqual([o[1] for o in opens], ["charset", "page", "message"] * 2)
        text = json.loads(opens[1][3].rsplit(" ms=", 1)[0])
        self.assertEqual(text, "File: VeraSans.ttf")
        summary = key_values(fact(lines, "memory-summary"))
        self.assertEqual(summary["opens"], "6")
        self.assertEqual(summary["exhausted"], "no")
