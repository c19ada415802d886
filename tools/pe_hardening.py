#!/usr/bin/python3
"""What a plug-in DLL carries of the exploit mitigations it is built with:
    tools/pe_hardening.py DLL...
prints each DLL's figures and fails (exit status 1, a line per missing
mitigation) when one lacks any of them:

- DYNAMIC_BASE (ASLR) with a base relocation table to move by, and
  NX_COMPAT (DEP), in the PE header's DllCharacteristics;
- HIGH_ENTROPY_VA (64-bit ASLR) in a 64-bit DLL;
- stack protection: calls of __stack_chk_fail, which a protected function
  makes when its copy of the stack guard changed, and instructions that
  address the guard (__stack_chk_guard). libssp's own caller of
  __stack_chk_fail (__stack_chk_fail_local) does not count, since libssp is
  linked for the fortified calls alone too; its own setup of the guard
  does, so that figure alone proves little.

The released DLLs keep a symbol table of these names only (cmake/windows.cmake),
which objdump uses to name the calls. tools/make-package runs the check on
both DLLs before it packs them; tests/host/test_package.py on the DLLs in
the ZIP."""
import re
import struct
import subprocess
import sys

OBJDUMP = {"win64": "x86_64-w64-mingw32-objdump", "win32": "i686-w64-mingw32-objdump"}
DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA = 0x0040, 0x0100, 0x0020
PE32_PLUS = 0x20B
BASE_RELOCATION_DIRECTORY = 5
# Room enough for __stack_chk_fail_local's call of __stack_chk_fail (it is
# a handful of bytes long) and for nothing else.
FAIL_LOCAL_SIZE = 16


class Figures:
    """What one DLL carries."""

    def __init__(self, arch, characteristics, relocations, stack_checks, guard_reads, fortified):
        self.arch = arch
        self.characteristics = characteristics
        self.relocations = relocations      # bytes in the base relocation table
        self.stack_checks = stack_checks    # calls of __stack_chk_fail from protected functions
        self.guard_reads = guard_reads      # instructions that address the stack guard
        self.fortified = fortified          # checked C library function: calls of it

    def problems(self):
        missing = []
        if not self.characteristics & DYNAMIC_BASE:
            missing.append("DYNAMIC_BASE (ASLR) is not set")
        elif not self.relocations:
            missing.append("DYNAMIC_BASE is set but there is no base relocation table")
        if not self.characteristics & NX_COMPAT:
            missing.append("NX_COMPAT (DEP) is not set")
        if self.arch == "win64" and not self.characteristics & HIGH_ENTROPY_VA:
            missing.append("HIGH_ENTROPY_VA (64-bit ASLR) is not set")
        if not self.stack_checks:
            missing.append("no function calls __stack_chk_fail (no stack protection)")
        if not self.guard_reads:
            missing.append("no instruction reads __stack_chk_guard (no stack protection)")
        return missing

    def summary(self):
        flags = [name for name, bit in (("DYNAMIC_BASE", DYNAMIC_BASE), ("NX_COMPAT", NX_COMPAT),
                                        ("HIGH_ENTROPY_VA", HIGH_ENTROPY_VA)) if self.characteristics & bit]
        fortified = ", ".join("%s %d" % item for item in sorted(self.fortified.items())) or "none"
        return ("%s, DllCharacteristics 0x%04x (%s), %d bytes of base relocations; "
                "%d calls of __stack_chk_fail, %d reads of the stack guard; fortified calls: %s"
                % (self.arch, self.characteristics, " ".join(flags) or "none", self.relocations,
                   self.stack_checks, self.guard_reads, fortified))


def pe_header(data):
    """(arch, DllCharacteristics, size of the base relocation table)."""
    if data[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    characteristics = struct.unpack_from("<H", data, optional + 70)[0]
    directories = optional + (112 if magic == PE32_PLUS else 96)
    count = struct.unpack_from("<I", data, directories - 4)[0]
    relocations = 0
    if count > BASE_RELOCATION_DIRECTORY:
        relocations = struct.unpack_from("<II", data, directories + 8 * BASE_RELOCATION_DIRECTORY)[1]
    return ("win64" if magic == PE32_PLUS else "win32"), characteristics, relocations


def objdump(arch, *args):
    return subprocess.run([OBJDUMP[arch], *args], capture_output=True, text=True, check=True).stdout


def symbol_addresses(arch, path):
    """Name -> address of the symbols the DLL kept."""
    vmas = [int(m, 16) for m in re.findall(r"^\s*\d+ \S+\s+[0-9a-f]+\s+([0-9a-f]+)\s", objdump(arch, "-h", path),
                                           re.M)]
    symbols = {}
    for sec, value, name in re.findall(r"\(sec\s+(\d+)\).*\(nx \d+\) 0x([0-9a-f]+) (\S+)$",
                                       objdump(arch, "-t", path), re.M):
        if 0 < int(sec) <= len(vmas):
            symbols[name] = vmas[int(sec) - 1] + int(value, 16)
    return symbols


def plain(name):
    """The C name of a symbol (the 32-bit ABI puts an underscore before it)."""
    return name[1:] if name.startswith("___") or name.startswith("_.") else name


def figures(path):
    with open(path, "rb") as f:
        arch, characteristics, relocations = pe_header(f.read())
    symbols = {plain(name): address for name, address in symbol_addresses(arch, path).items()}
    guards = {address for name, address in symbols.items()
              if name in ("__stack_chk_guard", ".refptr.__stack_chk_guard")}
    fail_local = symbols.get("__stack_chk_fail_local")
    stack_checks, guard_reads, fortified = 0, 0, {}
    call = re.compile(r"^\s*([0-9a-f]+):\s+call\s+[0-9a-f]+ <(_?__\w+)>$")
    for line in objdump(arch, "-d", "--no-show-raw-insn", path).splitlines():
        match = call.match(line)
        if match:
            name = plain(match.group(2))
            if name == "__stack_chk_fail":
                at = int(match.group(1), 16)
                if fail_local is None or not fail_local <= at < fail_local + FAIL_LOCAL_SIZE:
                    stack_checks += 1
            elif name.endswith("_chk") and name != "__stack_chk_fail_local":
                fortified[name] = fortified.get(name, 0) + 1
            continue
        # An operand's absolute address (32-bit) or the address objdump
        # works out for a RIP-relative one (64-bit, after '#').
        addresses = re.findall(r"0x([0-9a-f]+)", line.split("\t", 2)[-1].split("#")[0]) + \
            re.findall(r"# ([0-9a-f]+) <", line)
        if any(int(a, 16) in guards for a in addresses):
            guard_reads += 1
    return Figures(arch, characteristics, relocations, stack_checks, guard_reads, fortified)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    failed = False
    for path in sys.argv[1:]:
        found = figures(path)
        print("%s: %s" % (path, found.summary()))
        for problem in found.problems():
            print("%s: %s" % (path, problem), file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
