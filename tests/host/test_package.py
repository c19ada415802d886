"""The release ZIP as a user gets it (build/dist/Glyphwick-VERSION.zip, made
by ./glyphwick package): the install file's keys, both DLLs with the ten
exports and a version resource of the project version, file names that
match what the install file says, and an installation by the install file's
rules into the plug-in folder on drive C: of the tests' Wine prefix (where
nothing else is installed), from which the host loads
the plug-in. Without the ZIP the tests are skipped, unless
GW_REQUIRE_PACKAGE is set (./glyphwick test sets it)."""
import configparser
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from hostlib import BUILD, ROOT, ArchTestCase, fact, for_each_arch, host_exe, read_png
from test_plugin_binary import EXPORTS, OBJDUMP, foreign_imports, pe_tables

sys.path.insert(0, os.path.join(ROOT, "tools"))
import pe_hardening  # noqa: E402

PAGE_FONT = os.path.join(BUILD, "test-fonts", "fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
WINDRES = {"win64": "x86_64-w64-mingw32-windres", "win32": "i686-w64-mingw32-windres"}
PE_FORMAT = {"win64": "pei-x86-64", "win32": "pei-i386"}
# Where the file manager keeps Lister plug-ins, below its own folder.
PLUGIN_FOLDER = ("totalcmd", "plugins", "wlx")


NOTICE = "THIRD-PARTY-NOTICES.txt"
DEPS = os.path.join(BUILD, "deps")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(Glyphwick VERSION (\d+\.\d+\.\d+)", f.read()).group(1)


def package_path():
    return os.path.join(BUILD, "dist", "Glyphwick-%s.zip" % project_version())


def need_package(test):
    if not os.path.exists(package_path()):
        if os.environ.get("GW_REQUIRE_PACKAGE"):
            test.fail("%s is missing" % package_path())
        test.skipTest("no release package built (./glyphwick package)")


def read_inf(text):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # key names as written
    parser.read_string(text)
    return parser


def version_resource(arch, path):
    """The version resource as windres decompiles it: the fixed numbers and
    the string values."""
    text = subprocess.run([WINDRES[arch], "-i", path, "-O", "rc"], capture_output=True, text=True,
                          check=True).stdout
    fixed = {}
    for key in ("FILEVERSION", "PRODUCTVERSION"):
        match = re.search(r"^\s*%s\s+([\d, ]+)$" % key, text, re.M)
        fixed[key] = tuple(int(n) for n in match.group(1).split(",")) if match else None
    strings = dict(re.findall(r'^\s*VALUE "(\w+)", "([^"]*)"', text, re.M))
    return fixed, strings


def pe_format(arch, path):
    text = subprocess.run([OBJDUMP[arch], "-f", path], capture_output=True, text=True, check=True).stdout
    return re.search(r"file format (\S+)", text).group(1)


class Unpacked:
    """The package unpacked once into a temporary folder."""
    folder = None

    @classmethod
    def get(cls):
        if cls.folder is None:
            cls.folder = tempfile.mkdtemp(prefix="glyphwick-package-")
            with zipfile.ZipFile(package_path()) as archive:
                cls.names = archive.namelist()
                archive.extractall(cls.folder)
        return cls


def tearDownModule():
    InstallPrefix.stop()
    if Unpacked.folder:
        shutil.rmtree(Unpacked.folder, ignore_errors=True)


class PackageContents(unittest.TestCase):
    def setUp(self):
        need_package(self)
        self.package = Unpacked.get()

    def inf(self):
        with open(os.path.join(self.package.folder, "pluginst.inf"), "rb") as f:
            raw = f.read()
        raw.decode("ascii")  # the file manager reads it in the ANSI code page
        return read_inf(raw.decode("ascii"))

    def test_install_file_keys(self):
        inf = self.inf()
        self.assertEqual(inf.sections(), ["plugininstall"])
        keys = dict(inf["plugininstall"])
        self.assertEqual(set(keys), {"description", "type", "file", "defaultdir", "version"})
        self.assertEqual(keys["type"], "wlx")
        self.assertEqual(keys["file"], "Glyphwick.wlx")
        self.assertEqual(keys["defaultdir"], "Glyphwick")
        self.assertEqual(keys["version"], project_version())
        self.assertTrue(keys["description"].startswith("Glyphwick"))
        self.assertNotIn("\n", keys["description"])

    def test_files_match_the_install_file(self):
        file = self.inf()["plugininstall"]["file"]
        # The 32-bit host loads FILE, the 64-bit one FILE with 64 appended;
        # everything sits at the archive's top level.
        self.assertEqual(self.package.names, [file + "64", file, "pluginst.inf", "readme.txt", NOTICE])

    def test_both_plugins_export_the_interface_and_carry_the_version(self):
        version = project_version()
        numbers = tuple(int(n) for n in version.split(".")) + (0,)
        for arch, name in (("win64", "Glyphwick.wlx64"), ("win32", "Glyphwick.wlx")):
            with self.subTest(name):
                path = os.path.join(self.package.folder, name)
                self.assertEqual(pe_format(arch, path), PE_FORMAT[arch], "%s is a %s DLL" % (name, arch))
                exports, imports = pe_tables(arch, path)
                self.assertEqual(sorted(exports), sorted(EXPORTS))
                self.assertEqual(foreign_imports(imports), [])
                fixed, strings = version_resource(arch, path)
                self.assertEqual(fixed, {"FILEVERSION": numbers, "PRODUCTVERSION": numbers})
                self.assertEqual(strings["FileVersion"], version)
                self.assertEqual(strings["ProductVersion"], version)
                self.assertEqual(strings["ProductName"], "Glyphwick")
                self.assertEqual(strings["OriginalFilename"], name)
                self.assertIn("Lister plug-in", strings["FileDescription"])
                self.assertRegex(strings["LegalCopyright"], r"^Copyright \(C\) \d{4} ")

    def test_user_text_names_the_version_and_the_install(self):
        with open(os.path.join(self.package.folder, "readme.txt"), "rb") as f:
            text = f.read().decode("utf-8")
        self.assertIn("\r\n", text)
        self.assertTrue(text.startswith("Glyphwick " + project_version()))
        self.assertIn("Installing", text)


def release_build(arch):
    """The build folder ./glyphwick package took ARCH's DLL from."""
    usual = os.path.join(BUILD, arch)
    with open(os.path.join(usual, "CMakeCache.txt"), encoding="utf-8") as f:
        release = "CMAKE_BUILD_TYPE:STRING=Release" in f.read().splitlines()
    return usual if release else os.path.join(BUILD, "release-" + arch)


def used_package(arch, library):
    """The Debian package, with its version, of the LIBRARY that ARCH's
    release build's compiler links."""
    records = glob.glob(os.path.join(release_build(arch), "CMakeFiles", "*", "CMakeCXXCompiler.cmake"))
    with open(sorted(records)[0], encoding="utf-8") as f:
        compiler = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', f.read(), re.M).group(1)
    path = subprocess.run([compiler, "-print-file-name=" + library], capture_output=True, text=True,
                          check=True).stdout.strip()
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True,
                           check=True).stdout.split(":")[0]
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", owner], capture_output=True, text=True,
                             check=True).stdout
    return owner, version


class ThirdPartyNotice(unittest.TestCase):
    """The notice names the versions this build used, read from the build:
    the prepared Brotli and woff2 sources and the packages of the libraries
    the compilers link, and carries each licence text."""

    def setUp(self):
        need_package(self)
        with open(os.path.join(Unpacked.get().folder, NOTICE), "rb") as f:
            raw = f.read()
        self.assertIn(b"\r\n", raw)
        self.text = raw.decode("utf-8").replace("\r\n", "\n")

    def test_names_the_brotli_and_woff2_versions_and_the_patches(self):
        with open(os.path.join(DEPS, "src", "brotli", "c", "common", "version.h"), encoding="utf-8") as f:
            parts = dict(re.findall(r"#define BROTLI_VERSION_(MAJOR|MINOR|PATCH) (\d+)", f.read()))
        brotli = "%s.%s.%s" % (parts["MAJOR"], parts["MINOR"], parts["PATCH"])
        with open(os.path.join(DEPS, "src", "woff2", "debian", "changelog"), encoding="utf-8") as f:
            woff2 = re.match(r"woff2 \(([^)]+)\)", f.readline()).group(1)
        self.assertRegex(self.text, r"\nbrotli %s .*brotli-block-switch\.patch\n" % re.escape(brotli))
        self.assertRegex(self.text, r"\nwoff2 %s .*woff2-triplet-overflow\.patch\n" % re.escape(woff2))
        for name in ("Brotli", "woff2"):
            section = self.text.split("\n%s (decoder)\n" % name, 1)[1].split("\n" + "-" * 72 + "\n", 1)[0]
            self.assertIn("Permission is hereby granted, free of charge", section, "%s's MIT licence" % name)

    def test_names_the_runtime_packages_of_each_width(self):
        for arch, dll in (("win64", "Glyphwick.wlx64"), ("win32", "Glyphwick.wlx")):
            for library in ("libz.a", "libmingwex.a", "libwinpthread.a", "libgcc.a", "libstdc++.a"):
                with self.subTest(arch=arch, library=library):
                    owner, version = used_package(arch, library)
                    self.assertIn("%s: Debian package %s %s\n" % (dll, owner, version), self.text)

    def test_carries_the_licence_texts(self):
        for phrase in ("This software is provided 'as-is'",                   # zlib
                       "Files: mingw-w64-libraries/winpthreads/*",             # winpthreads
                       "GCC RUNTIME LIBRARY EXCEPTION",
                       "Copyright (c) 2009, 2010, 2013-2016 by the Brotli Authors.",
                       "Copyright (c) 2013-2017 by the WOFF2 Authors."):
            self.assertIn(phrase, self.text)


class PackagedDllHardening(unittest.TestCase):
    """Both DLLs in the ZIP carry ASLR (high-entropy in 64-bit), DEP, stack
    protection in their functions and fortified C library calls, and still
    import nothing but system DLLs (libssp is linked in)."""

    def setUp(self):
        need_package(self)
        self.package = Unpacked.get()

    def test_both_dlls_are_hardened(self):
        for arch, name in (("win64", "Glyphwick.wlx64"), ("win32", "Glyphwick.wlx")):
            with self.subTest(name):
                path = os.path.join(self.package.folder, name)
                found = pe_hardening.figures(path)
                self.assertEqual(found.arch, arch)
                self.assertEqual(found.problems(), [], found.summary())
                # Protection throughout our code, Brotli and woff2 (about
                # 150 checks in each width), not in a stray object or two.
                self.assertGreater(found.stack_checks, 100, found.summary())
                self.assertGreater(sum(found.fortified.values()), 0, found.summary())
                self.assertEqual(foreign_imports(pe_tables(arch, path)[1]), [])


# A function with a local array that memcpy fills: what the stack protector
# and the fortified memcpy guard.
SMALL_DLL = """
#include <string.h>
__declspec(dllexport) int copy_and_sum(const char *in, unsigned n) {
    char buffer[64];
    memcpy(buffer, in, n);
    return buffer[0] + buffer[n - 1];
}
"""
HARDENED = ["-O2", "-fstack-protector-strong", "-D_FORTIFY_SOURCE=2"]
COMPILER = {"win64": "x86_64-w64-mingw32-gcc-posix", "win32": "i686-w64-mingw32-gcc-posix"}


class HardeningCheck(unittest.TestCase):
    """The check that ./glyphwick package runs (tools/pe_hardening.py) on
    small DLLs that the toolchain builds with and without each mitigation:
    it names each missing one. Without -fstack-protector-strong libssp is
    still linked for the fortified memcpy, with its own caller of
    __stack_chk_fail, which must not pass for protection."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="glyphwick-hardening-")
        cls.source = os.path.join(cls.tmp.name, "small.c")
        with open(cls.source, "w", encoding="ascii") as f:
            f.write(SMALL_DLL)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def problems(self, arch, name, flags):
        path = os.path.join(self.tmp.name, "%s-%s.dll" % (arch, name))
        subprocess.run([COMPILER[arch], "-shared", "-static", "-o", path, self.source] + flags +
                       ["-lssp", "-Wl,--retain-symbols-file=" + self.kept_symbols(arch)], check=True)
        found = pe_hardening.figures(path)
        self.assertEqual(found.arch, arch)
        return found.problems()

    def kept_symbols(self, arch):
        path = os.path.join(self.tmp.name, "kept-%s.txt" % arch)
        prefix = "_" if arch == "win32" else ""
        with open(path, "w", encoding="ascii") as f:
            for name in ("__stack_chk_fail", "__stack_chk_fail_local", "__stack_chk_guard", "__memcpy_chk"):
                f.write(prefix + name + "\n")
            f.write(".refptr.__stack_chk_guard\n")
        return path

    def test_each_missing_mitigation_is_named(self):
        cases = [
            ("hardened", HARDENED, []),
            ("no-stack-protector", ["-O2", "-D_FORTIFY_SOURCE=2"],
             ["no function calls __stack_chk_fail (no stack protection)"]),
            ("no-ssp", ["-O2"], ["no function calls __stack_chk_fail (no stack protection)",
                                 "no instruction reads __stack_chk_guard (no stack protection)"]),
            # The linker drops high-entropy ASLR with ASLR.
            ("no-aslr", HARDENED + ["-Wl,--disable-dynamicbase"],
             {"win64": ["DYNAMIC_BASE (ASLR) is not set", "HIGH_ENTROPY_VA (64-bit ASLR) is not set"],
              "win32": ["DYNAMIC_BASE (ASLR) is not set"]}),
            ("no-dep", HARDENED + ["-Wl,--disable-nxcompat"], ["NX_COMPAT (DEP) is not set"]),
            # A 32-bit DLL has no such flag (nor the linker the option).
            ("no-high-entropy", HARDENED + ["-Wl,--disable-high-entropy-va"],
             {"win64": ["HIGH_ENTROPY_VA (64-bit ASLR) is not set"]}),
        ]
        for arch in ("win64", "win32"):
            for name, flags, expected in cases:
                if isinstance(expected, dict):
                    if arch not in expected:
                        continue
                    expected = expected[arch]
                with self.subTest(arch=arch, build=name):
                    self.assertEqual(self.problems(arch, name, flags), expected)


class ReproduciblePackage(unittest.TestCase):
    """What makes two builds of a commit the same, checked on this one (the
    full comparison of two clean builds is ./glyphwick package --check)."""

    def setUp(self):
        need_package(self)

    def test_entries_carry_the_commit_date_and_fixed_attributes(self):
        commit = int(subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True,
                                    text=True, check=True).stdout)
        stamp = time.gmtime(int(os.environ.get("SOURCE_DATE_EPOCH", commit)))
        with zipfile.ZipFile(package_path()) as archive:
            for info in archive.infolist():
                self.assertEqual(info.date_time, stamp[:5] + (stamp[5] // 2 * 2,), info.filename)
                self.assertEqual((info.create_system, info.external_attr), (0, 0o644 << 16), info.filename)

    def test_checksum_file_matches_the_zip(self):
        with open(package_path(), "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        with open(os.path.join(os.path.dirname(package_path()), "SHA256SUMS"), encoding="ascii") as f:
            self.assertEqual(f.read(), "%s  %s\n" % (digest, os.path.basename(package_path())))

    def test_dlls_hold_no_time_stamp_and_no_build_path(self):
        package = Unpacked.get()
        for arch, name in (("win64", "Glyphwick.wlx64"), ("win32", "Glyphwick.wlx")):
            with self.subTest(name):
                path = os.path.join(package.folder, name)
                headers = subprocess.run([OBJDUMP[arch], "-p", path], capture_output=True, text=True,
                                         check=True).stdout
                self.assertRegex(headers, r"\nTime/Date\s+Thu Jan  1 00:00:00 1970\n")
                with open(path, "rb") as f:
                    data = f.read()
                self.assertNotIn(ROOT.encode(), data)
                self.assertNotIn(b"/work/", data)


class InstallPrefix:
    """The package installed by the install file's rules into the tests' own
    Wine prefix (the one tools/wine-prefix makes; GW_WINE_PREFIX's for a
    runner with a prefix of its own), in which nothing else was ever
    installed: the archive's files into <the file manager's
    folder>\\plugins\\wlx\\<defaultdir> on drive C:, made afresh once per
    run and removed at its end."""
    path = os.path.join(BUILD, "wine", os.environ.get("GW_WINE_PREFIX") or "prefix")
    folder = None

    @classmethod
    def wine(cls, arch, script, *args, timeout=600):
        command = ["bash", "-c", '. "$0/tools/wine-env" "$1" && shift && ' + script,
                   ROOT, arch] + [str(a) for a in args]
        return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    @classmethod
    def get(cls, package):
        if cls.folder is None:
            subprocess.run([os.path.join(ROOT, "tools", "wine-prefix"), "win64"], check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            with open(os.path.join(package.folder, "pluginst.inf"), encoding="ascii") as f:
                cls.section = read_inf(f.read())["plugininstall"]
            cls.root = os.path.join(cls.path, "drive_c", PLUGIN_FOLDER[0])
            shutil.rmtree(cls.root, ignore_errors=True)
            folder = os.path.join(cls.path, "drive_c", *PLUGIN_FOLDER, cls.section["defaultdir"])
            os.makedirs(folder)
            for name in package.names:
                shutil.copy(os.path.join(package.folder, name), folder)
            cls.folder = folder
        return cls

    @classmethod
    def stop(cls):
        if cls.folder is not None:
            shutil.rmtree(cls.root, ignore_errors=True)
            cls.folder = None


@for_each_arch
class InstalledPackage(ArchTestCase):
    """The host of each width loads the plug-in the file manager of that
    width would take from the installed folder."""

    def setUp(self):
        super().setUp()
        need_package(self)
        self.install = InstallPrefix.get(Unpacked.get())

    def test_host_loads_the_installed_plugin(self):
        section = self.install.section
        plugin = section["file"] + ("64" if self.arch == "win64" else "")
        windows_path = "C:\\" + "\\".join(PLUGIN_FOLDER + (section["defaultdir"], plugin))
        shot = os.path.join(BUILD, "dist", "installed-%s.png" % self.arch)
        done = self.install.wine(self.arch, 'gw_wine "$@"', host_exe(self.arch), "--plugin", windows_path,
                                 "Z:" + PAGE_FONT, "--size", "400x300", "--png", shot)
        lines = done.stdout.decode("utf-8", "replace").replace("\r", "").splitlines()
        self.assertEqual(done.returncode, 0, "host output: %r %s" % (lines, done.stderr.decode(errors="replace")))
        self.assertEqual(fact(lines, "class"), "GlyphwickWLX")
        png = read_png(shot)
        # The client area of the plug-in: the host's less the scroll bar.
        self.assertEqual(png.height, 300)
        self.assertTrue(350 < png.width <= 400, png.width)
        colours = {png.pixel(x, y) for y in range(0, png.height, 5) for x in range(0, png.width, 5)}
        self.assertGreater(len(colours), 10, "the installed plug-in draws the page")
