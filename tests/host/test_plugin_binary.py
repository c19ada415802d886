"""The plug-in DLLs as the file manager sees them: the ten exports under
their plain names, and nothing imported but system DLLs."""
import os
import re
import subprocess
import unittest

from hostlib import PLUGIN_SUFFIX, host_exe, missing_input, plugin_path

EXPORTS = {"ListLoad", "ListLoadW", "ListLoadNext", "ListLoadNextW", "ListCloseWindow", "ListGetDetectString",
           "ListSendCommand", "ListSetDefaultParams", "ListGetPreviewBitmap", "ListGetPreviewBitmapW"}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "msimg32.dll", "advapi32.dll", "usp10.dll"}
OBJDUMP = {"win64": "x86_64-w64-mingw32-objdump", "win32": "i686-w64-mingw32-objdump"}


def pe_tables(arch, path):
    """(exported names, imported DLL names) from objdump -p."""
    text = subprocess.run([OBJDUMP[arch], "-p", path], capture_output=True, text=True, check=True).stdout
    imports = re.findall(r"^\s*DLL Name: (\S+)", text, re.M)
    exports = []
    in_names = False
    for line in text.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
            continue
        if in_names:
            match = re.match(r"^\s*\[\s*\d+\]\s+(\S+)", line)
            if not match:
                break
            exports.append(match.group(1))
    return exports, imports


def foreign_imports(imports):
    return sorted(name for name in imports
                  if name.lower() not in SYSTEM_DLLS and not name.lower().startswith("api-ms-win-"))


class PluginBinaries(unittest.TestCase):
    def check_plugin(self, arch, name):
        path = plugin_path(arch, name)
        if not os.path.exists(path):
            missing_input(self, "%s is not built yet (./glyphwick build)" % path)
        exports, imports = pe_tables(arch, path)
        self.assertEqual(sorted(exports), sorted(EXPORTS), "exports of " + path)
        self.assertEqual(foreign_imports(imports), [], "non-system imports of " + path)
        self.assertTrue(path.endswith(PLUGIN_SUFFIX[arch]))

    def test_plugins_of_both_widths(self):
        # The fake plug-in is built the same way; checking it too keeps the
        # check itself honest on a machine where the real DLLs are not built yet.
        for arch in ("win64", "win32"):
            for name in ("Glyphwick", "fake_plugin"):
                with self.subTest(arch=arch, plugin=name):
                    self.check_plugin(arch, name)

    def test_check_sees_foreign_imports_and_missing_exports(self):
        # The host imports ole32 for WIC and exports nothing: both must show.
        path = host_exe("win64")
        if not os.path.exists(path):
            missing_input(self, "%s is not built yet" % path)
        exports, imports = pe_tables("win64", path)
        self.assertEqual(exports, [])
        self.assertIn("ole32.dll", [name.lower() for name in foreign_imports(imports)])
        self.assertEqual(foreign_imports(["libstdc++-6.dll", "KERNEL32.dll", "api-ms-win-crt-heap-l1-1-0.dll",
                                          "libwinpthread-1.dll"]), ["libstdc++-6.dll", "libwinpthread-1.dll"])
