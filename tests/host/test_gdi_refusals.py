"""Damaged fonts that make Wine's font loader fault inside its font lock, so
that the process waits for ever at its next font call, are refused before
GDI sees them: each opens, in a fresh host process, as the font page with
its message. The fonts are real ones with one field broken, the way the
font engine campaign (campaign.py) found them; a name table that counts
more records than it holds reaches past the data when the table lies near
the end of the font, whether the font comes as it is or unpacked from WOFF
or WOFF2."""
import os
import signal
import struct
import subprocess
import tempfile

import hostlib
from hostlib import ArchTestCase, BUILD, fact, for_each_arch
from structured_mutants import pack_woff, pack_woff2

GLYPHICONS = os.path.join(BUILD, "test-fonts", "fonts-glyphicons-halflings", "usr/share/fonts/truetype/glyphicons",
                          "glyphicons-halflings-regular.ttf")
REFUSED = "Windows (GDI) cannot load this font (unsupported or damaged data)."
# A healthy open takes a second or two, through the 32-bit emulator several;
# a process stuck behind the font lock never answers.
ANSWER_SECONDS = 60


def table_offset(sfnt, tag):
    for i in range(struct.unpack_from(">H", sfnt, 4)[0]):
        record = 12 + 16 * i
        if sfnt[record:record + 4] == tag:
            return struct.unpack_from(">I", sfnt, record + 8)[0]
    raise AssertionError("no %r table" % tag)


def with_name_count(sfnt, count):
    out = bytearray(sfnt)
    struct.pack_into(">H", out, table_offset(sfnt, b"name") + 2, count)
    return bytes(out)


@for_each_arch
class DamageWineCannotSurvive(ArchTestCase):
    def setUp(self):
        super().setUp()
        self.tmp = tempfile.TemporaryDirectory()
        with open(GLYPHICONS, "rb") as f:
            self.font = f.read()

    def tearDown(self):
        self.tmp.cleanup()

    def open_and_copy(self, name, data):
        """Opens DATA as NAME in a host process of its own, copies; returns
        (window class, clipboard text). Fails when the host does not answer."""
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(data)
        command = [hostlib.WINE_RUN, self.arch, hostlib.host_exe(self.arch), "Z:" + path, "--keys", "Ctrl+C",
                   "--clipboard-text"]
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            out, _ = proc.communicate(timeout=ANSWER_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            self.fail("%s: no answer within %d s" % (name, ANSWER_SECONDS))
        lines = [line.rstrip("\r") for line in out.decode("utf-8", "replace").splitlines()]
        self.assertEqual(proc.returncode, 0, name)
        return fact(lines, "class"), fact(lines, "clipboard-text")

    def test_intact_font_loads(self):
        window, text = self.open_and_copy("intact.ttf", self.font)
        self.assertEqual(window, "GlyphwickWLX")
        self.assertTrue(text.startswith('"File: intact.ttf'), text)

    def test_name_table_counting_records_past_the_data_is_refused(self):
        damaged = with_name_count(self.font, 0x7FFF)
        for name, data in (("names.ttf", damaged), ("names.woff", pack_woff(damaged)),
                           ("names.woff2", pack_woff2(damaged))):
            window, text = self.open_and_copy(name, data)
            self.assertEqual(window, "GlyphwickWLX", name)
            self.assertEqual(text, '"%s"' % REFUSED, name)
