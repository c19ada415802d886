"""A real desktop for the plug-in: a virtual X server (Xvfb), Wine's X11
display driver in a prefix of its own, the host running with --interactive,
input from outside through xdotool and screenshots of the X server's pixels
(xwd). Used by tests/desktop/test_*.py:

    desktop = Desktop.shared()            one X server for the run (None: why not in desktop.unavailable)
    lister = desktop.open(arch, FILE)     the host showing FILE; lister.client = (x, y, w, h) on the screen
    lister.key("Down"), lister.click(x, y, button=1), lister.move(x, y), lister.wheel(notches)
    lister.shot(name) -> Image            the plug-in's client area as the screen shows it, once it is still
    lister.wait_fact(line), lister.close()
"""
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
import hostlib  # noqa: E402

ROOT = hostlib.ROOT
BUILD = hostlib.BUILD
SHOTS = os.path.join(BUILD, "desktop")
# Wine's X11 driver, not the null one: a prefix apart from the tests' own.
DESKTOP_PREFIX = os.path.join(BUILD, "wine", "desktop")
SCREEN = (1280, 800)
TOOLS = ("Xvfb", "xdotool", "xwd", "xwininfo")
# How long the screen must stay unchanged to count as settled, and how long
# to wait for that at most.
SETTLE_SECONDS = 0.3
SETTLE_LIMIT = 10.0


class Image:
    """RGB pixels, rows of bytes."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return (row[3 * x], row[3 * x + 1], row[3 * x + 2])

    def crop(self, x, y, width, height):
        return Image(width, height, [row[3 * x:3 * (x + width)] for row in self.rows[y:y + height]])

    def __eq__(self, other):
        if not isinstance(other, Image):
            return NotImplemented
        return (self.width, self.height, self.rows) == (other.width, other.height, other.rows)

    def column(self, x, top, bottom):
        return [self.pixel(x, y) for y in range(top, bottom)]

    def difference_box(self, other):
        """(left, top, right, bottom) of the pixels that differ, None if none."""
        box = None
        for y in range(min(self.height, other.height)):
            a, b = self.rows[y], other.rows[y]
            if a == b:
                continue
            xs = [i // 3 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3]]
            left, right = min(xs), max(xs) + 1
            if box is None:
                box = [left, y, right, y + 1]
            else:
                box = [min(box[0], left), box[1], max(box[2], right), y + 1]
        return tuple(box) if box else None

    def save(self, path):
        raw = b"".join(b"\0" + row for row in self.rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def _mask_shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def read_xwd(data):
    """An XWD dump (ZPixmap, TrueColor) as an Image. The pixel size comes
    from the header: Xvfb dumps its root window with 24-bit pixels (three
    bytes each) but a window with 32-bit ones, both at 32 bits per row unit."""
    if len(data) < 100:
        raise ValueError("XWD dump too short")
    header = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = header[0:3]
    width, height = header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks = header[14:17]
    colours = header[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unsupported XWD dump (version %d, format %d, %d bits)" % (version, pixmap_format,
                                                                                   bits_per_pixel))
    size = bits_per_pixel // 8
    offset = header_size + 12 * colours
    if len(data) < offset + height * bytes_per_line or bytes_per_line < width * size:
        raise ValueError("XWD dump truncated")
    endian = "little" if byte_order == 0 else "big"
    shifts = [_mask_shift(m) for m in masks]
    # The usual layout (blue in the lowest byte, least significant first)
    # is converted by slicing; anything else pixel by pixel.
    plain = endian == "little" and masks == (0xFF0000, 0xFF00, 0xFF)
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * size]
        rgb = bytearray(3 * width)
        if plain:
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::size], line[1::size], line[0::size]
        else:
            for x in range(width):
                value = int.from_bytes(line[x * size:(x + 1) * size], endian)
                for c in range(3):
                    rgb[3 * x + c] = (value & masks[c]) >> shifts[c]
        rows.append(bytes(rgb))
    return Image(width, height, rows)


def missing_tools():
    return [tool for tool in TOOLS if not shutil.which(tool)]


def desktop_required():
    """Where the run is meant to have a desktop (GW_REQUIRE_DESKTOP, which
    ./glyphwick test sets, or CI), a missing tool fails the tests."""
    return hostlib.required("GW_REQUIRE_DESKTOP")


class Desktop:
    """One Xvfb for the whole run and a Wine prefix that uses the X11 driver
    (build/wine/desktop)."""
    _shared = None
    unavailable = None

    @classmethod
    def shared(cls):
        if cls._shared is None and cls.unavailable is None:
            missing = missing_tools()
            if missing:
                cls.unavailable = "no virtual X server here (missing %s; ./glyphwick test installs them)" % ", ".join(
                    missing)
            else:
                cls._shared = Desktop()
        return cls._shared

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                        "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"],
                                       pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                byte = pipe.read(1)
                if not byte:
                    break
                number += byte
        if not number.strip().isdigit():
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.strip().decode()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.started = False
        os.makedirs(SHOTS, exist_ok=True)

    def run(self, command, **kwargs):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=60, **kwargs)

    def wine_command(self, arch, script, *args):
        """bash running SCRIPT with the loader of ARCH set up for the desktop
        prefix (gw_wine, $GW_WINESERVER); ARGS are $1..."""
        return ["bash", "-c", '. "$0/tools/wine-env" "$1" && export WINEPREFIX="$2" && shift 2 && ' + script,
                ROOT, arch, DESKTOP_PREFIX] + list(args)

    def prefix(self, arch):
        """Makes the prefix (tools/wine-prefix --display: both widths share
        it) once and starts its wineserver for this run."""
        if not self.started:
            made = subprocess.run([os.path.join(ROOT, "tools", "wine-prefix"), "win64", "--display"],
                                  env=dict(self.env, GW_WINE_PREFIX=os.path.basename(DESKTOP_PREFIX)),
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=900)
            if made.returncode != 0:
                raise RuntimeError("cannot make the desktop prefix: %s" % made.stderr.decode("utf-8", "replace"))
            # A server of its own, kept for the run and started under this
            # display; primed so that each host starts quickly.
            subprocess.run(self.wine_command("win64", '"$GW_WINESERVER" -k; "$GW_WINESERVER" -p30 >/dev/null 2>&1; '
                                                      'gw_in_system /usr/lib/wine/wine64 wineboot >/dev/null 2>&1'),
                           env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
            self.started = True
        return DESKTOP_PREFIX

    def stop(self):
        if self.started:
            subprocess.run(self.wine_command("win64", '"$GW_WINESERVER" -k'), env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            self.started = False
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()

    def screen(self):
        dump = self.run(["xwd", "-root", "-silent"])
        if dump.returncode != 0:
            raise RuntimeError("xwd failed: " + dump.stderr.decode(errors="replace"))
        return read_xwd(dump.stdout)

    def window(self, window_id):
        """A top-level X window's own pixels. Popup menus need this: Wine
        gives them a visual of their own, and a dump of the root window
        shows them black."""
        dump = self.run(["xwd", "-id", window_id, "-silent"])
        if dump.returncode != 0:
            raise RuntimeError("xwd -id %s failed: %s" % (window_id, dump.stderr.decode(errors="replace")))
        return read_xwd(dump.stdout)

    def viewable(self, window_id):
        info = self.run(["xwininfo", "-id", window_id])
        return info.returncode == 0 and b"IsViewable" in info.stdout

    def xdotool(self, *args):
        done = self.run(["xdotool"] + [str(a) for a in args])
        if done.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)), done.stderr.decode(errors="replace")))
        return done.stdout.decode()

    def top_level_names(self):
        """Names and geometry of the mapped top-level windows, from xwininfo."""
        text = self.run(["xwininfo", "-root", "-children"]).stdout.decode(errors="replace")
        return [line.strip() for line in text.splitlines() if line.strip().startswith("0x")]

    def open(self, arch, path, *options, size=(1000, 700)):
        return Lister(self, arch, path, options, size)


class Lister:
    """The host showing a file on the desktop; coordinates are relative to
    the plug-in window's client area."""

    def __init__(self, desktop, arch, path, options, size):
        self.desktop, self.arch, self.name = desktop, arch, os.path.basename(path)
        desktop.prefix(arch)
        self.output = os.path.join(SHOTS, "host-%s.out" % arch)
        args = [hostlib.host_exe(arch), "Z:" + os.path.abspath(path), "--interactive",
                "--size", "%dx%d" % size] + list(options)
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen(desktop.wine_command(arch, 'gw_wine "$@"', *args),
                                            env=desktop.env, stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.DEVNULL, start_new_session=True)
        shown = self.wait_fact("shown", prefix=True)
        # shown client X,Y WxH window WxH
        words = shown.split()
        x, y = (int(v) for v in words[2].split(","))
        w, h = (int(v) for v in words[3].split("x"))
        self.window_size = tuple(int(v) for v in words[5].split("x"))
        self.client = (x, y, w, h)
        self.shot_number = 0
        self.last = self.settle()

    # --- facts -----------------------------------------------------------
    def lines(self):
        with open(self.output, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\r\n") for line in f]

    def wait_fact(self, line, prefix=False, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for got in self.lines():
                if got == line or (prefix and got.startswith(line + " ")):
                    return got
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("the host did not print %r; it printed %r" % (line, self.lines()))

    def plugin_class(self):
        return hostlib.fact(self.lines(), "class")

    # --- pixels ----------------------------------------------------------
    def grab(self):
        """The plug-in window as the screen shows it: the client area and,
        right of it, the vertical scroll bar."""
        x, y, _, _ = self.client
        return self.desktop.screen().crop(x, y, self.window_size[0], self.window_size[1])

    def page(self, image):
        """The client area of a grabbed image."""
        return image.crop(0, 0, self.client[2], self.client[3])

    def vertical_bar(self, image):
        return image.crop(self.client[2], 0, self.window_size[0] - self.client[2], self.client[3])

    def settle(self):
        """The client area once two grabs SETTLE_SECONDS apart agree."""
        deadline = time.monotonic() + SETTLE_LIMIT
        previous = self.grab()
        while True:
            time.sleep(SETTLE_SECONDS)
            current = self.grab()
            if current == previous or time.monotonic() > deadline:
                return current
            previous = current

    def shot(self, name):
        """The settled plug-in window (see grab), also written to build/desktop/ for people to look at."""
        image = self.settle()
        self.shot_number += 1
        image.save(os.path.join(SHOTS, "%s-%02d-%s.png" % (self.arch, self.shot_number, name)))
        self.last = image
        return image

    def screen_shot(self, name):
        """The whole screen (menus lie outside the client area)."""
        self.settle()
        image = self.desktop.screen()
        self.shot_number += 1
        image.save(os.path.join(SHOTS, "%s-%02d-%s.png" % (self.arch, self.shot_number, name)))
        return image

    # --- input -----------------------------------------------------------
    def key(self, *keys):
        """xdotool key names, modifiers joined with '+': 'Down', 'ctrl+i'."""
        self.desktop.xdotool("key", "--delay", "30", *keys)

    def screen_point(self, x, y):
        return self.client[0] + x, self.client[1] + y

    def move(self, x, y):
        self.desktop.xdotool("mousemove", *self.screen_point(x, y))

    def click(self, x, y, button=1):
        self.desktop.xdotool("mousemove", *self.screen_point(x, y), "click", button)

    def drag(self, start, end):
        self.desktop.xdotool("mousemove", *self.screen_point(*start), "mousedown", 1)
        self.desktop.xdotool("mousemove", *self.screen_point(*end))
        time.sleep(0.2)
        self.desktop.xdotool("mouseup", 1)

    def wheel(self, notches):
        """Positive: away from the user (up), negative: towards (down)."""
        button = 4 if notches > 0 else 5
        self.desktop.xdotool("click", "--repeat", abs(notches), "--delay", "50", button)

    # --- end -------------------------------------------------------------
    def close(self):
        """Escape, which the plug-in forwards and the host takes as close.
        Returns the exit code, or None when it had to be killed."""
        if self.process.poll() is None:
            try:
                self.key("Escape")
                return self.process.wait(15)
            except (subprocess.TimeoutExpired, RuntimeError):
                pass
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()
            return None
        return self.process.returncode
