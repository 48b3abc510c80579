"""The installer run unattended, as an update applies it (a fresh Wine prefix
each, no game window):
- an older installer run silently over a newer install touches nothing and
  exits 4; the same version again installs (a repair);
- an upgrade killed at any moment leaves every installed file wholly the old
  or wholly the new one, and Quarvelin.exe one of the two whole programs; the
  next install over the remains completes;
- two installers started at the same time both finish (or the second says
  another installation is running); neither takes the other for a running
  game, the second waits while the first is at work, and the end state is one
  complete install.

The two "versions" are two installers of the same build whose files differ
byte by byte (installer_support.variant_programs), so that every file can be
told apart."""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import installer_support as s  # noqa: E402

EXIT_GAME_RUNNING = 3
EXIT_NEWER_INSTALLED = 4
EXIT_SETUP_RUNNING = 5
MARKER = "Quarvelin.install-incomplete"
OLDER_VERSION = "0.0.9.7"
NEWER_VERSION = "9.9.9.9"
# Kills of the killed-install test, spread over one install's replacement.
KILLS = 16


class Unattended(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.c = s.config()
        cls.folder = Path(tempfile.mkdtemp(prefix="quarvelin-unattended-"))
        variant = s.variant_programs(cls.folder / "variant-programs")
        cls.stages = {}
        cls.installers = {}
        # (name, version, the files it carries): "old" and "new" are the same
        # version with other bytes; "older" is stamped below the build's own
        # version information, "newest" above it.
        for name, version, programs in [("old", None, variant), ("new", None, None),
                                        ("older", s.older_than(cls.c["version"]), variant),
                                        ("newest", NEWER_VERSION, variant)]:
            cls.stages[name] = cls.folder / f"{name}-stage"
            cls.installers[name] = cls.folder / f"QuarvelinSetup-{name}.exe"
            s.build_installer(cls.installers[name], cls.stages[name], version=version, programs_dir=programs)
        for name in s.installed_files():
            if (cls.stages["old"] / name).read_bytes() == (cls.stages["new"] / name).read_bytes():
                raise AssertionError(f"the old and new {name} are the same bytes: the test could not tell them apart")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.machine = s.PlayerMachine(f"unattended-{self._testMethodName}")
        self.install_dir = self.machine.local_appdata / "Programs" / "Quarvelin"
        self.started = []

    def tearDown(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=30)
        self.machine.stop()

    def install(self, name, *options):
        return self.machine.run([self.installers[name], "/S", *options]).returncode

    def start(self, name):
        process = self.machine.start([self.installers[name], "/S"])
        self.started.append(process)
        return process

    def entry(self):
        return self.machine.registry_values(s.UNINSTALL_KEY)

    def snapshot(self):
        """Every file of the install folder's bytes, and the uninstall entry."""
        files = {p.relative_to(self.install_dir).as_posix(): p.read_bytes()
                 for p in sorted(self.install_dir.rglob("*")) if p.is_file()}
        return files, self.entry()

    def file_states(self):
        """{name: "old" | "new" | "missing" | "other"} for every shipped file."""
        states = {}
        for name in s.installed_files():
            path = self.install_dir / name
            if not path.exists():
                states[name] = "missing"
                continue
            data = path.read_bytes()
            states[name] = next((which for which in ("old", "new")
                                 if data == (self.stages[which] / name).read_bytes()), "other")
        return states

    def assert_complete(self, which, version):
        self.assertEqual(self.file_states(), {name: which for name in s.installed_files()})
        left = sorted(p.name for p in self.install_dir.iterdir() if p.name.endswith(".new") or p.name == MARKER)
        self.assertEqual(left, [], "an install left its working files")
        self.assertTrue((self.install_dir / "uninstall.exe").is_file(), "no uninstaller")
        self.assertEqual((self.entry() or {}).get("DisplayVersion"), version)

    def forget_install(self):
        """Back to a machine without the game: no install folder, no entry."""
        shutil.rmtree(self.install_dir, ignore_errors=True)
        self.machine.run(["reg", "delete", s.UNINSTALL_KEY, "/f"])

    def test_silent_downgrade_is_refused_and_the_same_version_installs(self):
        # (case, installed by, whether the uninstall entry stays, the installer run over it, its exit code)
        cases = [
            ("the entry names a newer version", "newest", True, "new", EXIT_NEWER_INSTALLED),
            ("the program's own version is newer", "new", True, "older", EXIT_NEWER_INSTALLED),
            ("the program's own version is newer, no entry", "new", False, "older", EXIT_NEWER_INSTALLED),
            ("the same version again", "old", True, "new", 0),
        ]
        for case, first, keep_entry, second, expected in cases:
            with self.subTest(case):
                self.forget_install()
                self.assertEqual(self.install(first), 0)
                if not keep_entry:
                    self.machine.run(["reg", "delete", s.UNINSTALL_KEY, "/f"])
                before = self.snapshot()
                self.assertEqual(self.install(second), expected)
                if expected == EXIT_NEWER_INSTALLED:
                    self.assertEqual(self.snapshot(), before, "a refused downgrade changed the install")
                else:
                    self.assert_complete("new", self.c["version"])

    def wait_for_marker(self, process):
        """Waits (busily: the window is short) until the marker shows; False
        when the installer ended first."""
        marker = self.install_dir / MARKER
        while not os.path.exists(marker):
            if process.poll() is not None:
                return False
        return True

    def test_a_killed_upgrade_leaves_whole_files_and_the_next_install_completes(self):
        marker = self.install_dir / MARKER
        # One whole upgrade first: how long the marker stays, to spread the kills over.
        self.assertEqual(self.install("old"), 0)
        process = self.start("new")
        self.assertTrue(self.wait_for_marker(process), "the upgrade never wrote its marker")
        shown = time.monotonic()
        while marker.exists():
            time.sleep(0.0005)
        window = time.monotonic() - shown
        self.assertEqual(process.wait(timeout=120), 0)
        self.assert_complete("new", self.c["version"])

        landed = {}
        for i in range(KILLS):
            delay = window * 1.2 * i / (KILLS - 1)
            with self.subTest(kill=i, delay_ms=round(delay * 1000, 1)):
                self.assertEqual(self.install("old"), 0, "the old version did not install over the remains")
                self.assert_complete("old", self.c["version"])
                process = self.start("new")
                if self.wait_for_marker(process):
                    time.sleep(delay)
                    os.kill(process.pid, signal.SIGKILL)
                process.wait(timeout=60)
                states = self.file_states()
                self.assertNotIn("other", states.values(), f"a half-written file: {states}")
                self.assertNotIn("missing", states.values(), f"a file is gone: {states}")
                self.assertIn(states["Quarvelin.exe"], ("old", "new"))
                if not marker.exists():
                    where = "after the replacement"
                elif all(v == "old" for v in states.values()):
                    where = "while writing the new files"
                else:
                    where = "while moving them in place"
                    # The game goes last: a new game means every other file is new too.
                    if states["Quarvelin.exe"] == "new":
                        self.assertEqual(set(states.values()), {"new"}, states)
                landed[where] = landed.get(where, 0) + 1
        print(f"kills over a {window * 1000:.1f} ms replacement: {landed}")
        self.assertTrue(landed.get("while writing the new files", 0) + landed.get("while moving them in place", 0),
                        f"no kill landed while files were being replaced: {landed}")

        # After the last kill, an install over whatever it left completes.
        self.assertEqual(self.install("new"), 0)
        self.assert_complete("new", self.c["version"])

    def test_two_installers_at_once_both_finish(self):
        # (case, whether the first is held still midway while the second starts)
        cases = [("started 0.1 s apart", False), ("started 0.1 s apart again", False),
                 ("the second while the first is replacing files", True)]
        for case, hold in cases:
            with self.subTest(case):
                self.assertEqual(self.install("old"), 0)
                first = self.start("new")
                if hold:
                    self.assertTrue(self.wait_for_marker(first), "the first installer never wrote its marker")
                    os.kill(first.pid, signal.SIGSTOP)
                    try:
                        second = self.start("new")
                        time.sleep(3)
                        self.assertIsNone(second.poll(), "the second installer did not wait for the first")
                    finally:
                        os.kill(first.pid, signal.SIGCONT)
                else:
                    time.sleep(0.1)
                    second = self.start("new")
                codes = (first.wait(timeout=300), second.wait(timeout=300))
                self.assertNotIn(EXIT_GAME_RUNNING, codes, "an installer took the other for a running game")
                for code in codes:
                    self.assertIn(code, (0, EXIT_SETUP_RUNNING), codes)
                self.assertIn(0, codes, "neither installer went through")
                self.assert_complete("new", self.c["version"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
