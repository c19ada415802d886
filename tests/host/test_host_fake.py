"""The host against the fake plug-in (tests/host/fake_plugin), which makes
what it receives observable: its window paints four known quadrants, and
command 1 puts a status text (file, flags, INI record, keys with their
modifiers, wheel, mouse, client size) on the clipboard."""
import json
import os
import re
import shutil
import tempfile

import memory_trend
from hostlib import ArchTestCase, fact, facts, for_each_arch, key_values, plugin_path, read_png, run_host_full

DETECT = 'EXT="FAKE" | EXT="FAKE2" | ([0]=70 & [1]=65 & [2]=75 & [3]=69)'
RED, GREEN, BLUE = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)
WHITE, BLACK = (255, 255, 255, 255), (0, 0, 0, 255)
VK = {"Up": 38, "Down": 40, "Left": 37, "X": 88}
# Enough open/paint/close cycles for the host's eight samples (one every
# tenth of them after a tenth's warm-up) to show a leak of every open.
SOAK_CYCLES = 200
SOAK_TIMEOUT = 600
# The soak's window: the leaks are the same at any size, and the captures
# of a small one cost a quarter of the default's under the 32-bit emulator.
SOAK_WINDOW = "160x120"


def wine_path(path):
    """The name under which the plug-in sees a Unix path (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


@for_each_arch
class HostWithFakePlugin(ArchTestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="host-tests-")
        cls.files = {}
        for name, data in [("a.fake", b"FAKE first"), ("b.fake", b"FAKE second"), ("c.other", b"plain text"),
                           ("leak.fake", b"FAKE leaks"), ("menuleak.fake", b"FAKE leaks a menu"),
                           ("cursorleak.fake", b"FAKE leaks a cursor"), ("memleak.fake", b"FAKE leaks memory"),
                           ("pageleak.fake", b"FAKE leaks a page"),
                           ("big.fake", b"FAKE" + b"x" * 9996), ("slow.fake", b"FAKE slow"),
                           ("with space \u00e9\u4e2d.fake", b"FAKE named")]:
            cls.files[name] = os.path.join(cls.dir, name)
            with open(cls.files[name], "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def out(self, name):
        return os.path.join(self.dir, "%s-%s" % (self.arch, name))

    def fake(self, args):
        return self.host(args, plugin=plugin_path(self.arch, "fake_plugin"))

    def fake_full(self, args):
        return self.host_full(args, plugin=plugin_path(self.arch, "fake_plugin"))

    def status(self, lines):
        """The fake plug-in's status text (from --command 1 --clipboard-text) as a dict."""
        text = json.loads(fact(lines, "clipboard-text"))
        return dict(line.split("=", 1) for line in text.split("\r\n") if line)

    def assert_quadrants(self, png, bottom_right):
        w, h = png.width, png.height
        self.assertEqual(png.pixel(w // 4, h // 4), RED)
        self.assertEqual(png.pixel(3 * w // 4, h // 4), GREEN)
        self.assertEqual(png.pixel(w // 4, 3 * h // 4), BLUE)
        self.assertEqual(png.pixel(3 * w // 4, 3 * h // 4), bottom_right)
        self.assertEqual(png.pixel(w - 1, h - 1), bottom_right)
        self.assertEqual(png.pixel(0, 0), RED)

    def test_load_reports_class(self):
        rc, lines = self.fake([self.files["a.fake"]])
        self.assertEqual(rc, 0)
        self.assertEqual(lines, ["class FakePluginWLX"])

    def test_file_name_with_spaces_and_non_ascii_arrives_whole(self):
        path = self.files["with space \u00e9\u4e2d.fake"]
        rc, lines = self.fake([path, "--command", "1", "--clipboard-text"])
        self.assertEqual(rc, 0)
        self.assertEqual(self.status(lines)["file"], wine_path(path))

    def test_detect_string_full_and_truncated(self):
        n = len(DETECT)
        # (buffer size, what the plug-in may put in it)
        for size, expected in [(None, DETECT), (0, ""), (1, ""), (8, DETECT[:7]), (n, DETECT[:n - 1]),
                               (n + 1, DETECT)]:
            with self.subTest(size=size):
                args = ["--detect"] + ([] if size is None else ["--detect-size", size])
                rc, lines = self.fake(args)
                self.assertEqual(rc, 0)
                self.assertEqual(lines, ["detect " + expected])

    def test_keys_the_plugin_does_not_use_reach_the_parent(self):
        rc, lines = self.fake([self.files["a.fake"], "--keys", "Escape,N,P,5,Up,Ctrl+I,I,Down,Add,OemMinus,F3"])
        self.assertEqual(rc, 0)
        self.assertEqual(facts(lines, "forwarded"), ["Escape", "N", "P", "5", "Ctrl+I", "Add", "OemMinus", "F3"])

    def test_signs_name_the_number_pad_keys(self):
        rc, lines = self.fake([self.files["a.fake"], "--keys", "+,-,*,/,Ctrl++,Ctrl+-"])
        self.assertEqual(rc, 0)
        self.assertEqual(facts(lines, "forwarded"),
                         ["Add", "Subtract", "Multiply", "Divide", "Ctrl+Add", "Ctrl+Subtract"])

    def test_help_lists_every_option_and_key_name_on_stdout(self):
        run = self.host_full(["--help"])
        self.assertEqual(run.rc, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        text = "\n".join(run.lines)
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        with open(os.path.join(root, "host", "command_line.cpp")) as f:
            options = set(re.findall(r'name == "(--?[a-z0-9-]+)"', f.read()))
        with open(os.path.join(root, "host", "key_names.cpp")) as f:
            keys = set(re.findall(r'\{"([A-Za-z]+)", VK_', f.read()))
        self.assertGreater(len(options), 30)
        self.assertGreater(len(keys), 20)
        for name in sorted(options | keys):
            with self.subTest(name=name):
                self.assertRegex(text, r"(?<![A-Za-z-])%s(?![A-Za-z-])" % re.escape(name))

    def test_plugin_sees_held_modifiers_wheel_mouse_and_parameters(self):
        ini = os.path.join(self.dir, "plugin.ini")
        rc, lines = self.fake([self.files["a.fake"], "--ini", ini, "--size", "321x123", "--flags", "5",
                               "--keys", "Ctrl+Down,Shift+Left,Alt+X,Ctrl+Shift+Up,Down",
                               "--wheel", "Ctrl+-120", "--wheel", "240", "--mouse", "10,20",
                               "--command", "4:50", "--command", "1", "--clipboard-text"])
        self.assertEqual(rc, 0)
        status = self.status(lines)
        # The last Down shows that the modifiers were released again.
        self.assertEqual(status["keys"], "Ctrl+{Down},Shift+{Left},Alt+{X},Ctrl+Shift+{Up},{Down}".format(**VK))
        self.assertEqual(status["wheel"], "-120/mk1/key1,240/mk0/key0")
        self.assertEqual(status["mouse"], "10,20")
        self.assertEqual(status["size"], "321x123")
        self.assertEqual(status["flags"], "5")
        self.assertEqual(status["params"], "272 2.12")
        self.assertEqual(status["ini"], wine_path(ini))
        self.assertEqual(status["file"], wine_path(self.files["a.fake"]))
        self.assertEqual(status["percent"], "50")

    def test_default_params_only_with_ini(self):
        rc, lines = self.fake([self.files["a.fake"], "--command", "1", "--clipboard-text"])
        self.assertEqual(rc, 0)
        self.assertEqual(self.status(lines)["params"], "none")
        self.assertEqual(self.status(lines)["size"], "1000x700")

    def test_png_of_the_window(self):
        # (extra arguments, colour of the bottom-right quadrant)
        cases = [([], WHITE), (["--flags", "128"], BLACK), (["--keys", "I"], BLACK),
                 (["--flags", "128", "--keys", "I"], WHITE), (["--command", "2:128"], BLACK)]
        for i, (extra, bottom_right) in enumerate(cases):
            with self.subTest(extra=extra):
                png_path = self.out("window%d.png" % i)
                rc, lines = self.fake([self.files["a.fake"], "--size", "200x100"] + extra + ["--png", png_path])
                self.assertEqual(rc, 0)
                self.assertEqual(fact(lines, "png"), "200x100 " + png_path)
                png = read_png(png_path)
                self.assertEqual((png.width, png.height), (200, 100))
                self.assert_quadrants(png, bottom_right)

    def test_clipboard_bitmap_and_text(self):
        png_path = self.out("clipboard.png")
        rc, lines = self.fake([self.files["a.fake"], "--size", "64x48", "--keys", "Insert",
                               "--clipboard-png", png_path, "--clipboard-text"])
        self.assertEqual(rc, 0)
        self.assertEqual(fact(lines, "clipboard-png"), "64x48 " + png_path)
        self.assertEqual(fact(lines, "clipboard-text"), "none")
        self.assert_quadrants(read_png(png_path), WHITE)
        # A later run that copies nothing finds nothing: the host empties the
        # clipboard before it reads it, so an earlier copy never counts.
        rc, lines = self.fake([self.files["a.fake"], "--clipboard-png", png_path, "--clipboard-text"])
        self.assertEqual(rc, 0)
        self.assertEqual(facts(lines, "clipboard-png"), ["none"])
        self.assertEqual(facts(lines, "clipboard-text"), ["none"])
        # Ctrl+C reaches the plug-in as a chord and copies text.
        rc, lines = self.fake([self.files["a.fake"], "--keys", "Ctrl+C", "--clipboard-text"])
        self.assertIn("Ctrl+67", self.status(lines)["keys"])

    def test_command_results(self):
        rc, lines = self.fake([self.files["a.fake"], "--command", "1", "--command", "3", "--command", "4:50",
                               "--command", "4:150", "--command", "2:0", "--command", "99"])
        self.assertEqual(rc, 0)
        self.assertEqual(facts(lines, "command"),
                         ["1 result 0", "3 result 1", "4 result 0", "4 result 1", "2 result 0", "99 result 1"])

    def test_next_file_in_place_and_afresh(self):
        rc, lines = self.fake([self.files["a.fake"], "--next", self.files["b.fake"],
                               "--command", "1", "--clipboard-text"])
        self.assertEqual(rc, 0)
        self.assertEqual(lines[:2], ["class FakePluginWLX", "next result 0"])
        self.assertEqual(len(facts(lines, "class")), 1)
        self.assertEqual(self.status(lines)["file"], wine_path(self.files["b.fake"]))
        # Result 1: the window is closed and the file loaded afresh, so the
        # new window starts with clean state (no keys).
        rc, lines = self.fake([self.files["a.fake"], "--keys", "Down", "--next", self.files["c.other"],
                               "--command", "1", "--clipboard-text"])
        self.assertEqual(rc, 0)
        self.assertEqual(lines[:3], ["class FakePluginWLX", "next result 1", "class FakePluginWLX"])
        status = self.status(lines)
        self.assertEqual(status["file"], wine_path(self.files["c.other"]))
        self.assertEqual(status["keys"], "")
        # A next file that cannot be loaded leaves no window: a failed load.
        rc, lines = self.fake([self.files["a.fake"], "--next", os.path.join(self.dir, "missing.x")])
        self.assertEqual(rc, 1)
        self.assertEqual(lines, ["class FakePluginWLX", "next result 1", "window null"])

    def test_thumbnail_gets_the_file_start(self):
        # The fake plug-in paints RGB(length & 255, length >> 8, 0x80).
        cases = [("a.fake", "32x16", (len(b"FAKE first"), 0, 0x80, 255)),
                 ("big.fake", "8x8", (8192 & 255, 8192 >> 8, 0x80, 255)),
                 ("c.other", "8x8", None)]
        for name, size, colour in cases:
            with self.subTest(file=name):
                png_path = self.out("thumb-" + name + ".png")
                rc, lines = self.fake([self.files[name], "--thumbnail", size, png_path])
                self.assertEqual(rc, 0)
                if colour is None:
                    self.assertEqual(fact(lines, "thumbnail"), "null")
                    continue
                self.assertEqual(fact(lines, "thumbnail"), size + " " + png_path)
                png = read_png(png_path)
                self.assertEqual("%dx%d" % (png.width, png.height), size)
                self.assertEqual(png.pixel(png.width - 1, png.height - 1), colour)

    def test_repeat_counts_show_leaks(self):
        # (file, handles, GDI objects, user objects) each load leaves behind.
        # Wine answers GetGuiResources with 0, so a menu or cursor is only seen
        # if the host finds it by other means; a cursor may also hold bitmaps.
        for name, handles, gdi, user in [("a.fake", 0, 0, 0), ("leak.fake", 1, 1, 0), ("menuleak.fake", 0, 0, 1),
                                         ("cursorleak.fake", 0, None, 1)]:
            with self.subTest(file=name):
                rc, lines = self.fake([self.files[name], "--repeat", "10"])
                self.assertEqual(rc, 0)
                self.assertEqual(fact(lines, "repeat"), "10")
                self.assertTrue(facts(lines, "resources")[1].startswith("before "))
                before = key_values(facts(lines, "resources")[1].partition(" ")[2])
                after = key_values(facts(lines, "resources")[2].partition(" ")[2])
                for key in ("gdi", "user", "handles"):
                    self.assertGreater(int(before[key]), 0, key)
                grew = {key: int(after[key]) - int(before[key]) for key in ("gdi", "user", "handles")}
                self.assertEqual(grew["handles"], 10 * handles, grew)
                self.assertEqual(grew["user"], 10 * user, grew)
                if gdi is None:
                    self.assertGreaterEqual(grew["gdi"], 0, grew)
                else:
                    self.assertEqual(grew["gdi"], 10 * gdi, grew)

    def test_soak_memory_figures_see_a_leak_of_every_open(self):
        # Each figure against the leaks it must see: a kibibyte of heap moves
        # all three; a page of its own (4 KiB) every figure but the heaps'.
        cases = [("a.fake", ()), ("memleak.fake", ("private", "committed", "heaps")),
                 ("pageleak.fake", ("private", "committed"))]
        for name, seen_by in cases:
            with self.subTest(file=name):
                listed = self.out("soak-%s.txt" % name)
                with open(listed, "w") as f:
                    f.write(wine_path(self.files[name]) + "\n")
                run = run_host_full(self.arch, ["--size", SOAK_WINDOW, "--soak", SOAK_CYCLES, wine_path(listed)],
                                    plugin=plugin_path(self.arch, "fake_plugin"), timeout=SOAK_TIMEOUT)
                self.assertEqual(run.rc, 0, run.stderr)
                samples = [(int(cycle), key_values(rest))
                           for cycle, rest in (s.split(" ", 1) for s in facts(run.lines, "soak-sample"))]
                self.assertEqual(len(samples), 8, run.lines)
                for figure in ("private", "committed", "heaps"):
                    slope = memory_trend.growth_per_cycle([(cycle, int(v[figure])) for cycle, v in samples])
                    if figure in seen_by:
                        self.assertGreater(slope, memory_trend.SLOPE_LIMIT, (figure, samples))
                    else:
                        self.assertLess(abs(slope), memory_trend.SLOPE_LIMIT, (figure, samples))

    def test_timing(self):
        # The slow file takes 250 ms to load and 400 ms to paint (fake_plugin.h):
        # each figure must hold its own span, in milliseconds, and not much more.
        rc, lines = self.fake([self.files["slow.fake"], "--timing"])
        self.assertEqual(rc, 0)
        for what, least in (("load", 250), ("paint", 400)):
            (value,) = [t.split()[1] for t in facts(lines, "timing") if t.startswith(what + " ")]
            self.assertGreaterEqual(float(value), least, what)
            self.assertLess(float(value), least + 1500, what)

    def test_exit_codes(self):
        missing = os.path.join(self.dir, "missing.fake")
        unwritable = os.path.join(self.dir, "no-such-dir", "x.png")
        # (arguments, exit code, facts on stdout or None when not checked,
        # what the message on stderr names for a wrong command line)
        cases = [
            ([missing], 1, ["window null"], None),
            ([missing, "--detect"], 1, ["window null", "detect " + DETECT], None),
            (["--detect"], 0, ["detect " + DETECT], None),
            ([], 2, [], "no FILE given"),
            (["--png", self.out("x.png")], 2, [], "a FILE is needed"),
            ([self.files["a.fake"], "--bogus"], 2, [], "unknown option --bogus"),
            ([self.files["a.fake"], "--keys", "Ctrl+Nothing"], 2, [], "unknown key: Ctrl+Nothing"),
            ([self.files["a.fake"], "--keys", "Up,,Down"], 2, [], "unknown key: "),
            ([self.files["a.fake"], "--size", "0x10"], 2, [], "bad value for --size: 0x10"),
            ([self.files["a.fake"], "--wheel", "lots"], 2, [], "bad value for --wheel: lots"),
            ([self.files["a.fake"], "--png"], 2, [], "--png needs a value"),
            ([self.files["a.fake"], "--png", unwritable], 4, ["class FakePluginWLX"], None),
        ]
        for args, code, expected, says in cases:
            with self.subTest(args=args):
                run = self.fake_full(args)
                self.assertEqual(run.rc, code, run.stderr)
                self.assertEqual(run.lines, expected)
                if says:
                    self.assertIn(says, run.stderr)

    def test_interactive_window_closes_on_forwarded_escape(self):
        # As in the file manager, Escape handed on by the plug-in closes the
        # Lister window, which ends the interactive run.
        rc, lines = self.fake([self.files["a.fake"], "--interactive", "--keys", "Escape"])
        self.assertEqual(rc, 0)
        self.assertEqual(len(lines), 3, lines)
        self.assertEqual((lines[0], lines[2]), ("class FakePluginWLX", "forwarded Escape"))
        # Where the plug-in's client area is on the screen: the fake plug-in
        # fills the Lister window's client area and has no scroll bars.
        self.assertRegex(lines[1], r"^shown client -?\d+,-?\d+ 1000x700 window 1000x700$")

    def test_missing_plugin_fails(self):
        run = self.host_full([self.files["a.fake"]], plugin=os.path.join(self.dir, "nothing.wlx"))
        self.assertEqual(run.rc, 3)
        self.assertEqual(run.lines, [])
        self.assertIn("cannot load", run.stderr)
