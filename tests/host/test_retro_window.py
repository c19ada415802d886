"""The retro charset window through the host: fit zoom on real windows, copy
as image against the dump tool's sheets, header texts while hovering, keys,
the context menu, settings in the INI file, reloading, dark mode, and that
opening many files leaks nothing."""
import os
import re
import subprocess

from hostlib import DUMP, CharsetTestCase, BUILD, ROOT, fact, facts, for_each_arch, read_png

CORPUS = os.path.join(ROOT, "corpus")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "retro")
ATARI_PLAIN = os.path.join(CORPUS, "made", "atari8", "raw", "PLAIN.FNT")
JUBILEE = os.path.join(CORPUS, "amiga-bitmap", "smugpie", "fonts", "native", "Jubilee.font")
TAGGED_8 = os.path.join(CORPUS, "made", "amiga-bitmap", "Fonts", "Tagged", "8")
COLOUR = os.path.join(FIXTURES, "ColourBlocks", "8")
TYPEFACE = os.path.join(FIXTURES, "DejaVuSans.type")
DEJAVU_TTF = os.path.join(BUILD, "test-fonts", "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

HELP = "+/\u2212 zoom   * fit   M mode   I inverse   G grid   Ctrl+C copy   right click = menu"
ATARI_BACKGROUND = {0: (0x10, 0x52, 0xA4), 1: (0x10, 0x52, 0xA4), 2: (0, 0, 0)}
AMIGA_BACKGROUND = (0xAA, 0xAA, 0xAA)
GRID_LIGHT = (0xB8, 0xB8, 0xB8)
HOVER = (0xFF, 0xC8, 0x00)


def unquote(text):
    import json
    return json.loads(text)


def header(lines):
    return unquote(facts(lines, "header-status")[-1]), unquote(facts(lines, "header-second")[-1])


def zoom_of(status):
    return int(re.search(r"zoom (\d+)x", status).group(1))


def rgb_rows(png):
    """Rows as RGB bytes."""
    if png.channels == 3:
        return list(png.rows)
    c = png.channels
    return [bytes(b for i in range(0, len(r), c) for b in r[i:i + 3]) for r in png.rows]


def scaled(rows, zoom):
    out = []
    for row in rows:
        if zoom == 1:
            wide = row
        else:
            wide = b"".join(row[i:i + 3] * zoom for i in range(0, len(row), 3))
        out.extend([wide] * zoom)
    return out


def stacked(sheets, background):
    """Sheets (lists of RGB rows) one under another with 8 background rows
    between them, padded on the right to the widest."""
    width = max(len(s[0]) for s in sheets)
    fill = bytes(background)
    out = []
    for i, sheet in enumerate(sheets):
        if i:
            out.extend([fill * (width // 3)] * 8)
        for row in sheet:
            out.append(row + fill * ((width - len(row)) // 3))
    return out


def dump(args):
    done = subprocess.run([DUMP] + args, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout


@for_each_arch
class RetroWindowThroughHost(CharsetTestCase):
    def ini(self, text, name="plugin.ini"):
        path = self.out(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_ok(self, args):
        rc, lines = self.host(args)
        self.assertEqual(rc, 0, lines)
        return lines

    def ini_values(self, path):
        import configparser
        parser = configparser.ConfigParser()
        parser.optionxform = str
        parser.read(path)
        return dict(parser["GlyphwickRetro"])

    def header_height(self, png):
        """The header ends with a one-pixel rule in the grid colour across the window."""
        for y in range(png.height):
            if all(png.pixel(x, y)[:3] == GRID_LIGHT for x in range(0, png.width, 7)):
                return y + 1
        self.fail("no header rule found")

    def test_fit_zoom_follows_the_available_width(self):
        png = self.out("probe.png")
        self.run_ok([ATARI_PLAIN, "--size", "1000x300", "--png", png])
        scroll_bar = 1000 - read_png(png).width
        for available, zoom in ((1000, 3), (983, 2), (655, 1)):
            lines = self.run_ok([ATARI_PLAIN, "--size", "%dx300" % (available + 20 + scroll_bar), "--header"])
            status, _ = header(lines)
            self.assertTrue(status.endswith("zoom %dx fit" % zoom), (available, status))

    def test_horizontal_bar_only_while_the_page_is_wider_than_the_window(self):
        # The client area shows it: the bar takes rows from its bottom. The
        # page is 348 px wide at zoom 1; at zoom 4 it no longer fits 600 px.
        png = self.out("bar.png")
        heights = {}
        for zoom, keys in ((1, []), (4, []), (1, ["--keys", "Add,Add,Add"])):
            ini = self.ini("[GlyphwickRetro]\nZoom=%d\n" % zoom)
            self.run_ok(["--ini", ini, ATARI_PLAIN, "--size", "600x300"] + keys + ["--png", png])
            heights[(zoom, bool(keys))] = read_png(png).height
        self.assertEqual(heights[(1, False)], 300, "no bar at zoom 1")
        self.assertLess(heights[(4, False)], 300, "a bar when the page opens wider than the window")
        self.assertEqual(heights[(1, True)], heights[(4, False)], "a bar once zooming makes it wider")

    def check_copy(self, file, host_args, dump_args, background, size="600x400"):
        clip = self.out("clip.png")
        lines = self.run_ok([file, "--size", size] + host_args + ["--header", "--keys", "Ctrl+C", "--clipboard-png", clip])
        zoom = zoom_of(header(lines)[0])
        prefix = self.out("sheet")
        rc, text = dump([file, "--png", prefix] + dump_args)
        self.assertEqual(rc, 0, text)
        sheets = []
        n = 1
        while os.path.exists("%s-%d.png" % (prefix, n)):
            sheets.append(scaled(rgb_rows(read_png("%s-%d.png" % (prefix, n))), zoom))
            os.remove("%s-%d.png" % (prefix, n))
            n += 1
        self.assertGreater(len(sheets), 0)
        expected = stacked(sheets, background)
        got = read_png(clip)
        self.assertEqual((got.width, got.height), (len(expected[0]) // 3, len(expected)), (file, host_args))
        rows = rgb_rows(got)
        for y, (a, b) in enumerate(zip(rows, expected)):
            if a != b:
                x = next(i for i in range(len(a)) if a[i] != b[i]) // 3
                self.fail("%s %s: first difference at (%d, %d)" % (file, host_args, x, y))
        return zoom

    def test_copy_as_image_is_the_dump_scaled_and_stacked(self):
        cases = [
            (ATARI_PLAIN, ["--menu-command", "200"], ["--mode", "0"], ATARI_BACKGROUND[0]),
            (ATARI_PLAIN, ["--menu-command", "201"], ["--mode", "1"], ATARI_BACKGROUND[1]),
            (ATARI_PLAIN, ["--menu-command", "202"], ["--mode", "2"], ATARI_BACKGROUND[2]),
            (ATARI_PLAIN, ["--menu-command", "200", "--keys", "I"], ["--mode", "0", "--inverse"], ATARI_BACKGROUND[0]),
            (ATARI_PLAIN, ["--menu-command", "202", "--keys", "I"], ["--mode", "2", "--inverse"], ATARI_BACKGROUND[2]),
            (JUBILEE, [], [], AMIGA_BACKGROUND),
            (COLOUR, ["--keys", "Add"], [], AMIGA_BACKGROUND),
            (TYPEFACE, [], [], AMIGA_BACKGROUND),
        ]
        for file, host_args, dump_args, background in cases:
            with self.subTest(file=os.path.basename(file), args=host_args):
                zoom = self.check_copy(file, host_args, dump_args, background)
                if host_args[:1] == ["--keys"] and "Add" in host_args:
                    self.assertGreaterEqual(zoom, 2)
        # The host's copy command does the same as the key.
        lines = self.run_ok([ATARI_PLAIN, "--command", "1", "--clipboard-png", self.out("c.png"), "--command", "3"])
        self.assertRegex(fact(lines, "clipboard-png"), r"^\d+x\d+ ")
        self.assertEqual(facts(lines, "command"), ["1 result 0", "3 result 1"])

    def test_every_cell_of_the_painted_grid_is_the_copied_cell(self):
        # The window is painted in bands of rows; a glyph row that crosses
        # from one band into the next must still show whole. Copy as image
        # (held to the dump tool above) lays the set out in the same columns
        # at the same zoom, without the grid.
        ini = self.ini("[GlyphwickRetro]\nZoom=4\n")
        png, clip = self.out("page.png"), self.out("clip.png")
        self.run_ok(["--ini", ini, ATARI_PLAIN, "--size", "1200x700", "--menu-command", "200", "--png", png,
                     "--keys", "Ctrl+C", "--clipboard-png", clip])
        page, copy = read_png(png), read_png(clip)
        top = self.header_height(page)
        zoom, gap, columns, side = 4, 2, 32, 8 * 4
        pitch = gap + side
        self.assertEqual((copy.width, copy.height), (columns * side, 4 * side))
        # Rows 0 to 3 of the grid span the window's rows top + 12 .. top + 146.
        self.assertLess(top + 12, 128)
        self.assertGreater(top + 12 + 4 * pitch, 128)
        for index in range(128):
            column, row = index % columns, index // columns
            x, y = 10 + gap + pitch * column, top + 10 + gap + pitch * row
            for dy in range(side):
                got = [page.pixel(x + dx, y + dy)[:3] for dx in range(side)]
                want = [copy.pixel(column * side + dx, row * side + dy)[:3] for dx in range(side)]
                if got != want:
                    self.fail("glyph %d: row %d of its cell (window row %d) differs" % (index, dy, y + dy))

    def test_header_lines_while_hovering(self):
        # 1,000 bytes: 125 characters, so the last grid row has 29 glyphs and 3 empty cells.
        path = self.out("SHORT.FNT")
        with open(ATARI_PLAIN, "rb") as f:
            data = f.read()[:1000]
        with open(path, "wb") as f:
            f.write(data)
        ini = self.ini("[GlyphwickRetro]\nZoom=4\n")
        png = self.out("page.png")
        self.run_ok(["--ini", ini, path, "--size", "1200x700", "--png", png])
        top = self.header_height(read_png(png))
        zoom, gap, pitch = 4, 2, 2 + 4 * 8

        def cell(column, row):
            return 10 + gap + pitch * column + 5, top + 10 + gap + pitch * row + 5

        def describe(index):
            rc, text = dump([path, "--mode", "0", "--glyph", "1:%d" % index])
            self.assertEqual(rc, 0)
            return re.search(r"^Glyph 1:%d: (.*)$" % index, text, re.M).group(1)

        cases = [
            ("a glyph", cell(5, 1), describe(37)),
            ("the last glyph", cell(28, 3), describe(124)),
            ("an empty cell after the last glyph", cell(30, 3), HELP),
            ("the grid's left gap line", (10, cell(0, 0)[1]), HELP),
            ("the header", (cell(3, 0)[0], 5), HELP),
        ]
        for what, (x, y), expected in cases:
            with self.subTest(what):
                hover_png = self.out("hover.png")
                lines = self.run_ok(["--ini", ini, path, "--size", "1200x700", "--menu-command", "200",
                                     "--mouse", "%d,%d" % (x, y),
                                     "--header", "--png", hover_png])
                status, second = header(lines)
                self.assertEqual(second, expected)
                self.assertIn("SHORT.FNT   \u2022  1000 bytes  \u2022  raw  \u2022  125 chars  \u2022  "
                              "ANTIC 2 (hi-res, 8 lines)  \u2022  zoom 4x", status)
                # The hovered cell is framed (1 pixel at zoom 4, just outside the cell).
                framed = read_png(hover_png).pixel(x - 5 - 1, y)[:3] == HOVER
                self.assertEqual(framed, expected != HELP)
        # Moving off the glyph again brings the help back.
        lines = self.run_ok(["--ini", ini, path, "--mouse", "%d,%d" % cell(1, 1), "--mouse", "5,5", "--header"])
        self.assertEqual(header(lines)[1], HELP)

    def test_keys_forwarded_and_handled(self):
        lines = self.run_ok([ATARI_PLAIN, "--keys", "Shift+G,Shift+I,Shift+M,Ctrl+I,Alt+G,Escape,N,G,I,M,Down,End,Home"])
        self.assertEqual(facts(lines, "forwarded"), ["Shift+G", "Shift+I", "Shift+M", "Ctrl+I", "Alt+G", "Escape", "N"])
        # An Amiga font has one mode: M does nothing and is not forwarded;
        # its menu has no mode entries.
        lines = self.run_ok([JUBILEE, "--keys", "M", "--menu"])
        self.assertEqual(facts(lines, "forwarded"), [])
        self.assertEqual(facts(lines, "menu-item"), [
            '100 - "Zoom in\\t+"', '101 - "Zoom out\\t\u2212"',
            '102 checked "Fit to window\\t*"', '104 - "Inverse\\tI"', '105 checked "Grid\\tG"',
            '106 - "Copy charset as image\\tCtrl+C"'])
        self.assertEqual(len(facts(lines, "menu-separator")), 2)
        self.assertEqual(fact(lines, "menu"), "closed")

    def test_zoom_steps(self):
        lines = self.run_ok([ATARI_PLAIN, "--size", "1100x300", "--header", "--keys", "Add", "--header"])
        fit, stepped = [zoom_of(unquote(s)) for s in facts(lines, "header-status")]
        self.assertTrue(unquote(facts(lines, "header-status")[0]).endswith("zoom %dx fit" % fit))
        self.assertTrue(unquote(facts(lines, "header-status")[1]).endswith("zoom %dx" % (fit + 1)))
        for start, keys, expected in ((12, "Add", 12), (12, "OemPlus", 12), (1, "Subtract", 1), (1, "OemMinus", 1),
                                      (5, "Subtract", 4), (3, "Multiply", None)):
            ini = self.ini("[GlyphwickRetro]\nZoom=%d\n" % start)
            status, _ = header(self.run_ok(["--ini", ini, ATARI_PLAIN, "--keys", keys, "--header"]))
            if expected is None:
                self.assertTrue(status.endswith("x fit"), status)
            else:
                self.assertTrue(status.endswith("zoom %dx" % expected), (start, keys, status))
        # Ctrl+wheel steps the zoom as well.
        ini = self.ini("[GlyphwickRetro]\nZoom=5\n")
        status, _ = header(self.run_ok(["--ini", ini, ATARI_PLAIN, "--wheel", "Ctrl+120", "--header"]))
        self.assertTrue(status.endswith("zoom 6x"), status)

    def test_settings_are_read_written_and_shared_by_the_next_process(self):
        ini = self.ini("[GlyphwickRetro]\nZoom=13\nInverse=5\n")
        lines = self.run_ok(["--ini", ini, ATARI_PLAIN, "--header", "--keys", "G"])
        self.assertTrue(header(lines)[0].endswith("x fit"))
        self.assertEqual(self.ini_values(ini), {"Zoom": "0", "StickyMode": "-1", "Inverse": "1", "Grid": "0"})
        lines = self.run_ok(["--ini", ini, ATARI_PLAIN, "--menu"])
        items = facts(lines, "menu-item")
        self.assertIn('104 checked "Inverse\\tI"', items)
        self.assertIn('105 - "Grid\\tG"', items)
        # Sticky mode: ANTIC 4 is remembered, ANTIC 3 is not.
        for choice, stored, reopened in (("202", "2", "ANTIC 4 (multicolor)"), ("201", "-1", None)):
            self.run_ok(["--ini", ini, ATARI_PLAIN, "--menu-command", choice])
            with open(ini) as f:
                self.assertIn("StickyMode=%s" % stored, f.read())
            if reopened:
                status, _ = header(self.run_ok(["--ini", ini, ATARI_PLAIN, "--header"]))
                self.assertIn(reopened, status)
        # An Amiga file opens in its own mode and keeps the stored value.
        self.run_ok(["--ini", ini, ATARI_PLAIN, "--menu-command", "202"])
        lines = self.run_ok(["--ini", ini, TAGGED_8, "--header", "--keys", "G"])
        self.assertIn("\u2022  Amiga  \u2022", header(lines)[0])
        self.assertTrue(header(lines)[0].startswith("Tagged/8   \u2022"))
        with open(ini) as f:
            self.assertIn("StickyMode=2", f.read())

    def test_dark_mode_by_command_and_flag(self):
        # Reloading in place (and keeping the view on a refused file) is
        # checked on the window's state in retro_window_test.cpp.
        # (arguments before the file, commands after it: the background
        # at the bottom right of each picture, and at the top of the last)
        light, dark = (255, 255, 255), (0x20, 0x20, 0x20)
        cases = [([], ["2:128", "2:0"], [light, dark, light]), (["--flags", "128"], ["2:0"], [dark, light]),
                 (["--flags", "128"], [], [dark])]
        for i, (before, commands, colours) in enumerate(cases):
            with self.subTest(flags=before, commands=commands):
                pictures = [self.out("dark-%d-%d.png" % (i, n)) for n in range(len(colours))]
                args = before + [ATARI_PLAIN, "--png", pictures[0]]
                for command, picture in zip(commands, pictures[1:]):
                    args += ["--command", command, "--png", picture]
                self.run_ok(args)
                for picture, colour in zip(pictures, colours):
                    self.assertEqual(read_png(picture).pixel(900, 690)[:3], colour, picture)
                self.assertEqual(read_png(pictures[-1]).pixel(900, 5)[:3], colours[-1])

    def test_many_files_leave_no_resources_behind(self):
        files = "|".join([ATARI_PLAIN, JUBILEE, DEJAVU_TTF, COLOUR, TAGGED_8, TYPEFACE])
        lines = self.run_ok([ATARI_PLAIN, "--repeat-mix", "15", files])
        self.assertEqual(fact(lines, "repeat"), "15")
        counts = dict(f.split(" ", 1) for f in facts(lines, "resources"))
        self.assertEqual(counts["before"], counts["after"])
