"""A scrolled font page shows what a page drawn afresh at that position
shows, pixel for pixel. The window keeps its picture between paints and a
scroll step moves it and draws only the rows that come into view; in a
shown window (--shown: its paints arrive) the host's capture
(WM_PRINTCLIENT) copies that kept picture, so each capture after a step is
what the window shows after all the steps before it. Each
sequence runs twice: once as it is, once with the palette switched there
and back before every capture, which paints the whole picture afresh; the
captures must be equal. The sequences mix line, page and wheel steps in
both directions across the title, the information, the samples and the
character map, in both palettes, at 96 and (in the DPI test's prefix) at
192 dpi. A step paints only as many new rows as fit in its time and leaves
the rest to idle time (a window timer), and a capture completes the view
first: the CJK collection in a wide window, where a page of new character
map cells takes many times a step's time, is captured both at once after
steps (several keys in one action, so that no idle time comes between them)
and after the host has let the idle work run (--idle). Pictures that differ
stay in build/scrolled-pages/."""
import fcntl
import os
import shutil
import unittest

import hostlib
from hostlib import BUILD, PluginTestCase, facts, for_each_arch, read_png, results_dir
from test_dpi import dpi_prefix, in_prefix

FONTS = os.path.join(BUILD, "test-fonts")
PAGES = [
    ("latin", os.path.join(FONTS, "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
    ("cjk", os.path.join(FONTS, "fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")),
    ("raster", os.path.join(FONTS, "fonts-wine/usr/share/wine/fonts/sserife.fon")),
]
SIZE = (900, 600)
# Steps of every kind and size: lines and wheel notches move a strip into
# view, pages nearly the whole client area; End and Home move further than
# the client is high. "I" switches the palette in the middle of the run.
STEPS = [["--keys", "Down"], ["--keys", "Down"], ["--wheel", "-120"], ["--keys", "PageDown"], ["--wheel", "120"],
         ["--keys", "Up"], ["--keys", "PageDown"], ["--wheel", "-360"], ["--keys", "PageDown"], ["--keys", "I"],
         ["--keys", "Down"], ["--wheel", "-40"], ["--keys", "PageUp"], ["--keys", "End"], ["--keys", "Up"],
         ["--wheel", "120"], ["--keys", "PageUp"], ["--wheel", "-120"], ["--keys", "Home"], ["--keys", "Down"]]
# Rows scrolled out of view stay kept for a step back, as many as the
# picture has room for: three pages one way and two back return to rows
# that the third page drew over, in both directions.
STEPS += [["--keys", "PageDown"]] * 3 + [["--keys", "PageUp"]] * 2 + [["--keys", "End"]] + \
         [["--keys", "PageUp"]] * 3 + [["--keys", "PageDown"]] * 2
# Wide enough that a page step onto character map rows never drawn cannot
# finish in a step's time: it leaves rows to idle time (about 400 cells).
WIDE = ("cjk-wide", PAGES[1][1], (1920, 1080))
# Steps that leave rows unpainted, captured at once (the capture completes
# the view) or after the idle work ("--idle"): a jump to the end, a line up
# before the view is complete (rows missing above and below the kept ones),
# pages up and down onto rows never drawn, back over rows half painted, a
# wheel notch, a jump back to the top, the palette switched.
WIDE_STEPS = [["--keys", "PageDown"], ["--keys", "End"], ["--keys", "End,Up"], ["--keys", "PageUp", "--idle"],
              ["--keys", "PageUp,PageUp"], ["--keys", "PageDown,Down"], ["--wheel", "-360", "--idle"],
              ["--keys", "PageUp", "--idle"], ["--keys", "Home"], ["--keys", "PageDown,PageDown,PageDown", "--idle"],
              ["--keys", "PageDown,PageUp"], ["--keys", "I,PageDown"], ["--keys", "PageDown", "--idle"],
              ["--keys", "PageUp,Up"]]
SHOTS = results_dir("scrolled-pages")


@for_each_arch
class ScrolledPagesEqualFreshOnes(PluginTestCase):
    def captures(self, tag, path, fresh, dpi, size=SIZE, steps=STEPS):
        """The captures of one run of STEPS on PATH, a capture after each step
        (and one before), and the host's lines; FRESH repaints the whole
        picture before each."""
        folder = os.path.join(SHOTS, "%s-%d-%s" % (self.arch, dpi, tag), "fresh" if fresh else "scrolled")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        # Wine 10 gives a process that is not DPI-aware 96 dpi whatever the
        # prefix says, as Windows does: the host declares itself aware.
        args = [path, "--size", "%dx%d" % size, "--shown"] + (["--dpi-aware"] if dpi != 96 else [])
        shots = []
        for i, step in enumerate([[]] + steps):
            shots.append(os.path.join(folder, "%02d.png" % i))
            args += step + (["--keys", "I,I"] if fresh else []) + ["--png", shots[-1]]
        run = self.host_full(args)
        self.assertEqual(run.rc, 0, run.stderr)
        self.assertEqual(len(facts(run.lines, "png")), len(shots), run.lines)
        return shots, run.lines

    def compare(self, tag, dpi, steps, scrolled, fresh):
        for step, (s, f) in enumerate(zip((read_png(p) for p in scrolled), (read_png(p) for p in fresh))):
            rows = [y for y in range(s.height) if s.rows[y] != f.rows[y]]
            self.assertEqual(rows, [], "%s at %d dpi after step %d %s: rows differ from a fresh page (%s)"
                             % (tag, dpi, step, steps[step - 1] if step else "-", scrolled[step]))
        for folder in {os.path.dirname(p) for p in scrolled + fresh}:
            shutil.rmtree(folder, ignore_errors=True)

    def check(self, dpi):
        for tag, path in PAGES:
            with self.subTest(page=tag, dpi=dpi):
                self.assertTrue(os.path.exists(path), path)
                scrolled, _ = self.captures(tag, path, False, dpi)
                fresh, _ = self.captures(tag, path, True, dpi)
                # The steps moved the page: most captures differ from the one before.
                pictures = [read_png(p) for p in scrolled]
                moved = sum(a.rows != b.rows for a, b in zip(pictures, pictures[1:]))
                self.assertGreater(moved, len(STEPS) * 3 // 4, "%s: the steps scroll the page" % tag)
                # The first step, Down, moves the page up by a line step, S(40): the resolution took effect.
                line = 40 * dpi // 96
                top, down = pictures[0], pictures[1]
                same = sum(down.rows[y] == top.rows[y + line] for y in range(top.height - line))
                self.assertGreater(same, (top.height - line) * 9 // 10, "%s: Down moves %d pixels" % (tag, line))
                del pictures
                self.compare(tag, dpi, STEPS, scrolled, fresh)
        tag, path, size = WIDE
        with self.subTest(page=tag, dpi=dpi):
            self.assertTrue(os.path.exists(path), path)
            scrolled, lines = self.captures(tag, path, False, dpi, size, WIDE_STEPS)
            # Some step left rows to idle time, which the host let run: else
            # this case would not show what it is for.
            idle = [float(ms) for ms in facts(lines, "idle")]
            self.assertEqual(len(idle), sum(step.count("--idle") for step in WIDE_STEPS), lines)
            self.assertTrue(any(ms > 0 for ms in idle), "no step left rows to idle time: %s" % lines)
            fresh, _ = self.captures(tag, path, True, dpi, size, WIDE_STEPS)
            self.compare(tag, dpi, WIDE_STEPS, scrolled, fresh)

    def test_at_96_dpi(self):
        self.check(96)

    def test_at_192_dpi(self):
        # The resolution is the DPI test's prefix's, which one run at a time takes.
        os.makedirs(os.path.join(BUILD, "wine"), exist_ok=True)
        with open(os.path.join(BUILD, "wine", dpi_prefix(self.arch) + ".dpi-lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            old = os.environ.get("GW_WINE_PREFIX")
            try:
                # The session first: it makes the prefix, which a first use
                # would make afresh over the setting.
                hostlib.keep_session(dpi_prefix(self.arch))
                set_dpi = in_prefix(self.arch, "gw_in_system /usr/lib/wine/wine64 reg add "
                                               "'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 192 /f")
                self.assertEqual(set_dpi.returncode, 0, set_dpi.stderr.decode("utf-8", "replace"))
                os.environ["GW_WINE_PREFIX"] = dpi_prefix(self.arch)
                self.check(192)
            finally:
                if old is None:
                    os.environ.pop("GW_WINE_PREFIX", None)
                else:
                    os.environ["GW_WINE_PREFIX"] = old
                hostlib.end_session(dpi_prefix(self.arch))


if __name__ == "__main__":
    unittest.main()
