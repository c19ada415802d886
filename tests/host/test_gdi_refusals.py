"""Damaged fonts that make Wine's font loader fault inside its font lock, so
that the process waits for ever at its next font call, are refused before
GDI sees them: each opens, in a fresh host process, as the font page with
its message. The fonts are real ones with one field broken, or tables
replaced, the way the font engine campaign (campaign.py) found them and the
way damaged files come in the wild: a name table that counts more records
than it holds reaches past the data when the table lies near the end of the
font, whether the font comes as it is or unpacked from WOFF or WOFF2; a
table reaching past the data; an FNT pixel height beyond 16 signed bits;
and, under Wine 10, a face without a character map Wine can select, which
it reads through at the first glyph lookup (one usable subtable among
unusable ones is enough to load), and an OS/2 table that Wine's own parser
reads and FreeType takes as missing, which Wine reads through when it sizes
a font by cell height."""
import os
import signal
import struct
import subprocess
import tempfile

import hostlib
from hostlib import ArchTestCase, BUILD, fact, for_each_arch
import sfnt_surgery as surgery
from structured_mutants import SOURCES, make, pack_woff, pack_woff2

GLYPHICONS = os.path.join(BUILD, "test-fonts", "fonts-glyphicons-halflings", "usr/share/fonts/truetype/glyphicons",
                          "glyphicons-halflings-regular.ttf")
COURE_FON = SOURCES["coure"][1]
REFUSED = "Windows (GDI) cannot load this font (unsupported or damaged data)."
REFUSED_FILE = "Windows (GDI) cannot load this font file."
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


def with_table_past_the_data(sfnt, tag):
    out = bytearray(sfnt)
    for i in range(struct.unpack_from(">H", sfnt, 4)[0]):
        record = 12 + 16 * i
        if sfnt[record:record + 4] == tag:
            struct.pack_into(">I", out, record + 12, len(sfnt) - struct.unpack_from(">I", sfnt, record + 8)[0] + 4)
            return bytes(out)
    raise AssertionError("no %r table" % tag)


def with_fnt_height(fon, height):
    """FON with the pixel height of its first FNT resource set to HEIGHT."""
    ne = struct.unpack_from("<I", fon, 0x3C)[0]
    table = ne + struct.unpack_from("<H", fon, ne + 0x24)[0]
    shift = struct.unpack_from("<H", fon, table)[0]
    at = table + 2
    while True:
        type_id, count = struct.unpack_from("<HH", fon, at)
        if type_id == 0x8008:
            start = struct.unpack_from("<H", fon, at + 8)[0] << shift
            out = bytearray(fon)
            struct.pack_into("<H", out, start + 88, height)
            return bytes(out)
        assert type_id != 0, "no FNT resource"
        at += 8 + 12 * count


# The damaged collection of the Wine 10 freeze, as it was described: seven
# face offsets to one table directory; a cmap of one empty format 4
# subtable under platform 77, which FreeType rejects as too short; a name
# table whose string storage offset points past the strings, at zeros, so
# that the family is empty; OS/2 code pages of a symbol font, so that the
# page asks for SYMBOL_CHARSET. Its post has no glyph names, from which
# FreeType would make a Unicode map of its own.
UNKNOWN_PLATFORM = 77


def without_character_map(font, cmap):
    os2 = bytearray(surgery.tables_of(font)[b"OS/2"])
    struct.pack_into(">II", os2, 78, 0x80000000, 0)  # ulCodePageRange1 and 2: symbol only
    return surgery.replaced(font, cmap=cmap, post=surgery.post_without_names(), OS_2=bytes(os2))


def frozen_collection(font):
    names = surgery.name_table({1: "Shared Directory", 2: "Regular", 4: "Shared Directory", 6: "SharedDirectory"},
                               misplaced=True)
    cmap = surgery.cmap_table([(UNKNOWN_PLATFORM, 0, 0)], [surgery.empty_format4()])
    return surgery.shared_directory_collection(surgery.replaced(without_character_map(font, cmap), name=names), 7)


def latin():
    return surgery.format4([(0x20, 0x7E, 1)])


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

    def test_table_reaching_past_the_data_is_refused(self):
        window, text = self.open_and_copy("past.ttf", with_table_past_the_data(self.font, b"glyf"))
        self.assertEqual((window, text), ("GlyphwickWLX", '"%s"' % REFUSED))

    def test_fnt_height_beyond_sixteen_signed_bits_is_refused(self):
        with open(COURE_FON, "rb") as f:
            fon = f.read()
        window, text = self.open_and_copy("tall.fon", with_fnt_height(fon, 0x8000))
        self.assertEqual((window, text), ("GlyphwickWLX", '"%s"' % REFUSED_FILE))

    def test_face_without_a_character_map_is_refused(self):
        empty = surgery.empty_format4()
        only_empty = without_character_map(self.font, surgery.cmap_table([(UNKNOWN_PLATFORM, 0, 0)], [empty]))
        cases = [
            ("frozen.ttc", frozen_collection(self.font)),
            ("empty-cmap.ttf", only_empty),
            ("empty-cmap.woff2", pack_woff2(only_empty)),
            ("variations-first.ttf", without_character_map(self.font, surgery.cmap_table(
                [(UNKNOWN_PLATFORM, 0, 0), (UNKNOWN_PLATFORM, 1, 1)], [surgery.format14(), latin()]))),
        ]
        for name, data in cases:
            window, text = self.open_and_copy(name, data)
            self.assertEqual((window, text), ("GlyphwickWLX", '"%s"' % REFUSED), name)

    def test_one_usable_subtable_among_unusable_ones_loads(self):
        cmap = surgery.cmap_table([(UNKNOWN_PLATFORM, 0, 0), (UNKNOWN_PLATFORM, 1, 1), (3, 1, 2)],
                                  [surgery.empty_format4(), surgery.format14(), latin()])
        window, text = self.open_and_copy("one-usable.ttf", without_character_map(self.font, cmap))
        self.assertEqual(window, "GlyphwickWLX")
        self.assertTrue(text.startswith('"File: one-usable.ttf'), text)

    def test_os2_table_freetype_takes_as_missing_is_refused(self):
        os2 = bytearray(surgery.tables_of(self.font)[b"OS/2"])
        struct.pack_into(">H", os2, 0, 0xFFFF)  # the version FreeType keeps for "no table"
        # The campaign's finding: Roboto with that version and its code page ranges damaged.
        _, found = make(3990, "roboto/OS/2")
        for name, data in (("os2.ttf", surgery.replaced(self.font, OS_2=bytes(os2))), ("found.ttf", found)):
            window, text = self.open_and_copy(name, data)
            self.assertEqual((window, text), ("GlyphwickWLX", '"%s"' % REFUSED), name)
