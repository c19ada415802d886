"""What a user may do to a font file while its page is open: save another
version over it (other bytes), then cut it to 0 bytes; rename it; delete it.
After each change the page scrolls to its end, switches faces, copies and
repaints; it must show exactly what an unchanged file's page shows, pixel
for pixel and in the copied text, and the host must not crash. The file is
a two-face collection (Lato Regular and Bold, made by the test), so that the
face shown after the change is one the page had not drawn before it."""
import hashlib
import os
import tempfile

from hostlib import ArchTestCase, BUILD, facts, for_each_arch
from mutants import collection_bytes

FONTS = os.path.join(BUILD, "test-fonts")
LATO = os.path.join(FONTS, "fonts-lato/usr/share/fonts/truetype/lato/Lato-Regular.ttf")
LATO_BOLD = os.path.join(FONTS, "fonts-lato/usr/share/fonts/truetype/lato/Lato-Bold.ttf")
# Other bytes: another sound font, as a font editor would save.
OTHER = os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")
LOOK = ["--keys", "End,Right,Ctrl+C", "--clipboard-text"]


@for_each_arch
class OpenFileChanges(ArchTestCase):
    def run_page(self, folder, steps):
        """Opens the collection as FOLDER/font.ttc (a name the page shows)
        and runs STEPS, each a list of host options (a change, or none)
        followed by LOOK and a picture. Returns (pictures, copied texts)."""
        os.makedirs(folder)
        name = "font.ttc"
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(collection_bytes([LATO, LATO_BOLD]))
        args = [path, "--png", os.path.join(folder, name + "-0.png")]
        for i, change in enumerate(steps, 1):
            args += change + LOOK + ["--png", os.path.join(folder, "%s-%d.png" % (name, i))]
        rc, lines = self.host(args)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(facts(lines, "file-altered"), ["OK"] * sum(1 for c in steps if c))
        pictures = []
        for i in range(len(steps) + 1):
            with open(os.path.join(folder, "%s-%d.png" % (name, i)), "rb") as f:
                pictures.append(hashlib.sha256(f.read()).hexdigest())
        return pictures, facts(lines, "clipboard-text")

    def test_the_page_stays_as_it_was_whatever_happens_to_its_file(self):
        with tempfile.TemporaryDirectory(dir=BUILD) as folder:
            renamed = os.path.join(folder, "font renamed.ttc")
            cases = {
                "overwritten then truncated": [["--overwrite-file", OTHER], ["--truncate-file"]],
                "renamed": [["--rename-file", renamed]],
                "deleted": [["--delete-file"]],
            }
            for what, steps in cases.items():
                with self.subTest(what=what):
                    expected = self.run_page(os.path.join(folder, what, "unchanged"), [[]] * len(steps))
                    seen = self.run_page(os.path.join(folder, what, "changed"), steps)
                    self.assertEqual(len(seen[1]), len(steps))
                    self.assertTrue(all("Lato" in text for text in seen[1]), seen[1])
                    self.assertEqual(seen[1], expected[1])
                    for i, (got, want) in enumerate(zip(seen[0], expected[0])):
                        self.assertEqual(got, want, "picture %d differs after: %s" % (i, what))
            self.assertTrue(os.path.exists(renamed))
