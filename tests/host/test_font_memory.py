"""The font memory mode (--font-memory): each open is reported with what it
showed. And what a font page keeps after its window closed, in one host
process: 1,000 opens of the real-font sweep's files in turn grow the
process's private bytes by a few MB at most (Wine's memory registrations
kept each font's whole size: 200 MB over these files in 64-bit, 1.4 GB
and no more page in 32-bit); the 32-bit host opens the 25 MB Noto Serif CJK
collection 1,000 times and each open shows its page (Wine refused the 51st
when it kept every one). No temporary font file is left after the last
close. And pages opened after one of a family that Wine 10 falls back on
for other fonts' characters (Tahoma) still open there."""
import json
import os
import subprocess
import tempfile

import hostlib
from hostlib import ArchTestCase, BUILD, fact, facts, for_each_arch, key_values, write_list
from test_real_fonts import EXTENSIONS, REAL

CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "corpus"))
ATARI = os.path.join(CORPUS, "made", "atari8", "raw", "BOLD.FNT")
FONT = os.path.join(CORPUS, "amiga-outline", "aros-bitstream-vera", "VeraSans.ttf")
DAMAGED = os.path.join(CORPUS, "negative")
CJK = os.path.join(BUILD, "test-fonts", "fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")
OPENS = 1000
OPENS_TIMEOUT = 600
# Measured under Wine 8: 2.9 MB in 64-bit and 1.9 MB in 32-bit over the
# sweep's files, and no more over 3,000 opens; Wine's heaps and the
# emulator's caches settle in the first thousand. (The host reads the
# copied text in a second process: Wine's GetClipboardData loses 1 KB each
# time in a process that reads data it put there itself.) Under Wine 10:
# 3.5 MB and 2.8 MB, 4.7 MB and 3.7 MB over 3,000 opens (Tahoma's pages,
# registered from memory there, keep 140 KB each), 1.2 MB for the CJK
# collection.
GROWTH_LIMIT = 8 * 1024 * 1024
WINE_FONTS = os.path.join(REAL, "fonts-wine", "usr", "share", "wine", "fonts")
ZEN_HEI = os.path.join(REAL, "fonts-wqy-zenhei", "usr", "share", "fonts", "truetype", "wqy", "wqy-zenhei.ttc")
# A passing run takes 3-10 s; a frozen host never ends.
FREEZE_WATCHDOG = 180


def real_font_files():
    found = []
    for folder, _, names in os.walk(REAL):
        found += [os.path.join(folder, n) for n in names if n.lower().endswith(EXTENSIONS)]
    return sorted(found)


class FontMemoryChecks(ArchTestCase):
    """What the tests below share: 1,000 opens and what they kept."""
    def opens_of(self, files, listed):
        # 20-50 s on a quiet machine; a busy one under Wine 10 took over 120.
        run = hostlib.run_host_full(self.arch, self.mode_args(["--font-memory", OPENS, write_list(listed, files)]),
                                    timeout=OPENS_TIMEOUT)
        rc, lines = run.rc, run.lines
        self.assertEqual(rc, 0, lines[-5:])
        opens = [line.split(" ", 3) for line in facts(lines, "memory-open")]
        self.assertEqual(len(opens), OPENS)
        private = [int(key_values("ms=" + o[3].rsplit(" ms=", 1)[1])["private"]) for o in opens]
        return opens, private, key_values(fact(lines, "memory-summary"))

    def assert_flat(self, files, listed):
        opens, private, summary = self.opens_of(files, listed)
        self.assertEqual([" ".join(o) for o in opens if o[1] != "page"], [])
        growth = private[-1] - private[0]
        self.assertLessEqual(growth, GROWTH_LIMIT, "private bytes grew by %.1f MB" % (growth / 1e6))
        self.assertEqual(summary["gwf"], summary["gwf-before"])


@for_each_arch
class FontMemory(FontMemoryChecks):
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

    def test_a_thousand_opens_of_real_fonts_keep_the_memory_flat(self):
        files = real_font_files()
        self.assertGreater(len(files), 500, "the real fonts are missing (./glyphwick build fetches them)")
        with tempfile.TemporaryDirectory() as tmp:
            self.assert_flat(files, os.path.join(tmp, "files.txt"))


class LargeFontIn32Bit(FontMemoryChecks):
    """The 32-bit address space is what ran out: 2 GB held 50 copies."""
    arch = "win32"

    def test_the_cjk_collection_opens_a_thousand_times(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assert_flat([CJK], os.path.join(tmp, "files.txt"))


@for_each_arch
class PagesAfterAFallbackFamily(ArchTestCase):
    """Wine 10 falls back on Tahoma for the characters another font lacks,
    and keeps such a fallback in its font caches after the Tahoma page's
    window closed. Registered from a temporary copy, which goes with the
    window, the fallback could not be loaded again, and the next page whose
    Chinese name the page's own interface font lacks froze the host for
    good (WenQuanYi Zen Hei's collection, after the 837 real fonts before
    it). Each sequence below froze it so; each must open every page and
    leave no temporary font file behind."""
    SEQUENCES = [
        ("tahoma.ttf", "ms_sans_serif.ttf"),
        ("tahomabd.ttf", "ms_sans_serif.ttf"),
        None,  # every TrueType font of Wine's own in turn, as the real-font set has them
    ]

    def test_pages_after_a_tahoma_page_open(self):
        for sequence in self.SEQUENCES:
            with self.subTest(sequence=sequence), tempfile.TemporaryDirectory() as tmp:
                names = sequence or sorted(n for n in os.listdir(WINE_FONTS) if n.endswith(EXTENSIONS))
                files = [os.path.join(WINE_FONTS, name) for name in names] + [ZEN_HEI]
                listed = write_list(os.path.join(tmp, "files.txt"), files)
                try:
                    run = hostlib.run_host_full(self.arch, ["--font-memory", len(files), listed],
                                                timeout=FREEZE_WATCHDOG)
                except subprocess.TimeoutExpired:
                    self.fail("the host froze (no end after %d s)" % FREEZE_WATCHDOG)
                self.assertEqual(run.rc, 0, run.lines[-3:])
                opens = [line.split(" ", 3) for line in facts(run.lines, "memory-open")]
                self.assertEqual([(o[1], o[2].rsplit("\\", 1)[-1]) for o in opens],
                                 [("page", os.path.basename(f)) for f in files])
                summary = key_values(fact(run.lines, "memory-summary"))
                self.assertEqual(summary["gwf"], summary["gwf-before"])
