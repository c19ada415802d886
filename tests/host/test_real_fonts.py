"""Real fonts of many scripts and makers, as users have them: every font file
of the packages in real-fonts.table (every Noto font of fonts-noto-core,
Indic, Arabic, Hebrew, Thai, Ethiopic, Tibetan, Myanmar and Khmer fonts of
other makers, symbol, icon, math and emoji fonts, bitmap-only SFNTs, large
CJK and Unifont files, WOFF and WOFF2) through every export of the real DLL
in batch host processes (--sweep). Each file must open as a font page (its
copy gives information rows, not a message), the host must neither crash
nor hang, and the process's GDI objects, user objects, handles and
temporary files must end each batch where they started. The rows each page
copied are compared with fontTools' reading of the file (of the face the
page shows), for every file fontTools reads. And a font whose glyphs GDI can
neither draw nor (32-bit Wine) measure, a colour emoji font, must not fill
screens with blank sample lines.

The 32-bit width takes every file too where the kernel runs 32-bit code.
Under an emulator, where each open costs several times more, it takes a
subset (about a quarter): of each package the first file of
each kind (.ttf, .otf, .ttc, .otb, .woff, .woff2), and so every maker and
container; every file larger than 2 MB, where the 32-bit address space
matters most; and the Regular of the Noto families of the script groups
named in WIN32_NOTO_SCRIPTS (Indic, Arabic, Hebrew, Thai, Ethiopic,
Tibetan, Myanmar, Khmer and more).

The class is made per width and per font mode: Wine's own, and the host's
Windows font mode (--windows-fonts: memory fonts are not enumerated, so every
font takes the registration's file fallback, as on Windows), which sweeps
the 32-bit subset in 64-bit and every third file of it in 32-bit; host_args are
further host options that a variant of the class can set. Times go to
build/real-fonts/<arch>/report.txt."""
import fnmatch
import json
import logging
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest

from fontTools.ttLib import TTLibError

import hostlib
from hostlib import ArchTestCase, BUILD, facts, write_list, for_each_arch_and_font_mode, key_values
from test_info_rows import after_type, byte_size, expected_sfnt_rows, face_named, parse_rows, sfnt_faces, unpacked_size

logging.getLogger("fontTools").setLevel(logging.ERROR)

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "real-fonts.table")
REAL = os.path.join(BUILD, "test-fonts", "real")
EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc", ".otb", ".woff", ".woff2")
PAGE_WINDOW = "GlyphwickWLX"
# Files a host process takes: a crash loses the rest of its batch, and
# every batch pays a Wine start and the warm-up.
BATCH_FILES = 160
# The sweep counts from after these opens (the host's warm-up): each kind
# of file once, so that what Wine makes once per process is not counted.
WARM_UP = 12
BATCH_TIMEOUT = 900
# Files above this size all go into the 32-bit subset.
WIN32_LARGE = 2 * 1024 * 1024


def read_table():
    """(package, [patterns], covers) of each line of real-fonts.table."""
    out = []
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            package, patterns, covers = line.split(None, 2)
            out.append((package, patterns.split(","), covers.strip()))
    return out


PACKAGES = read_table()


def package_fonts(package, patterns):
    """The font files of PACKAGE (unpacked under REAL) that PATTERNS select."""
    root = os.path.join(REAL, package)
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if name.lower().endswith(EXTENSIONS) and any(fnmatch.fnmatchcase(relative, p) for p in patterns):
                found.append(path)
    return sorted(found)


# The Noto families the 32-bit width takes (their Regular): one or two of
# each script group.
WIN32_NOTO_SCRIPTS = ("Devanagari", "Bengali", "Gujarati", "Gurmukhi", "Kannada", "Malayalam", "Oriya", "Tamil",
                      "Telugu", "Sinhala", "Arabic", "Urdu", "Syriac", "Hebrew", "Thai", "Lao", "Ethiopic", "Tibetan",
                      "Myanmar", "Khmer", "Georgian", "Armenian", "Mongolian", "Math", "Symbols", "Music")


def win32_subset(fonts_by_package):
    """The 32-bit width's files: see the module's description."""
    out = []
    for package, fonts in fonts_by_package:
        kinds = set()
        for path in fonts:
            name = os.path.basename(path)
            kind = os.path.splitext(name)[1].lower()
            noto = name.startswith("Noto") and name.endswith("-Regular.ttf") and any(
                script in name for script in WIN32_NOTO_SCRIPTS)
            if kind not in kinds or os.path.getsize(path) > WIN32_LARGE or noto:
                out.append(path)
            kinds.add(kind)
    return out


def host_path(name):
    """The path as the host prints it."""
    return "Z:" + name.replace("/", "\\")


def container_of(data):
    return {b"wOFF": "WOFF (Web Open Font Format 1.0, zlib)", b"wOF2": "WOFF2 (Web Open Font Format 2.0, Brotli)",
            b"ttcf": "TrueType/OpenType Collection"}.get(data[:4], "SFNT (TrueType / OpenType)")


class RealFontSweep(ArchTestCase):
    # Extra host options, before the sweep.
    host_args = ()
    _runs = {}

    def output_folder(self):
        """build/real-fonts/<arch>[-<host options>][-windows-fonts] (per Wine
        version where hostlib keeps the results of each apart)."""
        results = hostlib.results_dir("real-fonts")
        options = [a.strip("-") for a in self.host_args] + (["windows-fonts"] if self.windows_fonts else [])
        return os.path.join(results, "-".join([self.arch] + options))

    def arguments(self, args):
        """ARGS after the class's host options and the font mode's."""
        return self.mode_args(list(self.host_args) + list(args))

    def report(self, line):
        with open(os.path.join(self.output_folder(), "report.txt"), "a") as f:
            f.write(line + "\n")
        sys.stdout.write("[%s] %s\n" % (self.arch, line))

    def selected(self):
        fonts_by_package = [(package, package_fonts(package, patterns)) for package, patterns, _ in PACKAGES]
        for package, fonts in fonts_by_package:
            if not fonts:
                hostlib.missing_input(self, "no fonts of %s under %s (run tools/fetch-test-fonts.sh)"
                                      % (package, REAL))
        if self.windows_fonts:
            # The Windows font mode changes how a font is registered and its
            # faces found, not what a page draws (test_pages compares the two
            # modes pixel for pixel): the subset's every kind, maker, large
            # file and script group, and in 32-bit every third of them.
            subset = win32_subset(fonts_by_package)
            return subset[::3] if self.arch == "win32" else subset
        if self.arch == "win32" and hostlib.i386_emulated():
            return win32_subset(fonts_by_package)
        return [path for _, fonts in fonts_by_package for path in fonts]

    def sweep(self):
        """{host path: (result values, copied text or None)} of every
        selected file, swept once per class and kept for its tests."""
        key = type(self)
        if key in self._runs:
            return self._runs[key]
        out = self.output_folder()
        if os.path.isdir(out):
            shutil.rmtree(out)
        os.makedirs(out)
        files = self.selected()
        results, problems = {}, []
        started = time.monotonic()
        for start in range(0, len(files), BATCH_FILES):
            batch = files[start:start + BATCH_FILES]
            # The host warms up on the list's first files, then sweeps them all.
            listed = write_list(os.path.join(out, "batch-%d.txt" % start), batch)
            try:
                run = hostlib.run_host_full(self.arch, self.arguments(["--sweep", listed]), timeout=BATCH_TIMEOUT)
            except subprocess.TimeoutExpired as timeout:
                lines = (timeout.stdout or b"").decode("utf-8", "replace").splitlines()
                named = facts(lines, "sweep-file")
                problems.append("no answer in %d s at %s" % (BATCH_TIMEOUT, named[-1] if named else "the start"))
                continue
            problems += self.read_batch(run, listed, len(batch), results)
        took = time.monotonic() - started
        self.report("sweep: %d files of %d packages in %.0f s, %.2f s a file (warm-up of %d a batch included)"
                    % (len(files), len(PACKAGES), took, took / max(1, len(files)), WARM_UP))
        self._runs[key] = (files, results, problems)
        return self._runs[key]

    def read_batch(self, run, listed, count, results):
        """Adds the batch's files to RESULTS; returns what went wrong with the batch as a whole."""
        names = facts(run.lines, "sweep-file")
        last = names[-1] if names else "(none)"
        problems = []
        if run.rc != 0:
            problems.append("host failed (rc %d) at %s: %s" % (run.rc, last, run.stderr[-1500:]))
        name, values = None, None
        for line in run.lines:
            word, _, rest = line.partition(" ")
            if word == "sweep-file":
                name = rest
            elif word == "sweep-result":
                values = key_values(rest)
                results[name] = (values, None)
            elif word == "sweep-copied":
                results[name] = (values, json.loads(rest))
        if len(facts(run.lines, "sweep-result")) != count:
            problems.append("sweep of %s stopped at %s" % (listed, last))
        before, after = facts(run.lines, "sweep-before"), facts(run.lines, "sweep-after")
        if before and after:
            before, after = key_values(before[0]), key_values(after[0])
            for key in ("gdi", "user", "handles", "temp"):
                if before[key] != after[key]:
                    problems.append("%s went from %s to %s over %s" % (key, before[key], after[key], listed))
        return problems

    def test_every_file_opens_as_a_font_page_and_counts_end_where_they_started(self):
        files, results, problems = self.sweep()
        self.assertEqual(problems, [])
        for path in files:
            with self.subTest(font=os.path.relpath(path, REAL)):
                self.assertIn(host_path(path), results)
                values, copied = results[host_path(path)]
                self.assertEqual(values["window"], PAGE_WINDOW)
                self.assertEqual(values.get("shows"), "page", copied)
                self.assertEqual(values["thumbnail"], "null")

    def test_information_rows_match_fonttools(self):
        files, results, _ = self.sweep()
        compared = 0
        for path in files:
            values, copied = results.get(host_path(path), ({}, None))
            if values.get("shows") != "page":
                continue  # the test above names it
            with open(path, "rb") as f:
                data = f.read()
            try:
                faces = sfnt_faces(path, data)
                expected_tables = [expected_sfnt_rows(face) for face in faces]
            except (TTLibError, KeyError, AssertionError, ValueError, struct.error) as error:
                self.report("fontTools cannot read %s: %s" % (path, error))
                continue
            with self.subTest(font=os.path.relpath(path, REAL)):
                rows = parse_rows(copied)
                row = dict(rows)
                self.assertEqual(row["File"], os.path.basename(path))
                self.assertEqual(row["Container"], container_of(data))
                self.assertEqual(row["Size"], byte_size(len(data)) + "  \u2192  unpacked "
                                 + byte_size(unpacked_size(path, data)))
                # The face whose names (in any language) the title is supplies
                # the table rows; face 0 where GDI named it otherwise.
                chosen = face_named(faces, row["Name"])
                chosen = 0 if chosen is None else chosen
                self.assertEqual(after_type(rows), expected_tables[chosen])
                compared += 1
        self.report("information rows equal to fontTools' for %d of %d files" % (compared, len(files)))
        self.assertGreater(compared, len(files) * 9 // 10)

    def test_a_font_that_gdi_cannot_measure_takes_no_more_room_than_its_lines(self):
        """Noto Color Emoji holds only colour bitmaps, which GDI neither draws
        nor (32-bit Wine) measures: its samples are blank, and each must still
        take one line, so that one Page Down from the top shows the grid of
        the character map, not a screen of blank sample lines."""
        (emoji,) = package_fonts("fonts-noto-color-emoji", ["*"])
        png = os.path.join(self.output_folder(), "emoji-page-down.png")
        os.makedirs(self.output_folder(), exist_ok=True)
        run = hostlib.run_host_full(self.arch, self.arguments([emoji, "--keys", "PageDown", "--png", png]))
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        image = hostlib.read_png(png)
        background = image.pixel(image.width - 1, image.height - 1)
        drawn = sum(1 for y in range(0, image.height, 2) for x in range(0, image.width, 2)
                    if image.pixel(x, y) != background)
        # The grid's lines and code labels cover thousands of these points.
        self.assertGreater(drawn, 2000, "nothing but background one page down: %s" % png)


for_each_arch_and_font_mode(RealFontSweep)

if __name__ == "__main__":
    unittest.main()
