"""Open/paint/close cycles through the real DLL in the host (--soak): 600 over
a mix of kinds (400 in the 32-bit width) leave the GDI objects, user
objects, handles and temporary files where they started, and the bytes in
use in the heaps and the memory committed in the Windows address space
growing by less than a leak of a kibibyte an open would make them; the
process's private bytes, which would hold any font registration GDI kept
after its window closed, grow by less than a registration kept every few
cycles would make them. Then half as many cycles over the kinds GDI is never
given of keep every figure flat by themselves.
The Wine 10 lane does not run it (run-host-tests' WINE10_FILES): its heaps
grow, see below.
The figures go to build/soak/<arch>/report.txt."""
import os
import unittest

import hostlib
import memory_trend
from hostlib import ReportingTestCase, facts, for_each_arch, key_values, write_list
from robustness_inputs import DEJAVU, LATO, LATO_BOLD, ROBOTO_WOFF2, SSERIFE, corpus, make_collection

# Cycles of the soak over the mix in each width: a cycle under the 32-bit
# emulator costs several times more, and the figures are judged per cycle,
# from ten samples either way.
SOAK_CYCLES = {"win64": 600, "win32": 400}
SOAK_TIMEOUT = 900


class Soak(ReportingTestCase):
    RESULTS = "soak"

    def test_soak_keeps_resources_and_memory_flat(self):
        ttc = make_collection(os.path.join(self.out, "pair.ttc"), [LATO, LATO_BOLD])
        not_a_font = os.path.join(self.out, "notes.fon")
        with open(not_a_font, "w") as f:
            f.write("these are not the glyphs you are looking for\n")
        mix = [DEJAVU, ttc, ROBOTO_WOFF2, SSERIFE, not_a_font, corpus("made", "atari8", "raw", "TRAIL1.FNT"),
               corpus("made", "amiga-bitmap", "Fonts", "Tagged.font")]
        listed = write_list(os.path.join(self.out, "soak.txt"), mix)
        cycles = SOAK_CYCLES[self.arch]
        run = hostlib.run_host_full(self.arch, ["--soak", cycles, listed], timeout=SOAK_TIMEOUT)
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        self.assertEqual(facts(run.lines, "soak-cycles"), ["%d failures 0" % cycles])
        start = key_values(facts(run.lines, "soak-start")[0])
        end = key_values(facts(run.lines, "soak-end")[0])
        for key in ("gdi", "user", "handles", "temp"):
            self.assertEqual(start[key], end[key], key)
        warm_up = cycles // 10
        samples = soak_samples(run.lines, warm_up, cycles)
        self.assertEqual(len(samples), 10, "memory samples missing")
        slopes = {figure: memory_trend.growth_per_cycle(figure_samples(samples, figure))
                  for figure in ("heaps", "committed")}
        # Private bytes hold the emulator's too in 32-bit, which take a block
        # at a time: judged past one-time steps.
        slopes["private"] = memory_trend.growth_past_steps(figure_samples(samples, "private"))
        self.report("soak: %d cycles over %d kinds; gdi=%s user=%s handles=%s temp=%s at start and end; "
                    "a cycle: heaps %+.1f bytes, committed %+.1f, private %+.1f; samples every %d cycles %s"
                    % (cycles, len(mix), end["gdi"], end["user"], end["handles"], end["temp"],
                       slopes["heaps"], slopes["committed"], slopes["private"], cycles // 10, samples))
        self.assertGreater(int(start["private"]), 0, "private bytes not measured")
        self.assertGreater(int(start["heaps"]), 0, "heaps not measured")
        # Measured: Wine 8's heaps stay flat over this mix (+2 bytes a cycle,
        # one step); under Wine 10 they grow 210-225 bytes a cycle. The growth
        # is in the plug-in's own heap, which under Wine 10 keeps 60-135 bytes
        # of every font page opened (a .FON, a TTF, DejaVu; a charset window
        # keeps none) where under Wine 8 it is empty between windows. Not
        # explained yet; the test run soaks under Wine 8 only.
        for figure in ("heaps", "committed"):
            self.assertLess(slopes[figure], memory_trend.SLOPE_LIMIT, (figure, samples))
        self.assertLess(slopes["private"], memory_trend.REGISTRATION_SLOPE_LIMIT, samples)
        # The kinds GDI is never given memory of: flat by themselves, in
        # every figure.
        quiet = [not_a_font, corpus("made", "atari8", "raw", "TRAIL1.FNT"),
                 corpus("made", "amiga-bitmap", "Fonts", "Tagged.font"), SSERIFE]
        listed = write_list(os.path.join(self.out, "soak-quiet.txt"), quiet)
        cycles = SOAK_CYCLES[self.arch] // 2
        run = hostlib.run_host_full(self.arch, ["--soak", cycles, listed], timeout=SOAK_TIMEOUT)
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        samples = soak_samples(run.lines, cycles // 10, cycles)
        self.assertEqual(len(samples), 10, "memory samples missing")
        slopes = {figure: memory_trend.growth_per_cycle(figure_samples(samples, figure))
                  for figure in ("heaps", "committed")}
        # Private bytes are the Unix process's, the emulator's among them in
        # 32-bit: judged past one-time steps, which the address space's own
        # figures above would show if they were the plug-in's.
        slopes["private"] = memory_trend.growth_past_steps(figure_samples(samples, "private"))
        self.report("soak without memory registrations: %d cycles; a cycle: heaps %+.1f bytes, committed %+.1f, "
                    "private %+.1f; samples %s"
                    % (cycles, slopes["heaps"], slopes["committed"], slopes["private"], samples))
        for figure, slope in slopes.items():
            self.assertLess(abs(slope), memory_trend.SLOPE_LIMIT, (figure, samples))


def soak_samples(lines, warm_up, cycles):
    """(cycle, {figure: bytes}) of a soak: its start after the warm-up, every
    sample and its end; the figures are private, committed and heaps."""
    def figures(text):
        values = key_values(text)
        return {figure: int(values[figure]) for figure in ("private", "committed", "heaps")}

    out = [(warm_up, figures(facts(lines, "soak-start")[0]))]
    for line in facts(lines, "soak-sample"):
        cycle, rest = line.split(" ", 1)
        out.append((int(cycle), figures(rest)))
    out.append((cycles, figures(facts(lines, "soak-end")[0])))
    return out


def figure_samples(samples, figure):
    """(cycle, bytes) of one FIGURE of soak SAMPLES."""
    return [(cycle, values[figure]) for cycle, values in samples]


for_each_arch(Soak)

if __name__ == "__main__":
    unittest.main()
