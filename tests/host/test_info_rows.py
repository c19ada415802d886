"""The information rows of real fonts, as copy puts them on the clipboard,
checked against readers that share no code with the plug-in: fontTools for
SFNT, WOFF and WOFF2 files (their names picked by the same preference:
Windows US English, other Windows, Unicode, Macintosh English), the WOFF
headers for the unpacked sizes, and a small NE walk for .FON files. A file
shows as many faces as fontTools finds in it, each under its own full name,
in Wine's font mode and in the Windows font mode alike."""
import json
import logging
import os
import re
import struct
import unittest

from fontTools.ttLib import TTCollection, TTFont

from hostlib import PluginTestCase, BUILD, fact, facts, for_each_arch_and_font_mode

FONTS = os.path.join(BUILD, "test-fonts")
CORPUS = os.path.abspath(os.path.join(BUILD, "..", "corpus"))


# fontTools warns about odd but harmless header values (old creation dates).
logging.getLogger("fontTools").setLevel(logging.ERROR)


def font(relative):
    return os.path.join(FONTS, relative)


# Files whose rows are compared; a collection is walked face by face with Right.
SFNT_FILES = [
    font("fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),  # family installed in the system
    font("fonts-lato/usr/share/fonts/truetype/lato/Lato-Semibold.ttf"),
    # Macintosh and Windows full names differ.
    font("fonts-open-sans/usr/share/fonts/truetype/open-sans/OpenSans-CondLight.ttf"),
    font("fonts-urw-base35/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf"),
    # The US English style name comes after those of six other Windows languages.
    font("fonts-freefont-ttf/usr/share/fonts/truetype/freefont/FreeSerifItalic.ttf"),
    font("fonts-comic-neue/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"),  # CFF outlines
    font("fonts-cantarell/usr/share/fonts/opentype/cantarell/Cantarell-ExtraBold.otf"),
    font("fonts-inter-variable/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf"),  # fvar: wght and a negative slnt
    font("fonts-font-awesome/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"),  # no Latin
    font("fonts-roboto-fontface/usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Regular.woff"),
    font("fonts-comic-neue/usr/share/fonts-comic-neue/woff/ComicNeue-BoldItalic.woff"),
    font("fonts-roboto-fontface/usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Thin.woff2"),
    font("fonts-glyphicons-halflings/usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff2"),
    # Its family name is ".\x7f": Wine drops faces whose family begins with a dot.
    font("fonts-roboto-fontface/usr/share/fonts/truetype/roboto-fontface/roboto-condensed/Roboto-Condensed-Bold.ttf"),
    font(".generated/Inter-roman.var.woff2"),  # variable, brotli
    font("fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"),
    # Japanese with vertical metrics: GDI lists an "@" face beside it.
    font("fonts-ipafont-gothic/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"),
    # A single CJK font: the first face of the collection above (single_cjk_font()).
    font(".generated-host/NotoSerifCJKjp-Regular.otf"),
]


def single_cjk_font():
    """Writes the first face of NotoSerifCJK-Regular.ttc as a font of its own,
    once; the widths' runners may both try, so it is written under another
    name and moved into place."""
    out = SFNT_FILES[-1]
    if not os.path.exists(out):
        os.makedirs(os.path.dirname(out), exist_ok=True)
        temporary = "%s.%d" % (out, os.getpid())
        TTCollection(SFNT_FILES[-3], lazy=True).fonts[0].save(temporary)
        os.replace(temporary, out)
    return out
FON_FILES = [
    font("fonts-wine/usr/share/wine/fonts/sserife.fon"),
    font("fonts-wine/usr/share/wine/fonts/cvgasys.fon"),  # one size in two charsets
    os.path.join(CORPUS, "made/winfon/Terminal6.FON"),  # six FNT 2.0 strikes
    os.path.join(CORPUS, "made/winfon/Shift9.fon"),  # resource alignment shift 9
]

LABELS = ["File", "Opened via", "Container", "Size", "Face", "Name", "Family", "Type", "Sizes (px)",
          "Character set", "Weight / italic", "Style", "Full name", "PostScript name", "Version", "Glyphs",
          "Units per em", "Weight class", "Variable axes", "Color glyphs", "Designer", "Manufacturer",
          "Copyright", "Trademark", "License", "Description", "FNT version", "Resolution", "Font resources"]
SFNT_LABELS = ["Style", "Full name", "PostScript name", "Version", "Glyphs", "Units per em", "Weight class",
               "Variable axes", "Color glyphs", "Designer", "Manufacturer", "Copyright", "Trademark", "License",
               "Description"]
CHARSET_NAMES = {0: "ANSI (Western)", 1: "Default", 2: "Symbol", 77: "Mac", 128: "Shift-JIS", 129: "Hangul",
                 130: "Johab", 134: "GB2312", 136: "Big5", 161: "Greek", 162: "Turkish", 163: "Vietnamese",
                 177: "Hebrew", 178: "Arabic", 186: "Baltic", 204: "Cyrillic", 222: "Thai",
                 238: "Central European", 255: "OEM"}
HEAD_LABELS = LABELS[:LABELS.index("Style")]


def after_type(rows):
    """The rows from the font's own tables: those after Type and the raster rows."""
    labels = [label for label, _ in rows]
    start = labels.index("Type") + 1
    while start < len(rows) and labels[start] in ("Sizes (px)", "Character set", "Weight / italic"):
        start += 1
    return rows[start:]


def parse_rows(copied):
    """'Label: value\\r\\n' lines -> [(label, value)]; a piece that does not
    start with a known label continues the previous value, and so does one
    that starts with a label already seen (every row's label is its own; a
    value's own lines, copied with CR LF too, may look like rows:
    WenQuanYi's description holds a line "Version: 0.9")."""
    if not copied.endswith("\r\n"):
        raise AssertionError("copied rows do not end in CR LF: %r" % copied[-40:])
    rows = []
    for piece in copied[:-2].split("\r\n"):
        label, sep, value = piece.partition(": ")
        if sep and label in LABELS and label not in (seen for seen, _ in rows):
            rows.append((label, value))
        elif rows:
            rows[-1] = (rows[-1][0], rows[-1][1] + "\r\n" + piece)
        else:
            raise AssertionError("copied text starts with an unknown row: %r" % piece)
    return rows


def byte_size(n):
    if n < 1024:
        return "%d B" % n
    if n < 1048576:
        return "%.1f KB (%d B)" % (n / 1024.0, n)
    return "%.2f MB (%d B)" % (n / 1048576.0, n)


def best_name(font, name_id):
    """The name string the Windows reader is to show: the best-scoring record, first of equals."""
    if "name" not in font:
        return ""
    best, best_score = None, 0
    for record in font["name"].names:
        if record.nameID != name_id:
            continue
        if record.platformID == 3:
            score = 4 if record.langID == 0x409 else 3
        elif record.platformID == 0:
            score = 2
        elif record.platformID == 1 and record.langID == 0:
            score = 1
        else:
            score = 0
        if score > best_score:
            best, best_score = record, score
    if best is None:
        return ""
    raw = best.string if isinstance(best.string, bytes) else best.toBytes()
    if best.platformID == 1:
        return raw.decode("mac_roman")
    return raw[:len(raw) // 2 * 2].decode("utf-16-be", "surrogatepass")


def name_strings(face, name_id):
    """Every string of NAME_ID that the plug-in reads (Windows and Unicode
    records in any language, Macintosh English), in the table's order."""
    out = []
    for record in face["name"].names if "name" in face else []:
        if record.nameID != name_id or not (record.platformID in (0, 3) or
                                             (record.platformID == 1 and record.langID == 0)):
            continue
        raw = record.string if isinstance(record.string, bytes) else record.toBytes()
        text = raw.decode("mac_roman") if record.platformID == 1 else \
            raw[:len(raw) // 2 * 2].decode("utf-16-be", "surrogatepass")
        if text and text not in out:
            out.append(text)
    return out


def face_named(faces, name):
    """The index of the face of FACES that GDI lists as NAME (the page's Name
    row), or None: one whose full name (any language, cut to GDI's 63 units)
    it is, or, for a face without a full name, whose family (cut to 31) or
    family and style it is. A vertical twin ("@" + name) is its face. The
    names of the user's language make the title, so no one language will do."""
    names = [name] + ([name[1:]] if name.startswith("@") else [])
    for i, face in enumerate(faces):
        if any(n in [f[:63] for f in name_strings(face, 4)] for n in names):
            return i
    for i, face in enumerate(faces):
        if name_strings(face, 4):
            continue
        families, styles = name_strings(face, 1), name_strings(face, 2)
        made = [f[:31] for f in families] + [("%s %s" % (f, s))[:63] for f in families for s in styles]
        if any(n in made for n in names):
            return i
    return None


def expected_sfnt_rows(face):
    rows = [("Style", best_name(face, 2)), ("Full name", best_name(face, 4)),
            ("PostScript name", best_name(face, 6)), ("Version", best_name(face, 5))]
    numbers = [("Glyphs", face["maxp"].numGlyphs if "maxp" in face else 0),
               ("Units per em", face["head"].unitsPerEm if "head" in face else 0),
               ("Weight class", face["OS/2"].usWeightClass if "OS/2" in face else 0)]
    rows += [(label, str(n)) for label, n in numbers if n]
    if "fvar" in face:
        rows.append(("Variable axes", ", ".join("%s %g\u2013%g" % (a.axisTag, a.minValue, a.maxValue)
                                                for a in face["fvar"].axes)))
    if any(tag in face for tag in ("COLR", "CBDT", "sbix", "SVG ")):
        rows.append(("Color glyphs", "yes (COLR / CBDT / sbix / SVG) \u2013 GDI shows monochrome outlines"))
    for label, name_id in (("Designer", 9), ("Manufacturer", 8), ("Copyright", 0), ("Trademark", 7),
                           ("License", 13), ("Description", 10)):
        rows.append((label, best_name(face, name_id)))
    return [(label, as_copied(value)) for label, value in rows if value]


def as_copied(value):
    """A value as the copy writes it: every line break (LF, CR or CR LF) as CR LF."""
    return re.sub(r"\r\n|\r|\n", "\r\n", value)


def unpacked_size(path, data):
    """The size of the SFNT data inside: a WOFF's rebuilt font (header, table
    records, every table padded to 4), a WOFF2's declared totalSfntSize."""
    if data[:4] == b"wOFF":
        (num_tables,) = struct.unpack(">H", data[12:14])
        total = 12 + 16 * num_tables
        for i in range(num_tables):
            _, _, _, orig_length, _ = struct.unpack(">4sIIII", data[44 + 20 * i:64 + 20 * i])
            total += (orig_length + 3) & ~3
        return total
    if data[:4] == b"wOF2":
        return struct.unpack(">I", data[16:20])[0]
    return len(data)


def sfnt_faces(path, data):
    """The faces as fontTools reads them (WOFF and WOFF2 unpacked by fontTools itself)."""
    if data[:4] == b"ttcf":
        return TTCollection(path, lazy=True).fonts
    return [TTFont(path, lazy=True, fontNumber=-1)]


def fon_resources(data):
    """(version, pixHeight, horizRes, charset, isVector, copyright, points) of every
    FONT resource, found through the NE resource table."""
    (ne,) = struct.unpack("<I", data[60:64])
    assert data[ne:ne + 2] == b"NE"
    (table,) = struct.unpack("<H", data[ne + 36:ne + 38])
    pos = ne + table
    (shift,) = struct.unpack("<H", data[pos:pos + 2])
    pos += 2
    found = []
    while True:
        type_id, count = struct.unpack("<HH", data[pos:pos + 4])
        if type_id == 0:
            return found
        pos += 8
        for _ in range(count):
            offset, length = struct.unpack("<HH", data[pos:pos + 4])
            pos += 12
            if type_id != 0x8008:
                continue
            r = data[offset << (shift & 63):]
            version, = struct.unpack("<H", r[0:2])
            copyright = r[6:66].split(b"\0")[0].decode("latin-1")
            kind, points = struct.unpack("<HH", r[66:70])
            horiz_res, = struct.unpack("<H", r[72:74])
            charset = r[85]
            pix_height, = struct.unpack("<H", r[88:90])
            found.append((version, pix_height, horiz_res, charset, bool(kind & 1), copyright, points))


def copies_per_face(lines):
    return [json.loads(text) for text in facts(lines, "clipboard-text")]


@for_each_arch_and_font_mode
class InfoRowsAgainstIndependentReaders(PluginTestCase):
    def copy_rows(self, path, switches=()):
        """The rows of the first face, then after each of SWITCHES (keys) in turn."""
        args = [path, "--command", "1", "--clipboard-text"]
        for keys in switches:
            args += ["--keys", keys, "--command", "1", "--clipboard-text"]
        rc, lines = self.host(args)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
        copied = copies_per_face(lines)
        self.assertEqual(len(copied), len(switches) + 1, lines)
        return [parse_rows(text) for text in copied]

    def check_common_rows(self, rows, path, container, size_text):
        head = [label for label, _ in rows[:len(rows) - len(after_type(rows))]]
        self.assertEqual(head, [l for l in HEAD_LABELS if l in head], "rows out of order in %s" % path)
        values = dict(rows)
        self.assertEqual(values["File"], os.path.basename(path))
        self.assertNotIn("Opened via", values)
        self.assertEqual(values["Container"], container)
        self.assertEqual(values["Size"], size_text)
        self.assertTrue(values.get("Name"), "no Name row for %s" % path)

    def test_sfnt_woff_and_woff2_rows_match_fonttools(self):
        single_cjk_font()
        for path in SFNT_FILES:
            with self.subTest(file=os.path.relpath(path, FONTS)):
                with open(path, "rb") as f:
                    data = f.read()
                faces = sfnt_faces(path, data)
                collection = data[:4] == b"ttcf"
                # GDI lists a vertical ("@") twin beside each CJK face; the page
                # leaves them out. Visited: the first, the last (Left wraps
                # round), then the rest.
                shown = len(faces)
                visits = [1, shown] + list(range(2, len(faces) + 1)) if collection else [1]
                per_face = self.copy_rows(path, ["Left", "Right,Right"] + ["Right"] * (len(faces) - 2)
                                          if collection else [])
                container = {b"wOFF": "WOFF (Web Open Font Format 1.0, zlib)",
                             b"wOF2": "WOFF2 (Web Open Font Format 2.0, Brotli)",
                             b"ttcf": "TrueType/OpenType Collection"}.get(data[:4], "SFNT (TrueType / OpenType)")
                size_text = byte_size(len(data)) + "  \u2192  unpacked " + byte_size(unpacked_size(path, data))
                full_names = [best_name(face, 4) for face in faces]
                names_seen = []
                for number, rows in zip(visits, per_face):
                    self.check_common_rows(rows, path, container, size_text)
                    values = dict(rows)
                    if shown > 1:
                        self.assertEqual(values["Face"], "%d of %d   (\u2190 / \u2192 to switch)" % (number, shown))
                    else:
                        self.assertNotIn("Face", values)
                    cff = faces[0].sfntVersion == "OTTO"
                    self.assertEqual(values["Type"], "Scalable \u2013 OpenType, PostScript (CFF) outlines" if cff
                                     else "Scalable \u2013 TrueType outlines")
                    for label in ("Sizes (px)", "Character set", "Weight / italic", "FNT version", "Font resources"):
                        self.assertNotIn(label, values)
                    name = values["Name"]
                    names_seen.append(name)
                    # The face whose names the title is (or, for a vertical face,
                    # the title without its "@") supplies the table rows.
                    chosen = face_named(faces, name)
                    self.assertIsNotNone(chosen, "no face of the file is named %r" % name)
                    self.assertEqual(after_type(rows), expected_sfnt_rows(faces[chosen]))
                # Every face of the file is shown once, under its own full name.
                if collection:
                    self.assertEqual(sorted([names_seen[0]] + names_seen[2:]), sorted(full_names))
                    self.assertEqual(names_seen[1], names_seen[-1])
                else:
                    self.assertEqual(names_seen, full_names)

    def test_resource_font_rows_match_the_fnt_headers(self):
        for path in FON_FILES:
            with self.subTest(file=os.path.basename(path)):
                with open(path, "rb") as f:
                    data = f.read()
                resources = fon_resources(data)
                self.assertTrue(resources)
                (rows,) = self.copy_rows(path)
                self.check_common_rows(rows, path, "Windows font resource (.FON / .FNT)", byte_size(len(data)))
                values = dict(rows)
                self.assertEqual(values["Type"], "Bitmap (raster) font, fixed sizes, legacy .FON")
                heights = sorted({r[1] for r in resources})
                shown = [int(h) for h in values["Sizes (px)"].split(", ")]
                self.assertEqual(shown, sorted(set(shown)))
                if len({(r[6], r[3]) for r in resources}) == len(resources):
                    self.assertEqual(shown, heights)
                else:
                    # Wine keeps one of the strikes of equal point size and charset.
                    self.assertTrue(set(shown) <= set(heights), (shown, heights))
                self.assertEqual(values["Character set"],
                                 ", ".join(CHARSET_NAMES.get(c, "Other") for c in sorted({r[3] for r in resources})))
                self.assertRegex(values["Weight / italic"], r"^-?\d+( / italic)?$")
                for label in SFNT_LABELS[:-4] + ["Face"]:
                    self.assertNotIn(label, values)
                expected = [("FNT version", ", ".join("%d.%d" % (v >> 8, v & 0xFF)
                                                      for v in sorted({r[0] for r in resources}))),
                            ("Resolution", ", ".join(sorted({"%d dpi" % r[2] for r in resources if not r[4]}))),
                            ("Font resources", str(len(resources)))]
                copyrights = [r[5] for r in resources if r[5]]
                if copyrights:
                    expected.append(("Copyright", copyrights[0]))
                tail = after_type(rows)
                # Wine's GDI has no description of resource files; Windows' has.
                if tail and tail[0][0] == "Description":
                    self.assertTrue(tail.pop(0)[1])
                self.assertEqual(tail, expected)


class ParserSelfCheck(unittest.TestCase):
    """The readers above must themselves be right for the comparison to mean anything."""

    def test_name_preference_and_row_parsing(self):
        from fontTools.ttLib.tables._n_a_m_e import NameRecord, table__n_a_m_e

        def record(platform, language, text):
            r = NameRecord()
            r.nameID, r.platformID, r.langID = 4, platform, language
            r.platEncID = 0 if platform == 1 else 1
            r.string = text.encode("mac_roman" if platform == 1 else "utf-16-be")
            return r

        class Face(dict):
            pass

        face = Face()
        face["name"] = table__n_a_m_e()
        face["name"].names = [record(1, 0, "mac"), record(0, 0, "unicode"), record(3, 0x407, "german"),
                              record(3, 0x409, "english"), record(3, 0x409, "second")]
        self.assertEqual(best_name(face, 4), "english")
        face["name"].names = face["name"].names[:3]
        self.assertEqual(best_name(face, 4), "german")
        face["name"].names = [record(1, 5, "other"), record(1, 0, "caf\u00e9")]
        self.assertEqual(best_name(face, 4), "caf\u00e9")
        self.assertEqual(parse_rows("File: a\r\nLicense: x\r\ny\nz\r\nName: n\r\n"),
                         [("File", "a"), ("License", "x\r\ny\nz"), ("Name", "n")])
        self.assertEqual(parse_rows("Version: 1\r\nLicense: x\r\nVersion: 2\r\nName: n\r\n"),
                         [("Version", "1"), ("License", "x\r\nVersion: 2"), ("Name", "n")])
        self.assertEqual(as_copied("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd")
        self.assertEqual(byte_size(1535), "1.5 KB (1535 B)")
        self.assertEqual(byte_size(26297400), "25.08 MB (26297400 B)")


if __name__ == "__main__":
    unittest.main()
