"""Shared helpers for the host tests: run glyphwick-host under Wine, read its
facts, decode the PNG files it writes.

Test files (tests/host/test_*.py) use:
    run_host(arch, args, plugin=None) -> (rc, stdout lines)
    run_host_full(arch, args, plugin=None) -> HostRun(rc, lines, stderr)
    facts(lines, word) / fact(lines, word)   the rest of the lines starting with WORD
    results_dir(name)                       build/NAME, per Wine version
    read_png(path) -> Png(width, height, pixel(x, y) -> (r, g, b, a))
    ArchTestCase and for_each_arch(cls)     one test class per Windows architecture
    ReportingTestCase                       one with a fresh results folder and a report in it
    for_each_arch_and_font_mode(cls)        one per architecture and font mode (Wine's own, and
                                            the host's --windows-fonts: Windows' semantics)
    WINE_VERSION, ArchTestCase.wine         the Wine the run uses (8 or 10)
    keep_session(prefix), end_session(prefix)  a prefix's session kept up between runs, and ended
    in_locale(locale)                       runs within it go to a prefix of that locale's own
"""
import contextlib
import functools
import io
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from collections import namedtuple

from PIL import Image

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build")
WINE_RUN = os.path.join(ROOT, "tools", "wine-run")
ARCHES = ("win64", "win32")
PLUGIN_SUFFIX = {"win64": ".wlx64", "win32": ".wlx"}
# A run that takes longer than this has hung.
RUN_TIMEOUT = 120
# The Wine the tests run under: 8 (the machine's, Debian bookworm's) or 10
# (Debian trixie's, in a chroot); run-host-tests --wine sets it, and
# tools/wine-env reads it. Where the two behave differently the tests say so
# with a condition on it.
WINE_VERSION = int(os.environ.get("GW_WINE_VERSION") or "8")
WINE_VERSIONS = (8, 10)


@functools.lru_cache(maxsize=None)
def i386_emulated():
    """Whether 32-bit programs run through tools/i386-exec's emulator (the
    kernel cannot run them, or GW_I386_EMULATE asks for it), where each of
    them costs several times more."""
    return subprocess.run([os.path.join(ROOT, "tools", "i386-exec"), "--native"],
                          stdin=subprocess.DEVNULL).returncode != 0


def results_dir(name):
    """build/NAME, where a test keeps what people look at afterwards; under
    Wine 10, build/NAME-wine10, so that the runs of both versions, which go
    side by side, keep theirs apart."""
    return os.path.join(BUILD, name if WINE_VERSION == 8 else "%s-wine%d" % (name, WINE_VERSION))


def use_wine(version):
    """Makes this process and the programs it starts use Wine VERSION."""
    global WINE_VERSION
    WINE_VERSION = ArchTestCase.wine = version
    os.environ["GW_WINE_VERSION"] = str(version)

HostRun = namedtuple("HostRun", "rc lines stderr")


def host_exe(arch):
    return os.path.join(BUILD, arch, "glyphwick-host.exe")


def plugin_path(arch, name="Glyphwick"):
    """A plug-in DLL of the build of ARCH: Glyphwick (the real one) or fake_plugin."""
    return os.path.join(BUILD, arch, name + PLUGIN_SUFFIX[arch])


def _wine_env_command(arch, script):
    return ["bash", "-c", '. "$0/tools/wine-env" "$1" && ' + script, ROOT, arch]


_arch_state = {}


def arch_unavailable(arch):
    """None when ARCH's programs can run here (natively or through qemu), else
    the reason why not."""
    if arch not in _arch_state:
        check = subprocess.run(_wine_env_command(arch, "gw_arch_runnable"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if check.returncode != 0:
            _arch_state[arch] = ("this machine cannot run %s programs under Wine %d: %s"
                                 % (arch, WINE_VERSION, check.stderr.decode("utf-8", "replace").strip()))
        else:
            _arch_state[arch] = _wrong_wine(arch)
            if not _arch_state[arch]:
                _start_wineserver(arch)
    return _arch_state[arch]


def _wrong_wine(arch):
    """None when ARCH's loader is the Wine the run asks for (WINE_VERSION),
    else what it is instead: a run meant for one version must not pass on
    another."""
    done = subprocess.run(_wine_env_command(arch, 'gw_wine --version'), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)
    said = done.stdout.decode("utf-8", "replace").strip()
    if not said.startswith("wine-%d." % WINE_VERSION):
        return "the %s loader is not Wine %d: %r %s" % (arch, WINE_VERSION, said,
                                                      done.stderr.decode("utf-8", "replace").strip()[-500:])
    return None


def _start_wineserver(arch):
    # A persistent wineserver, primed once: without it every run waits for
    # Wine's background processes, which hold the caller's pipes open.
    subprocess.run([os.path.join(ROOT, "tools", "wine-prefix"), arch], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    subprocess.run(_wine_env_command(arch, '"$GW_WINESERVER" -p30'), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Primed with the 64-bit loader in either width: the background
    # processes are the prefix's, and a 32-bit wineboot would run emulated.
    subprocess.run(_wine_env_command(arch, 'gw_in_system /usr/lib/wine/wine64 wineboot'), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


# How long a session keeper waits at most: longer than any run of the tests,
# which end it sooner (end_session).
KEEPER_SECONDS = 3600
# How long a prefix's wineserver outlives its last program: long enough for
# the keeper that follows its start to connect.
SERVER_LINGER_SECONDS = 30


def keep_session(prefix):
    """Makes the Wine prefix PREFIX (a name, see tools/wine-env) and starts
    a program in it that only waits (glyphwick-host --keep-session): while
    it runs, Wine keeps the prefix's session processes up, which it would
    otherwise end after every run of the host and start again with the next,
    a second a run. Without a 64-bit host there is no keeper, and runs are
    slower."""
    env = dict(os.environ, GW_WINE_PREFIX=prefix)
    subprocess.run([os.path.join(ROOT, "tools", "wine-prefix"), "win64"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    if not os.path.exists(host_exe("win64")):
        return
    # The prefix's wineserver is started alone first, and returns once it
    # listens. Two Wine programs that both find no server start one each;
    # the one whose server loses the race ends at once ("wine: chdir to
    # .../server-...: No such file or directory"). Were that the waiting
    # keeper below, a test's run would start the session itself, and the
    # session's processes would hold that run's output open until it timed
    # out.
    subprocess.run(_wine_env_command("win64", '"$GW_WINESERVER" -p%d' % SERVER_LINGER_SECONDS), env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    # One keeper a prefix: flock holds the lock while its keeper runs.
    keeper = ('exec flock -n -o "$WINEPREFIX.keeper" "$GW_ROOT/tools/i386-exec" "${GW_SYSTEM[@]}" '
              '/usr/lib/wine/wine64 "$2" --keep-session "$3"')
    subprocess.Popen(["bash", "-c", '. "$0/tools/wine-env" "$1" && ' + keeper, ROOT, "win64", host_exe("win64"),
                      str(KEEPER_SECONDS)], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, start_new_session=True)
    # A second keeper of a second waits for the session and the desktop the
    # first is starting (or starts them itself), all with no pipe of ours:
    # a test's run that started them would have its output held open.
    # Made again when it fails: only one that ran has seen the session up.
    # Its errors go to a file, never a pipe, which the session would hold.
    for attempt in range(3):
        with tempfile.TemporaryFile() as errors:
            waited = subprocess.run(["bash", "-c", '. "$0/tools/wine-env" "$1" && gw_in_system /usr/lib/wine/wine64 '
                                     '"$2" --keep-session 1', ROOT, "win64", host_exe("win64")], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors, timeout=300)
            if waited.returncode == 0:
                return
            errors.seek(0)
            said = errors.read().decode("utf-8", "replace")
        sys.stderr.write("session keeper of %s again after exit code %d; its errors: %s\n"
                         % (prefix, waited.returncode, said[-500:]))
    raise AssertionError("no program starts in Wine prefix %s" % prefix)


def end_session(prefix):
    """Ends the wineserver of PREFIX and with it every program there, its
    keeper among them."""
    env = dict(os.environ, GW_WINE_PREFIX=prefix)
    subprocess.run(_wine_env_command("win64", '"$GW_WINESERVER" -k'), env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


# The locales the tests run Wine under besides C; tools/install-deps.sh
# makes glibc's, without which Wine falls back to English.
OTHER_LOCALES = ("ja_JP.UTF-8", "zh_CN.UTF-8")


@contextlib.contextmanager
def in_locale(locale):
    """Within it, Wine runs under LOCALE (a glibc locale name; "C" changes
    nothing) in a prefix of that locale's own beside the current one, its
    session kept up meanwhile and ended afterwards: Wine takes its language
    from the environment when a program starts, and keeps what it learnt of
    the fonts under one language in the prefix's registry."""
    if locale == "C":
        yield
        return
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if locale.lower().replace("utf-8", "utf8") not in installed:
        raise AssertionError("glibc has no locale %s (tools/install-deps.sh makes it)" % locale)
    keys = ("GW_WINE_PREFIX", "LANG", "LC_ALL")
    old = {key: os.environ.get(key) for key in keys}
    prefix = "%s-%s" % (old["GW_WINE_PREFIX"] or "prefix", locale.split(".")[0])
    os.environ.update(GW_WINE_PREFIX=prefix, LANG=locale, LC_ALL=locale)
    try:
        keep_session(prefix)
        yield
    finally:
        end_session(prefix)
        for key, value in old.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value


def _run_ended_on_timeout(command, timeout):
    """subprocess.run with the output captured; past TIMEOUT every process
    of the run is ended before TimeoutExpired is raised: a frozen Wine
    program would otherwise outlive the wine-run that started it."""
    with subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          start_new_session=True) as run:
        try:
            stdout, stderr = run.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
            raise
    return subprocess.CompletedProcess(command, run.returncode, stdout, stderr)


def run_host_full(arch, args, plugin=None, timeout=RUN_TIMEOUT):
    """Runs the host of ARCH with ARGS; PLUGIN (a path) is passed as --plugin."""
    command = [WINE_RUN, arch, host_exe(arch)]
    if plugin:
        command += ["--plugin", plugin]
    command += [str(a) for a in args]
    for attempt in range(2):
        done = _run_ended_on_timeout(command, timeout)
        stderr = done.stderr.decode("utf-8", "replace")
        # A wineserver shared with other programs can die under us, and on a
        # busy machine Wine has once failed to start a host, which then
        # printed nothing and gave the exit code of a DLL that did not load.
        # That is the environment failing, not the host or the plug-in (a
        # DLL that does not load fails again), so the run is made again and
        # says why.
        # A host that started prints a fact for whatever it did but a usage
        # error (exit code 2), so a run that failed without a word (once:
        # exit code 1, under load) is Wine failing to start it; a plug-in that
        # really fails does again.
        failed_to_start = (done.returncode not in (0, 2) and not done.stdout
                           and (plugin is None or os.path.exists(plugin)))
        if "wineserver crashed" not in stderr and not failed_to_start:
            break
        sys.stderr.write("host run again after exit code %d; its errors: %s\n" % (done.returncode, stderr[-1000:]))
    lines = [line.rstrip("\r") for line in done.stdout.decode("utf-8").split("\n")]
    if lines and lines[-1] == "":
        lines.pop()
    return HostRun(done.returncode, lines, stderr)


def run_host(arch, args, plugin=None):
    run = run_host_full(arch, args, plugin)
    return run.rc, run.lines


def facts(lines, word):
    """The rest of every line whose first word is WORD, in order."""
    out = []
    for line in lines:
        head, _, rest = line.partition(" ")
        if head == word:
            out.append(rest)
    return out


def fact(lines, word):
    """The rest of the one line starting with WORD; fails on none or several."""
    found = facts(lines, word)
    if len(found) != 1:
        raise AssertionError("expected one '%s' line, got %d in %r" % (word, len(found), lines))
    return found[0]


def key_values(text):
    """'a=1 b=2' -> {'a': '1', 'b': '2'}"""
    return dict(item.split("=", 1) for item in text.split())


# PNG pictures for tests: 8-bit greyscale, RGB, grey+alpha and RGBA, not
# interlaced, every chunk's CRC checked here; Pillow (Debian's python3-pil)
# undoes the row filters, which a byte loop in Python took half a second a
# page for.
Png = namedtuple("Png", "width height rows channels")


def _png_pixel(png, x, y):
    c = png.channels
    p = png.rows[y][x * c:(x + 1) * c]
    if c == 1:
        return (p[0], p[0], p[0], 255)
    if c == 2:
        return (p[0], p[0], p[0], p[1])
    if c == 3:
        return (p[0], p[1], p[2], 255)
    return tuple(p)


Png.pixel = _png_pixel

PNG_MODES = {0: ("L", 1), 2: ("RGB", 3), 4: ("LA", 2), 6: ("RGBA", 4)}


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, header, ended = 8, None, False
    while pos + 12 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise ValueError("%s: damaged %r chunk" % (path, kind))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if not header or not ended:
        raise ValueError("%s: no IHDR or IEND" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in PNG_MODES or interlace != 0:
        raise ValueError("%s: unsupported PNG (depth %d, colour %d, interlace %d)" % (path, depth, colour, interlace))
    mode, channels = PNG_MODES[colour]
    with Image.open(io.BytesIO(data)) as image:
        image.load()
        if image.mode != mode or image.size != (width, height):
            raise ValueError("%s: decoded as %s %r, expected %s %dx%d" % (path, image.mode, image.size, mode, width, height))
        raw = image.tobytes()
    stride = width * channels
    return Png(width, height, [raw[y * stride:(y + 1) * stride] for y in range(height)], channels)


def required(*switches):
    """True when one of the environment switches (or CI) is set: then a test
    that lacks what it needs fails instead of skipping. ./glyphwick test sets
    GW_REQUIRE_INPUTS, GW_REQUIRE_DESKTOP and GW_REQUIRE_PACKAGE."""
    return any(os.environ.get(name, "") not in ("", "0") for name in switches + ("CI",))


def missing_input(test, reason):
    """Ends TEST: skipped, or failed where GW_REQUIRE_INPUTS (or CI) says the
    run has every input."""
    if required("GW_REQUIRE_INPUTS"):
        test.fail(reason)
    test.skipTest(reason)


class ArchTestCase(unittest.TestCase):
    """A test class run once per architecture (see for_each_arch); self.arch
    names it, self.wine the Wine version it runs under. Fails, with the
    reason, where the architecture cannot run: a width left untested must not
    pass."""
    arch = None
    # True: the host runs with --windows-fonts (for_each_arch_and_font_mode).
    windows_fonts = False
    wine = WINE_VERSION

    def setUp(self):
        if self.arch is None:
            self.skipTest("abstract: made per architecture by for_each_arch")
        reason = arch_unavailable(self.arch)
        if reason:
            self.fail(reason)
        if not os.path.exists(host_exe(self.arch)):
            self.fail("%s is not built (run ./glyphwick build)" % host_exe(self.arch))

    def mode_args(self, args):
        return (["--windows-fonts"] if self.windows_fonts else []) + list(args)

    def host(self, args, plugin=None):
        return run_host(self.arch, self.mode_args(args), plugin)

    def host_full(self, args, plugin=None):
        return run_host_full(self.arch, self.mode_args(args), plugin)


class ReportingTestCase(ArchTestCase):
    """An ArchTestCase with a folder of its own, emptied before each test:
    results_dir(RESULTS)/<arch>, as self.out, where report() keeps the
    figures it prints in report.txt."""
    RESULTS = None

    def setUp(self):
        super().setUp()
        self.out = os.path.join(results_dir(self.RESULTS), self.arch)
        if os.path.isdir(self.out):
            shutil.rmtree(self.out)
        os.makedirs(self.out)

    def report(self, line):
        with open(os.path.join(self.out, "report.txt"), "a") as f:
            f.write(line + "\n")
        sys.stdout.write("[%s] %s\n" % (self.arch, line))


# The native build's retro dump tool: what the modules make of a file,
# without Wine, to compare the plug-in's pixels and texts with.
DUMP = os.path.join(BUILD, "native", "glyphwick-dump")


class PluginTestCase(ArchTestCase):
    """An ArchTestCase that needs the plug-in built, with a temporary folder
    for its files (out(NAME))."""

    def setUp(self):
        super().setUp()
        if not os.path.exists(plugin_path(self.arch)):
            self.fail("%s is not built" % plugin_path(self.arch))
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def out(self, name):
        return os.path.join(self.tmp.name, name)


class CharsetTestCase(PluginTestCase):
    """A PluginTestCase that needs the dump tool built too."""

    def setUp(self):
        super().setUp()
        if not os.path.exists(DUMP):
            self.fail("%s is not built" % DUMP)



def write_list(path, files):
    """A list for --sweep and --soak at PATH; Wine sees the Unix root as
    drive Z:. Returns the list's path as the host takes it."""
    with open(path, "w", encoding="utf-8") as f:
        for name in files:
            f.write("Z:" + name + "\n")
    return "Z:" + path


def sweep_with_flat_counts(test, arch, files, listed, args=()):
    """Sends FILES through every export in one host process (--sweep, the
    list written to LISTED, host ARGS first) and asserts that it ran to the
    end with the GDI, user, handle and temporary-file counts where they
    started. Returns (names, results): the files as the host named them and
    their sweep-result values."""
    run = run_host_full(arch, list(args) + ["--sweep", write_list(listed, files)])
    names = facts(run.lines, "sweep-file")
    where = names[-1] if names else "the warm-up round"
    test.assertEqual(run.rc, 0, "host failed (rc %d) at %s\n%s" % (run.rc, where, run.stderr[-2000:]))
    results = [key_values(line) for line in facts(run.lines, "sweep-result")]
    test.assertEqual(len(results), len(files))
    before = key_values(facts(run.lines, "sweep-before")[0])
    after = key_values(facts(run.lines, "sweep-after")[0])
    for key in ("gdi", "user", "handles", "temp"):
        test.assertEqual(before[key], after[key], key)
    return names, results


def for_each_arch(cls):
    """Class decorator: adds CLS_win64 and CLS_win32 to CLS's module; CLS
    itself (arch None) is left out by the runner."""
    import sys
    module = sys.modules[cls.__module__]
    for arch in ARCHES:
        name = "%s_%s" % (cls.__name__, arch)
        setattr(module, name, type(name, (cls,), {"arch": arch, "__module__": cls.__module__}))
    return cls


def for_each_arch_and_font_mode(cls):
    """Class decorator: as for_each_arch, and CLS_win64_windows_fonts and
    CLS_win32_windows_fonts, whose host runs with --windows-fonts. Under
    Wine 10 only Wine's own mode: the Windows mode stands in for Windows'
    registration and enumeration, which the runs under Wine 8 already show,
    and the Wine 10 lane is there for what that Wine itself draws and does."""
    import sys
    module = sys.modules[cls.__module__]
    modes = (("", False), ("_windows_fonts", True)) if WINE_VERSION == 8 else (("", False),)
    for arch in ARCHES:
        for suffix, windows in modes:
            name = "%s_%s%s" % (cls.__name__, arch, suffix)
            setattr(module, name, type(name, (cls,), {"arch": arch, "windows_fonts": windows,
                                                      "__module__": cls.__module__}))
    return cls
