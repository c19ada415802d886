"""The plug-in against every font we have and deterministic damaged copies of
a sample of each kind, through the real DLL in the host (--sweep): every file
ends as a window (a page, a charset or the error page) or a clean refusal,
the host neither crashes nor hangs, and the process's GDI objects, user
objects, handles and temporary files after the sweep equal those after its
warm-up. Then a soak (--soak): 1,000 open/paint/close cycles over a mix of
kinds leave the counts where they started and private memory flat.
The figures go to build/robustness/<arch>/report.txt."""
import glob
import os
import shutil
import struct
import sys
import unittest

import hostlib
from hostlib import ArchTestCase, BUILD, facts, for_each_arch, key_values
from mutants import write_font_mutants, write_mutants

FONTS = os.path.join(BUILD, "test-fonts")
CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "..", "shared", "corpus"))
WINDOW_CLASSES = {"GlyphwickWLX", "GlyphwickRetroWLX"}
FONT_EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2", ".fon", ".fnt")
BATCH_FILES = 120
# Under the 32-bit emulator an open costs several times more: that width
# takes every corpus file and every damaged copy, and one in this many of
# the other fonts (the large CJK collections among them).
WIN32_FONT_SAMPLE = 6
# Several hundred opens under an emulated 32-bit Wine take minutes, not seconds.
BATCH_TIMEOUT = 900
SOAK_CYCLES = 1000
# Private memory may move by this much between the end of the warm-up and the
# end of the soak, beyond what Wine keeps of memory font registrations: heaps
# settle in steps, and Wine keeps per-process caches that grow to a limit.
SOAK_MEMORY_TOLERANCE = 4 * 1024 * 1024


def font_path(package, *parts):
    return os.path.join(FONTS, package, *parts)


DEJAVU = font_path("fonts-dejavu-core", "usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LATO = font_path("fonts-lato", "usr/share/fonts/truetype/lato/Lato-Regular.ttf")
LATO_BOLD = font_path("fonts-lato", "usr/share/fonts/truetype/lato/Lato-Bold.ttf")
GLYPHICONS = font_path("fonts-glyphicons-halflings", "usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")
GLYPHICONS_WOFF = font_path("fonts-glyphicons-halflings", "usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff")
GLYPHICONS_WOFF2 = font_path("fonts-glyphicons-halflings", "usr/share/fonts-glyphicons/glyphicons-halflings-regular.woff2")
ROBOTO_WOFF2 = font_path("fonts-roboto-fontface",
                         "usr/share/fonts/woff/roboto-fontface/roboto/Roboto-Regular.woff2")
SSERIFE = font_path("fonts-wine", "usr/share/wine/fonts/sserife.fon")
COMIC_OTF = font_path("fonts-comic-neue", "usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf")


def corpus(*parts):
    return os.path.join(CORPUS, *parts)


def make_collection(out, members):
    """A small TrueType collection of MEMBERS (SFNT files), so that face
    switching is exercised without the 25 MB CJK collections."""
    blobs = []
    for member in members:
        with open(member, "rb") as f:
            blobs.append(f.read())
    header = 12 + 4 * len(blobs)
    offsets, body = [], b""
    for blob in blobs:
        base = header + len(body)
        offsets.append(base)
        num_tables = struct.unpack_from(">H", blob, 4)[0]
        shifted = bytearray(blob)
        for i in range(num_tables):
            at = 12 + 16 * i + 8
            struct.pack_into(">I", shifted, at, struct.unpack_from(">I", blob, at)[0] + base)
        body += bytes(shifted) + b"\0" * (-len(shifted) % 4)
    with open(out, "wb") as f:
        f.write(b"ttcf" + struct.pack(">II", 0x10000, len(blobs)))
        f.write(struct.pack(">%dI" % len(blobs), *offsets))
        f.write(body)
    return out


def every_real_font(font_sample=1):
    files = sorted(p for p in glob.glob(os.path.join(CORPUS, "**", "*"), recursive=True) if os.path.isfile(p))
    fonts = sorted(p for p in glob.glob(os.path.join(FONTS, "fonts-*", "**", "*"), recursive=True)
                   if os.path.isfile(p) and p.lower().endswith(FONT_EXTENSIONS))
    return files + fonts[::font_sample]


def wine_retained_bytes(path):
    """What Wine 8 keeps of one memory registration of PATH for the life of
    the process (its RemoveFontMemResourceEx is a stub): the SFNT data the
    plug-in registers, the file itself or, for WOFF and WOFF2, the unpacked
    size their headers give. .FON files are registered from the file and
    keep nothing; a file that GDI is never given keeps nothing either."""
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] in (b"\0\1\0\0", b"OTTO", b"true", b"ttcf"):
        return os.path.getsize(path)
    if head[:4] in (b"wOFF", b"wOF2"):
        return struct.unpack_from(">I", head, 16)[0]
    return 0


def write_list(path, files):
    """A list for --sweep and --soak; Wine sees the Unix root as drive Z:."""
    with open(path, "w", encoding="utf-8") as f:
        for name in files:
            f.write("Z:" + name + "\n")
    return "Z:" + path


class SweepAndSoak(ArchTestCase):
    def setUp(self):
        super().setUp()
        self.out = os.path.join(BUILD, "robustness", self.arch)
        if os.path.isdir(self.out):
            shutil.rmtree(self.out)
        os.makedirs(self.out)

    def report(self, line):
        with open(os.path.join(self.out, "report.txt"), "a") as f:
            f.write(line + "\n")
        sys.stdout.write("[%s] %s\n" % (self.arch, line))

    def samples(self):
        ttc = make_collection(os.path.join(self.out, "pair.ttc"), [LATO, LATO_BOLD])
        return [
            (GLYPHICONS, "sfnt"), (COMIC_OTF, "sfnt"), (ttc, "ttc"), (GLYPHICONS_WOFF, "woff"),
            (GLYPHICONS_WOFF2, "woff2"), (SSERIFE, "fon"), (corpus("winfon", "bare-fnt", "6x13.fnt"), "fnt"),
            (corpus("atari8", "raw", "ATARI.FNT"), "raw"), (corpus("atari8", "binload", "FONT.FNT"), "atari"),
            (corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz", "8"), "hunk"),
            (corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font"), "contents"),
            (corpus("amiga-outline", "aros-bitstream-vera", "Vera Sans.otag"), "contents"),
            (corpus("raw2048", "eightbit", "robos.fnt"), "raw"),
        ]

    def mutants(self):
        out = []
        for index, (source, kind) in enumerate(self.samples()):
            folder = os.path.join(self.out, "mutants", "%02d-%s" % (index, kind))
            out += write_mutants(source, kind, folder, seed=index)
        # Damaged size files beside an intact contents file.
        for index, contents in enumerate([corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font"),
                                          corpus("amiga-bitmap", "luett", "Fonts", "Luett.font")]):
            folder = os.path.join(self.out, "mutants", "font-%d" % index)
            out += write_font_mutants(contents, folder, seed=100 + index, limit=12)
        return out

    def sweep(self, files, label):
        """Runs FILES through --sweep in batches; returns the result lines."""
        results = {}
        for start in range(0, len(files), BATCH_FILES):
            batch = files[start:start + BATCH_FILES]
            # The warm-up files come first: one of each kind the plug-in has.
            warm = [s for s, _ in self.samples()[:12]]
            listed = write_list(os.path.join(self.out, "%s-%d.txt" % (label, start)), warm + batch)
            run = hostlib.run_host_full(self.arch, ["--sweep", listed], timeout=BATCH_TIMEOUT)
            names = facts(run.lines, "sweep-file")
            done = facts(run.lines, "sweep-result")
            last = names[-1] if names else "(none)"
            self.assertEqual(run.rc, 0, "host failed (rc %d) at %s\n%s" % (run.rc, last, run.stderr[-2000:]))
            self.assertEqual(len(done), len(warm) + len(batch), "sweep stopped at %s" % last)
            before = key_values(facts(run.lines, "sweep-before")[0])
            after = key_values(facts(run.lines, "sweep-after")[0])
            for key in ("gdi", "user", "handles", "temp"):
                self.assertEqual(before[key], after[key], "%s %s changed over %s" % (label, key, listed))
            for name, result in zip(names, done):
                values = key_values(result)
                # A file no module takes still opens: the font page shows
                # why GDI cannot load it.
                self.assertIn(values["window"], WINDOW_CLASSES, name)
                results[name] = values
        return results

    def test_every_font_and_its_damaged_copies(self):
        real = every_real_font(WIN32_FONT_SAMPLE if self.arch == "win32" else 1)
        damaged = self.mutants()
        outcomes = self.sweep(damaged, "damaged")
        outcomes.update(self.sweep(real, "real"))
        retro = sum(1 for v in outcomes.values() if v["window"] == "GlyphwickRetroWLX")
        thumbnails = sum(1 for v in outcomes.values() if v["thumbnail"] not in ("null", "absent"))
        self.report("sweep: %d real files, %d damaged copies; %d charsets, %d font pages, %d thumbnails"
                    % (len(real), len(damaged), retro, len(outcomes) - retro, thumbnails))
        for name in real + damaged:
            self.assertIn(hostlib_path(name), outcomes, name)

    def test_soak_keeps_resources_and_memory_flat(self):
        ttc = make_collection(os.path.join(self.out, "pair.ttc"), [LATO, LATO_BOLD])
        not_a_font = os.path.join(self.out, "notes.fon")
        with open(not_a_font, "w") as f:
            f.write("these are not the glyphs you are looking for\n")
        mix = [DEJAVU, ttc, ROBOTO_WOFF2, SSERIFE, not_a_font, corpus("atari8", "raw", "ATARI.FNT"),
               corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font")]
        listed = write_list(os.path.join(self.out, "soak.txt"), mix)
        run = hostlib.run_host_full(self.arch, ["--soak", SOAK_CYCLES, listed], timeout=BATCH_TIMEOUT)
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        self.assertEqual(facts(run.lines, "soak-cycles"), ["%d failures 0" % SOAK_CYCLES])
        start = key_values(facts(run.lines, "soak-start")[0])
        end = key_values(facts(run.lines, "soak-end")[0])
        for key in ("gdi", "user", "handles", "temp"):
            self.assertEqual(start[key], end[key], key)
        growth = int(end["private"]) - int(start["private"])
        warm_up = SOAK_CYCLES // 10
        retained = sum(wine_retained_bytes(mix[i % len(mix)]) for i in range(warm_up, SOAK_CYCLES))
        samples = [int(key_values(s.split(" ", 1)[1])["private"]) for s in facts(run.lines, "soak-sample")]
        self.report("soak: %d cycles over %d kinds; gdi=%s user=%s handles=%s temp=%s at start and end; private "
                    "bytes %d after warm-up, %d at the end (%+d; Wine keeps %d of memory registrations); "
                    "samples every 100 cycles %s"
                    % (SOAK_CYCLES, len(mix), end["gdi"], end["user"], end["handles"], end["temp"],
                       int(start["private"]), int(end["private"]), growth, retained, samples))
        self.assertGreater(int(start["private"]), 0, "private bytes not measured")
        self.assertLess(abs(growth - retained), SOAK_MEMORY_TOLERANCE)
        # The kinds GDI is never given memory of: flat by themselves.
        quiet = [not_a_font, corpus("atari8", "raw", "ATARI.FNT"),
                 corpus("amiga-bitmap", "aros-russian", "Fonts", "topaz.font"), SSERIFE]
        listed = write_list(os.path.join(self.out, "soak-quiet.txt"), quiet)
        run = hostlib.run_host_full(self.arch, ["--soak", SOAK_CYCLES // 2, listed], timeout=BATCH_TIMEOUT)
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        start = key_values(facts(run.lines, "soak-start")[0])
        end = key_values(facts(run.lines, "soak-end")[0])
        growth = int(end["private"]) - int(start["private"])
        self.report("soak without memory registrations: %d cycles, private bytes %+d" % (SOAK_CYCLES // 2, growth))
        self.assertLess(abs(growth), SOAK_MEMORY_TOLERANCE)


def hostlib_path(name):
    """The path as the host prints it: Wine's drive letter for the Unix root."""
    return "Z:" + name.replace("/", "\\")


for_each_arch(SweepAndSoak)

if __name__ == "__main__":
    unittest.main()
