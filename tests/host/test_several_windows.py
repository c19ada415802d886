"""Several Lister windows at once in one host (--windows): two charset
windows and a font page. Input to one changes that one only, settings
changed in one included (the others show them once they lay out again); a
zoom or mode change is written to the INI and a window opened afterwards,
in the same process or the next, starts with it; ListLoadNextW on one
leaves the others as they were; closing them in any order leaves every
other window as it was and frees everything."""
import json
import os
import re
import tempfile

import hostlib
from hostlib import ArchTestCase, fact, facts, for_each_arch, key_values

CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "corpus"))
AMIGA = os.path.join(CORPUS, "amiga-bitmap", "smugpie", "fonts", "native", "Jubilee.font")
ATARI = os.path.join(CORPUS, "made", "atari8", "raw", "BOLD.FNT")
FONT = os.path.join(CORPUS, "amiga-outline", "aros-bitstream-vera", "VeraSans.ttf")
NEXT = os.path.join(CORPUS, "made", "atari8", "raw", "PLAIN.FNT")
# Small enough that the charsets scroll.
SIZE = "400x300"
CLOSE_ORDERS = ("1,3,0,2", "2,0,3,1", "0,1,2,3")


def states(lines):
    """{step: [{window: (digest, status)}, ...]} in the order printed (the
    "closed" step comes once per window closed)."""
    out = {}
    current = None
    for line in facts(lines, "windows-state"):
        step, window, rest = line.split(" ", 2)
        digest, status = re.match(r"digest=(\S+) status=(.*)$", rest).groups()
        if current is None or current[0] != step or int(window) in current[1]:
            current = (step, {})
            out.setdefault(step, []).append(current[1])
        current[1][int(window)] = (digest, json.loads(status) if status.startswith('"') else status)
    return out


def ini(lines, step):
    for line in facts(lines, "windows-ini"):
        name, rest = line.split(" ", 1)
        if name == step:
            return {k: int(v) for k, v in key_values(rest).items()}
    raise AssertionError("no windows-ini %s line" % step)


def zoom_of(status):
    return int(re.search(r"zoom (\d+)x", status).group(1))


@for_each_arch
class SeveralWindows(ArchTestCase):
    def setUp(self):
        super().setUp()
        self._tmp = tempfile.TemporaryDirectory()
        self.ini = os.path.join(self._tmp.name, "settings.ini")
        with open(self.ini, "w") as f:
            f.write("[GlyphwickRetro]\n")

    def tearDown(self):
        self._tmp.cleanup()

    def run_windows(self, order):
        rc, lines = self.host(["--size", SIZE, "--ini", self.ini, "--windows",
                               "|".join((AMIGA, ATARI, FONT, NEXT)), order])
        self.assertEqual(rc, 0, lines)
        return lines

    def assertOnlyChanged(self, before, after, changed, what):
        for window, (digest, _) in before.items():
            if window in after:
                same = after[window][0] == digest
                self.assertEqual(same, window not in changed,
                                 "%s: window %d %s" % (what, window, "unchanged" if same else "changed"))

    def test_windows_keep_their_own_state_and_share_settings_through_the_ini(self):
        for order in CLOSE_ORDERS:
            with self.subTest(close_order=order):
                lines = self.run_windows(order)
                self.assertEqual([l.split()[1] for l in facts(lines, "windows-open")],
                                 ["GlyphwickRetroWLX", "GlyphwickRetroWLX", "GlyphwickWLX", "GlyphwickRetroWLX"])
                s = states(lines)
                start, = s["start"]
                self.assertOnlyChanged(start, s["input"][0], {0}, "keys and mouse in window 0")
                self.assertOnlyChanged(s["input"][0], s["inverse"][0], {0}, "inverse in window 0")
                self.assertEqual(ini(lines, "inverse")["Inverse"], 1 - ini(lines, "start")["Inverse"])
                zoom, = s["zoom"]
                self.assertOnlyChanged(s["inverse"][0], zoom, {0}, "zoom in window 0")
                self.assertEqual(zoom_of(zoom[0][1]), ini(lines, "zoom")["Zoom"])
                self.assertEqual(zoom[1][1], start[1][1], "window 1's status line after window 0 zoomed")
                mode, = s["mode"]
                self.assertOnlyChanged(zoom, mode, {1}, "mode in window 1")
                antic4 = "ANTIC 4" in mode[1][1]
                self.assertEqual(ini(lines, "mode")["StickyMode"], 2 if antic4 else -1, mode[1][1])
                self.assertEqual(fact(lines, "windows-next"), "1 result 0")
                nxt, = s["next"]
                self.assertOnlyChanged(mode, nxt, {1}, "ListLoadNextW on window 1")
                self.assertTrue(nxt[1][1].startswith("PLAIN.FNT"), nxt[1][1])
                later, = s["later"]
                self.assertOnlyChanged(nxt, later, set(), "a window opened afterwards")
                # The new window starts with the settings the INI holds.
                settings = ini(lines, "mode")
                self.assertEqual(zoom_of(later[3][1]), settings["Zoom"], later[3][1])
                self.assertEqual("ANTIC 4" in later[3][1], settings["StickyMode"] == 2, later[3][1])
                for closed in s["closed"]:
                    for window, (digest, _) in closed.items():
                        self.assertEqual(digest, later[window][0],
                                         "window %d changed when another closed (order %s)" % (window, order))
                self.assertEqual(len(s["closed"]), 3)  # after the last close no window is left to print
                self.assertEqual(key_values(fact(lines, "windows-after")),
                                 key_values(fact(lines, "windows-before")))

    def test_a_window_in_the_next_process_starts_with_the_settings_written(self):
        lines = self.run_windows("0,1,2,3")
        settings = ini(lines, "mode")
        rc, header = self.host(["--ini", self.ini, ATARI, "--header"])
        self.assertEqual(rc, 0, header)
        status = json.loads(fact(header, "header-status"))
        self.assertEqual(zoom_of(status), settings["Zoom"], status)
        self.assertEqual("ANTIC 4" in status, settings["StickyMode"] == 2, status)
