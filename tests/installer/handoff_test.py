"""The hand-over from a closing game to the installer (a fresh Wine prefix,
the installed game shown with the stand-in runtime): run with
/S /UPDATE=<the game's process id>, the installer waits for that game to end
instead of refusing at once, installs, and with /RELAUNCH starts the game
again; a game that never ends is, after the wait, a running game (exit 3) and
nothing is touched. And the wizard, started over a newer install, asks
before going back to an older version: No cancels (exit 1) and touches
nothing."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "e2e"))
import installer_support as s  # noqa: E402

EXIT_CANCELLED = 1
EXIT_GAME_RUNNING = 3
IDNO = 7


class Handoff(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.c = s.config()
        cls.folder = Path(tempfile.mkdtemp(prefix="quarvelin-handoff-"))
        cls.first = cls.folder / "QuarvelinSetup-first.exe"
        s.build_installer(cls.first, cls.folder / "first-stage")
        # The update: the same version with other bytes, to see its files land.
        cls.update_stage = cls.folder / "update-stage"
        cls.update = cls.folder / "QuarvelinSetup-update.exe"
        s.build_installer(cls.update, cls.update_stage, programs_dir=s.variant_programs(cls.folder / "variant"))
        cls.older = cls.folder / "QuarvelinSetup-older.exe"
        s.build_installer(cls.older, cls.folder / "older-stage", version=s.older_than(cls.c["version"]))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.machine = s.PlayerMachine("handoff")
        self.install_dir = self.machine.local_appdata / "Programs" / "Quarvelin"
        self.assertEqual(self.machine.run([self.first, "/S"]).returncode, 0)

    def tearDown(self):
        self.machine.stop()

    def installed(self):
        return {name: (self.install_dir / name).read_bytes() for name in s.installed_files()}, \
            self.machine.registry_values(s.UNINSTALL_KEY)

    def start_game(self, name):
        import shell_harness as h
        run = h.ShellRun(name, {})
        run.start(program=self.install_dir / "Quarvelin.exe")
        info = run.info()
        self.assertTrue(info.get("visible"), f"the installed game shows no window: {info}")
        return run, info["pid"]

    def test_the_installer_waits_for_the_game_that_handed_over(self):
        # The closing game last: the game it relaunches is still closing when the test ends.
        for case in ("the game stays open", "the game closes after a few seconds"):
            closes = case.startswith("the game closes")
            with self.subTest(case):
                before = self.installed()
                run, pid = self.start_game("handoff_" + ("closes" if closes else "stays"))
                try:
                    installer = self.machine.start([self.update, "/S", f"/UPDATE={pid}", "/RELAUNCH",
                                                    f"/D={self.machine.windows_path(self.install_dir)}"], env=run.env)
                    if not closes:
                        self.assertEqual(installer.wait(timeout=300), EXIT_GAME_RUNNING)
                        self.assertEqual(self.installed(), before, "a refused update changed the install")
                        continue
                    time.sleep(3)
                    self.assertIsNone(installer.poll(), "the installer did not wait for the game that handed over")
                    run.probe("close")
                    self.assertEqual(installer.wait(timeout=300), 0)
                    files, entry = self.installed()
                    for name in s.installed_files():
                        self.assertEqual(files[name], (self.update_stage / name).read_bytes(),
                                         f"{name} is not the update's")
                    self.assertFalse((self.install_dir / "Quarvelin.install-incomplete").exists())
                    # /RELAUNCH: the updated game comes back by itself.
                    again = run.probe("wait", 60000, "info")[-1]
                    self.assertTrue(again.get("visible"), f"the game did not come back after the update: {again}")
                    self.assertNotEqual(again.get("pid"), pid)
                    run.probe("close")
                finally:
                    if installer.poll() is None:
                        installer.kill()
                        installer.wait(timeout=30)
                    run.stop()

    def test_the_wizard_asks_before_going_back_to_an_older_version(self):
        before = self.installed()
        wizard = self.machine.start([self.older])
        try:
            result = subprocess.run([os.environ["QUARVELIN_WINE_RUN"],
                                     str(s.build_dir() / "tests" / "bin" / "installer_probe.exe"),
                                     "window", "Quarvelin", "60000", "wait-text", "newer version", "30000",
                                     "texts", "click", str(IDNO)],
                                    env=self.machine.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=180)
            readings = [json.loads(line) for line in result.stdout.decode(errors="replace").splitlines()
                        if line.startswith("{")]
            texts = "\n".join(next((r["texts"] for r in readings if r.get("command") == "texts"), []))
            self.assertIn(self.c["version"], texts, f"the question does not name the installed version: {readings}")
            self.assertIn(s.older_than(self.c["version"]), texts, f"nor the older one: {readings}")
            self.assertEqual(wizard.wait(timeout=60), EXIT_CANCELLED)
        finally:
            if wizard.poll() is None:
                wizard.kill()
                wizard.wait(timeout=30)
        self.assertEqual(self.installed(), before, "the wizard changed the install though the player said No")


if __name__ == "__main__":
    unittest.main(verbosity=2)
