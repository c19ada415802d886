"""Thumbnails on a second thread while the UI thread works windows (the
host's --concurrent): every file of the corpus (or of the folder or list
named by GW_CONDITIONS_FILES) gets its thumbnail on a worker thread while
this thread opens, pages, zooms, copies and closes each file's window. No
crash, no hang (the host's watchdog, and the run's timeout), every thumbnail
pixel for pixel the one made alone, and the process's GDI objects, user
objects and handles where they were before."""
import os

import hostlib
from hostlib import ArchTestCase, facts, fact, for_each_arch, key_values

CORPUS = os.path.abspath(os.path.join(hostlib.ROOT, "corpus"))
SOURCE = os.environ.get("GW_CONDITIONS_FILES", CORPUS)
ROUNDS = 1
# The host ends itself after this long; the run's own timeout is longer.
WATCHDOG_SECONDS = 900
TIMEOUT = 1200


@for_each_arch
class ConcurrentThumbnails(ArchTestCase):
    def test_thumbnails_on_a_worker_thread_match_those_made_alone(self):
        with open(os.path.join(self.tmp, "settings.ini"), "w") as ini:
            ini.write("[GlyphwickRetro]\n")
        run = hostlib.run_host_full(self.arch, ["--ini", os.path.join(self.tmp, "settings.ini"),
                                                "--watchdog", WATCHDOG_SECONDS,
                                                "--concurrent", ROUNDS, SOURCE], timeout=TIMEOUT)
        self.assertEqual(facts(run.lines, "concurrent-hung"), [], "the watchdog fired")
        self.assertEqual(run.rc, 0, run.stderr[-2000:])
        files, _, thumbnails = fact(run.lines, "concurrent-files").split()[0:3]
        files, thumbnails = int(files), int(thumbnails)
        self.assertGreater(thumbnails, 0, "no file of %s has a thumbnail" % SOURCE)
        mismatches = facts(run.lines, "concurrent-mismatch")
        self.assertEqual(mismatches, [], "thumbnails that differ from those made alone")
        made = key_values(fact(run.lines, "concurrent-thumbnails"))
        self.assertGreaterEqual(int(made["rounds"]), ROUNDS)
        self.assertEqual(int(made["made"]), files * int(made["rounds"]))
        self.assertEqual(int(made["mismatched"]), 0)
        ui = key_values(fact(run.lines, "concurrent-ui"))
        self.assertGreaterEqual(int(ui["rounds"]), ROUNDS)
        self.assertEqual(int(ui["windows"]), files * int(ui["rounds"]))
        before = key_values(fact(run.lines, "concurrent-before"))
        after = key_values(fact(run.lines, "concurrent-after"))
        self.assertEqual(after, before, "resource counts before and after the two threads")

    def setUp(self):
        super().setUp()
        import tempfile
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()
