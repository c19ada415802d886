"""Both viewers at the usual screen resolutions, 96, 120, 144 and 192 dpi,
in a Wine prefix of each width's own whose LogPixels the test sets before
each run (Wine takes it when a program starts). Lengths are
measured on the host's pictures and compared with the same length at 96
dpi, scaled: a length left at its 96-dpi size, or a font that does not grow,
fails. The pictures stay in build/dpi-pictures/ARCH/."""
import fcntl
import os
import subprocess

import hostlib
from hostlib import ArchTestCase, BUILD, ROOT, facts, for_each_arch, read_png

DPIS = (96, 120, 144, 192)


def dpi_prefix(arch):
    """The prefix whose resolution the width's test sets: one a width, so
    that the widths need not take turns with one."""
    return "prefix-dpi" if arch == "win64" else "prefix-dpi-" + arch
COMIC_NEUE = os.path.join(BUILD, "test-fonts", "fonts-comic-neue/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf")
ATARI_PLAIN = os.path.join(ROOT, "corpus", "made", "atari8", "raw", "PLAIN.FNT")
# The window at 96 dpi; at other resolutions it grows with them, as a file
# manager's window does, so that text wraps at the same words.
PAGE_SIZE = (640, 620)
CHARSET_SIZE = (640, 240)
HEADER_RULE = (0xB8, 0xB8, 0xB8)


def in_prefix(arch, script, timeout=600):
    env = dict(os.environ, GW_WINE_PREFIX=dpi_prefix(arch))
    return subprocess.run(["bash", "-c", '. "$0/tools/wine-env" "$1" && ' + script, ROOT, arch], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)


def scaled_size(size, dpi):
    return "%dx%d" % (size[0] * dpi // 96, size[1] * dpi // 96)


def near(test, measured, at96, dpi, what, slack=1.5, share=0.03):
    """MEASURED must be AT96 scaled to DPI, within SLACK pixels and SHARE of it."""
    expected = at96 * dpi / 96.0
    tolerance = slack + share * expected
    test.assertLessEqual(abs(measured - expected), tolerance,
                         "%s at %d dpi: %s px, expected %.1f (%s at 96 dpi) \u00b1 %.1f"
                         % (what, dpi, measured, expected, at96, tolerance))


class Picture:
    """A host PNG with the background of its top-left pixel."""

    def __init__(self, path):
        self.png = read_png(path)
        self.width, self.height = self.png.width, self.png.height
        self.background = self.rgb(0, 0)

    def rgb(self, x, y):
        return self.png.pixel(x, y)[:3]

    def ink_columns(self, y, x0=0, x1=None):
        return [x for x in range(x0, self.width if x1 is None else x1) if self.rgb(x, y) != self.background]

    def bands(self, y0=0, y1=None, x0=0, x1=None):
        """(top, bottom) of each run of rows with ink between X0 and X1."""
        out, top = [], None
        for y in range(y0, self.height if y1 is None else y1):
            if self.ink_columns(y, x0, x1):
                if top is None:
                    top = y
            elif top is not None:
                out.append((top, y - 1))
                top = None
        if top is not None:
            out.append((top, (self.height if y1 is None else y1) - 1))
        return out

    def first_glyph_bottom(self, band, x0):
        """The lowest ink row of the first glyph at or right of X0 in BAND
        (the first glyph's columns: the first run of ink columns)."""
        columns = sorted({x for y in range(band[0], band[1] + 1) for x in self.ink_columns(y, x0)})
        glyph = [columns[0]]
        for x in columns[1:]:
            if x != glyph[-1] + 1:
                break
            glyph.append(x)
        return max(y for y in range(band[0], band[1] + 1) if self.ink_columns(y, glyph[0], glyph[-1] + 1))


def page_lengths(picture):
    """Lengths of the font page, measured: the title's corner and height,
    where the information values start, the information rows' pitch, the
    section heading and its rule, the first sample's baseline and line pitch."""
    p = picture
    bands = p.bands()
    title = bands[0]
    # The rule under "TEXT SAMPLES": a one-row band across most of the page.
    rule = next(i for i, b in enumerate(bands)
                if b[0] == b[1] and len(p.ink_columns(b[0])) > p.width // 2)
    heading = bands[rule - 1]
    info = bands[1:rule - 1]
    file_row = sorted(p.ink_columns(y) for y in range(info[0][0], info[0][1] + 1))
    xs = sorted({x for row in file_row for x in row})
    gaps = [(xs[i + 1] - xs[i], xs[i + 1]) for i in range(len(xs) - 1)]
    value_x = max(gaps)[1]
    pitches = sorted(info[i + 1][0] - info[i][0] for i in range(len(info) - 1))
    sample = bands[rule + 1:]
    first_line, second_line = sample[0], sample[1]
    baseline = p.first_glyph_bottom(first_line, value_x - 2)
    return {
        "title left": min(x for y in range(title[0], title[1] + 1) for x in p.ink_columns(y)),
        "title top": title[0],
        "title height": title[1] - title[0] + 1,
        "value column": value_x,
        "information row pitch": pitches[len(pitches) // 2],
        "heading height": heading[1] - heading[0] + 1,
        "heading to rule": bands[rule][0] - heading[1],
        "rule to first sample's baseline": baseline - bands[rule][0],
        "first sample's line pitch": second_line[0] - first_line[0],
    }


def header_lines(picture):
    """The charset window's header: the two text lines' ink bands and the
    rule under them (the first row of the rule's grey across the window)."""
    p = picture
    rule = next(y for y in range(p.height) if all(p.rgb(x, y) == HEADER_RULE for x in range(0, p.width, 7)))
    lines = p.bands(0, rule)
    return lines, rule


@for_each_arch
class BothViewersAtEveryDpi(ArchTestCase):
    def setUp(self):
        super().setUp()
        for path in (hostlib.plugin_path(self.arch), COMIC_NEUE, ATARI_PLAIN):
            if not os.path.exists(path):
                self.fail("%s is missing" % path)
        self.pictures = os.path.join(BUILD, "dpi-pictures", self.arch)
        os.makedirs(self.pictures, exist_ok=True)

    def take_pictures(self):
        """Sets each DPI and photographs both viewers; one run at a time
        takes the prefix, since the setting is the prefix's."""
        os.makedirs(os.path.join(BUILD, "wine"), exist_ok=True)
        with open(os.path.join(BUILD, "wine", dpi_prefix(self.arch) + ".dpi-lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            # The session stays up between the settings and the runs (a
            # program reads the setting when it starts): started afresh for
            # each reg.exe it took seven seconds a setting.
            hostlib.keep_session(dpi_prefix(self.arch))
            try:
                for dpi in DPIS:
                    # The 64-bit reg.exe in either width: the setting is the
                    # prefix's, and the 32-bit one would run emulated.
                    set_dpi = in_prefix(self.arch, "gw_in_system /usr/lib/wine/wine64 reg add "
                                                   "'HKCU\\Control Panel\\Desktop' /v LogPixels "
                                                   "/t REG_DWORD /d %d /f" % dpi)
                    self.assertEqual(set_dpi.returncode, 0, set_dpi.stderr.decode("utf-8", "replace"))
                    for name, file, size, extra in (("page", COMIC_NEUE, PAGE_SIZE, []),
                                                     ("charset", ATARI_PLAIN, CHARSET_SIZE, ["--header"])):
                        png = os.path.join(self.pictures, "%s-%d.png" % (name, dpi))
                        if os.path.exists(png):
                            os.remove(png)
                        run = self.run_in_prefix([file, "--size", scaled_size(size, dpi), "--png", png] + extra)
                        self.assertEqual(run.rc, 0, run.stderr)
                        if name == "charset":
                            self.assertEqual(len(facts(run.lines, "header-status")), 1, run.lines)
            finally:
                hostlib.end_session(dpi_prefix(self.arch))

    def run_in_prefix(self, args):
        old = os.environ.get("GW_WINE_PREFIX")
        os.environ["GW_WINE_PREFIX"] = dpi_prefix(self.arch)
        try:
            return self.host_full(args)
        finally:
            if old is None:
                del os.environ["GW_WINE_PREFIX"]
            else:
                os.environ["GW_WINE_PREFIX"] = old

    def test_lengths_and_fonts_follow_the_dpi(self):
        self.take_pictures()
        page = {dpi: page_lengths(Picture(os.path.join(self.pictures, "page-%d.png" % dpi))) for dpi in DPIS}
        for dpi in DPIS[1:]:
            for what, at96 in page[96].items():
                # Where a font's descent rounds, a pixel more may go either way.
                slack = 2.5 if what == "heading to rule" else 1.5
                near(self, page[dpi][what], at96, dpi, "font page: " + what, slack=slack)

        header = {}
        for dpi in DPIS:
            picture = Picture(os.path.join(self.pictures, "charset-%d.png" % dpi))
            lines, rule = header_lines(picture)
            # Two lines of text, apart, wholly above the rule, neither cut at
            # the window's right edge.
            self.assertEqual(len(lines), 2, "charset header at %d dpi: ink bands %r" % (dpi, lines))
            (status_top, status_bottom), (second_top, second_bottom) = lines
            self.assertGreater(status_top, 0)
            self.assertLess(status_bottom + 1, second_top, "the header lines touch at %d dpi" % dpi)
            self.assertLess(second_bottom + 1, rule, "the second line reaches the rule at %d dpi" % dpi)
            for y in range(status_top, second_bottom + 1):
                self.assertEqual(picture.rgb(picture.width - 1, y), picture.background)
            header[dpi] = {"status line's height": status_bottom - status_top + 1,
                           "line pitch": second_top - status_top,
                           # 14 pixels of the header's height are margins that stay.
                           "header height less its margins": rule + 1 - 14}
        for dpi in DPIS[1:]:
            for what, at96 in header[dpi].items():
                near(self, header[dpi][what], header[96][what], dpi, "charset header: " + what, slack=2, share=0.05)
