"""The font engine under Wine, fuzzed through the plug-in: structure-aware
damaged copies of real fonts (structured_mutants.py) go through every export
of the real DLL in batch host processes (--sweep), watched by a watchdog.

  campaign.py --arch win64|win32 [--minutes M] [--first-seed N] [--out DIR]
  campaign.py --arch win64|win32 --replay SEED:RECIPE [SEED:RECIPE...]
  campaign.py --write SEED:RECIPE FILE        (only make the mutant)

A finding is a crash of the host, a hang (no answer for a file within the
watchdog's bound), a file that ends without a plug-in window, or GDI objects,
user objects, handles or temporary files that do not return to their count
after the warm-up. Each finding is printed as SEED:RECIPE with what happened,
kept under OUT/findings/, and listed in OUT/findings.txt; the figures per
kind go to OUT/report.txt."""
import argparse
import collections
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import structured_mutants as sm

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = sm.ROOT
WINDOW_CLASSES = {"GlyphwickWLX", "GlyphwickRetroWLX"}
# The watchdog's bound: the longest a single file may go without an answer
# from the host. A healthy open, paint, key sweep and close of these small
# fonts takes well under a second natively and a few seconds through the
# 32-bit emulator; a font call stuck behind Wine's font lock never answers.
HANG_SECONDS = {"win64": 30, "win32": 120}
BATCH_FILES = {"win64": 80, "win32": 40}
WARM_UP = 12  # the host's warm-up: the first twelve files of a list
COUNTED = ("gdi", "user", "handles", "temp")


def key_values(text):
    out = {}
    for part in text.split():
        key, eq, value = part.partition("=")
        if eq:
            out[key] = value
    return out


class Host:
    """One host process (a sweep of a list, or one file), read line by line;
    killed (its whole process group, which this object started) when it
    goes longer than the bound without a line."""

    def __init__(self, arch, args, bound, plugin=None):
        exe = os.path.join(ROOT, "build", arch, "glyphwick-host.exe")
        other = ' --plugin "Z:%s"' % plugin if plugin else ""
        script = '. "%s" %s; exec "$GW_ROOT/tools/i386-exec" "${GW_SYSTEM[@]}" "$GW_WINE" "%s"%s %s' % (
            os.path.join(ROOT, "tools", "wine-env"), arch, exe, other, " ".join('"%s"' % a for a in args))
        self.proc = subprocess.Popen(["bash", "-c", script], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)
        self.bound = bound
        self.lines = []
        self.last_activity = time.monotonic()
        self.stderr = b""
        self.hung = False
        reader = threading.Thread(target=self._read, daemon=True)
        reader.start()
        err = threading.Thread(target=self._read_err, daemon=True)
        err.start()
        while reader.is_alive():
            reader.join(1.0)
            if time.monotonic() - self.last_activity > bound:
                self.hung = True
                self.kill()
                reader.join(10)
                break
        err.join(5)
        try:
            self.rc = self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.kill()
            self.rc = self.proc.wait()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))
            self.last_activity = time.monotonic()

    def _read_err(self):
        self.stderr = self.proc.stderr.read()

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def facts(self, word):
        return [line.partition(" ")[2] for line in self.lines if line.partition(" ")[0] == word]


class Campaign:
    def __init__(self, arch, out, plugin=None):
        self.arch = arch
        self.plugin = plugin
        self.out = out
        self.bound = HANG_SECONDS[arch]
        os.makedirs(os.path.join(out, "findings"), exist_ok=True)
        self.findings = []
        self.mutants = collections.Counter()
        self.not_applicable = collections.Counter()
        self.warm = self._warm_files()

    def _warm_files(self):
        """The host's warm-up: one intact file of each kind the campaign
        opens, and a retro charset, since a damaged .FNT may open as one and
        the first charset window of a process makes what stays for its life."""
        folder = os.path.join(self.out, "warm")
        os.makedirs(folder, exist_ok=True)
        paths = []
        for name in ("glyphicons", "comic", "pair", "sserife", "vgaoem", "6x13", "courier", "opensans"):
            kind, where = sm.SOURCES[name]
            if kind == "ttc":
                where = os.path.join(folder, name + ".ttc")
                with open(where, "wb") as f:
                    f.write(sm.source_bytes(name))
            paths.append(where)
        sfnt = sm.source_bytes("courier")
        for ext, pack in ((".woff", sm.pack_woff), (".woff2", sm.pack_woff2)):
            path = os.path.join(folder, "courier" + ext)
            with open(path, "wb") as f:
                f.write(pack(sfnt))
            paths.append(path)
        paths += [os.path.join(sm.CORPUS, "made", "atari8", "raw", "TRAIL1.FNT"),
                  os.path.join(sm.CORPUS, "made", "amiga-bitmap", "Fonts", "Tagged", "8")]
        assert len(paths) == WARM_UP, paths
        return paths

    def write_mutant(self, folder, seed, recipe):
        name, data = sm.make(seed, recipe)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def sweep(self, files, label):
        """Runs FILES (path -> SEED:RECIPE) through one host; returns the host
        and the files it did not finish."""
        listing = os.path.join(self.out, "%s.txt" % label)
        order = list(files)
        with open(listing, "w", encoding="utf-8") as f:
            for path in self.warm + order:
                f.write("Z:" + path + "\n")
        host = Host(self.arch, ["--sweep", "Z:" + listing], self.bound, self.plugin)
        # The warm-up files open once uncounted, then again first among the
        # counted files; only the counted sweep prints results.
        results = host.facts("sweep-result")[WARM_UP:]
        return host, results, order

    def finding(self, ident, what, path):
        line = "%s %s" % (ident, what)
        self.findings.append(line)
        print("FINDING [%s] %s" % (self.arch, line), flush=True)
        if path and os.path.exists(path):
            shutil.copy(path, os.path.join(self.out, "findings", os.path.basename(path)))
        with open(os.path.join(self.out, "findings.txt"), "a") as f:
            f.write(line + "\n")

    def run_batch(self, files, label, counts=True):
        """Sweeps FILES (a dict path -> ident), restarting after a crash or a
        hang with the files that were left; checks windows and, when the
        whole batch ran in one process, the counts."""
        pending = list(files)
        round_ = 0
        while pending:
            host, results, order = self.sweep(pending, "%s-%d" % (label, round_))
            round_ += 1
            for path, result in zip(order, results):
                window = key_values(result).get("window")
                if window not in WINDOW_CLASSES:
                    self.finding(files[path], "no window (%s)" % result, path)
            finished = len(results)
            if finished == len(pending) and host.rc == 0 and not host.hung:
                before = host.facts("sweep-before")
                after = host.facts("sweep-after")
                if counts and before and after:
                    b, a = key_values(before[0]), key_values(after[0])
                    changed = [k for k in COUNTED if b.get(k) != a.get(k)]
                    if changed:
                        self.leak_hunt(files, pending, label, changed)
                return
            # The file the host was on when it died or stopped answering.
            if finished < len(pending):
                culprit = pending[finished]
                if host.hung:
                    self.finding(files[culprit], "hang (no answer within %d s)" % self.bound, culprit)
                else:
                    tail = host.stderr.decode("utf-8", "replace").strip().splitlines()[-3:]
                    self.finding(files[culprit], "crash (rc %s) %s" % (host.rc, " | ".join(tail)), culprit)
                pending = pending[finished + 1:]
            else:
                self.finding("batch:" + label, "host ended with rc %s after every file" % host.rc, None)
                return

    def leak_hunt(self, files, pending, label, changed):
        """Halves a batch whose counts did not return until single files remain."""
        if len(pending) == 1:
            self.finding(files[pending[0]], "counts do not return (%s)" % ",".join(changed), pending[0])
            return
        for half in (pending[:len(pending) // 2], pending[len(pending) // 2:]):
            host, _, _ = self.sweep(half, label + "-hunt")
            before, after = host.facts("sweep-before"), host.facts("sweep-after")
            if before and after:
                b, a = key_values(before[0]), key_values(after[0])
                moved = [k for k in COUNTED if b.get(k) != a.get(k)]
                if moved:
                    self.leak_hunt(files, half, label, moved)

    def run(self, minutes, first_seed):
        recipes = sm.all_recipes()
        deadline = time.monotonic() + 60 * minutes
        batch_size = BATCH_FILES[self.arch]
        seed, batch_no = first_seed, 0
        started = time.monotonic()
        while time.monotonic() < deadline:
            folder = os.path.join(self.out, "mutants", "%04d" % batch_no)
            if os.path.isdir(folder):
                shutil.rmtree(folder)
            os.makedirs(folder)
            files = {}
            while len(files) < batch_size:
                recipe = recipes[seed % len(recipes)]
                ident = "%d:%s" % (seed, recipe)
                seed += 1
                try:
                    path = self.write_mutant(folder, seed - 1, recipe)
                except sm.NotApplicable:
                    self.not_applicable[sm.kind_of(recipe)] += 1
                    continue
                files[path] = ident
                self.mutants[sm.kind_of(recipe)] += 1
            self.run_batch(files, "batch-%04d" % batch_no)
            batch_no += 1
            # Keep the tree small: a finished batch's mutants are made again from their seeds.
            shutil.rmtree(folder)
            print("[%s] %d mutants in %.1f min, seeds %d..%d, %d findings" % (
                self.arch, sum(self.mutants.values()), (time.monotonic() - started) / 60, first_seed, seed - 1,
                len(self.findings)), flush=True)
        self.report(time.monotonic() - started, first_seed, seed - 1)

    def report(self, seconds, first, last):
        lines = ["campaign %s, Wine %s: %.1f min, seeds %d..%d, watchdog %d s a file" % (
            self.arch, os.environ.get("GW_WINE_VERSION") or "8", seconds / 60, first, last, self.bound)]
        lines.append("fonts: " + ", ".join("%s (%s)" % (n, k) for n, (k, _) in sorted(sm.SOURCES.items())))
        lines.append("mutants per kind: " + ", ".join("%s %d" % kv for kv in sorted(self.mutants.items())))
        if self.not_applicable:
            lines.append("not made (container refused the damage): " +
                         ", ".join("%s %d" % kv for kv in sorted(self.not_applicable.items())))
        lines.append("findings: %d" % len(self.findings))
        lines += ["  " + f for f in self.findings]
        text = "\n".join(lines)
        print(text, flush=True)
        with open(os.path.join(self.out, "report.txt"), "w") as f:
            f.write(text + "\n")

    def open_alone(self, path, ident):
        """PATH in a host process of its own: whether a fault inside the
        font loader hurts can depend on what the process did before (a read
        past the data may land in memory that earlier fonts left mapped),
        so a replay opens each file first in a fresh process."""
        host = Host(self.arch, ["Z:" + path, "--keys", "End,Home,Right,Ctrl+C"], self.bound, self.plugin)
        window = host.facts("class")
        if host.hung:
            self.finding(ident, "hang (no answer within %d s, alone)" % self.bound, path)
        elif host.rc != 0:
            self.finding(ident, "crash (rc %s, alone)" % host.rc, path)
        elif not window or window[0] not in WINDOW_CLASSES:
            self.finding(ident, "no window (alone)", path)

    def replay(self, idents):
        folder = os.path.join(self.out, "replay")
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        files = {}
        for ident in idents:
            seed, _, recipe = ident.partition(":")
            path = self.write_mutant(folder, int(seed), recipe)
            print("replay %s -> %s" % (ident, path), flush=True)
            files[path] = ident
            self.open_alone(path, ident)
        self.run_batch(files, "replay")
        print("replay: %d findings" % len(self.findings))
        for f in self.findings:
            print("  " + f)
        return 1 if self.findings else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", default="win64", choices=["win64", "win32"])
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--out")
    parser.add_argument("--replay", nargs="+")
    parser.add_argument("--plugin", help="another build of the DLL (a Unix path)")
    parser.add_argument("--write", nargs=2, metavar=("SEED:RECIPE", "FILE"))
    args = parser.parse_args()
    if args.write:
        seed, _, recipe = args.write[0].partition(":")
        _, data = sm.make(int(seed), recipe)
        with open(args.write[1], "wb") as f:
            f.write(data)
        return 0
    # Each Wine keeps its findings apart (GW_WINE_VERSION, as tools/wine-env reads it).
    wine = os.environ.get("GW_WINE_VERSION") or "8"
    out = args.out or os.path.join(ROOT, "build", "campaign" if wine == "8" else "campaign-wine" + wine, args.arch)
    if args.replay:
        out = os.path.join(out, "replay-run")
    os.makedirs(out, exist_ok=True)
    campaign = Campaign(args.arch, out, args.plugin)
    if args.replay:
        return campaign.replay(args.replay)
    if os.path.exists(os.path.join(out, "findings.txt")):
        os.remove(os.path.join(out, "findings.txt"))
    campaign.run(args.minutes, args.first_seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
