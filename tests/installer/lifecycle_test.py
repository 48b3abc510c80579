"""The installer on a player's machine (a fresh Wine prefix, a normal user):
a silent install of an older build puts the files, the Start-menu shortcut and
the uninstall entry in place; the installed game starts with the stand-in
runtime and shows its window; while it runs, a silent upgrade stops with exit
code 3 and changes nothing; closed, the upgrade replaces the files in place,
keeps the web view's data and adds the desktop shortcut when asked; the
installed uninstaller carries a valid signature; the uninstall entry's quiet
command returns the real result: 3 with nothing removed while the game runs,
and once it is closed 0 with everything of ours removed (the player's own
files stay)."""

import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "e2e"))
import installer_support as s  # noqa: E402

EXIT_GAME_RUNNING = 3
OLDER_VERSION = "0.0.9.7"


def lnk_target_mentions(lnk, text):
    """A shortcut stores its target's path (as UTF-16 and often also as ANSI)."""
    data = lnk.read_bytes()
    return text.encode("utf-16-le") in data or text.encode("ascii") in data


class Lifecycle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.c = s.config()
        cls.folder = Path(tempfile.mkdtemp(prefix="quarvelin-installer-"))
        cert = s.make_certificate(cls.folder / "cert")
        cls.cert = cert[0]
        cls.older = cls.folder / "QuarvelinSetup-older.exe"
        s.build_installer(cls.older, cls.folder / "older-stage", version=OLDER_VERSION, certificate=cert)
        cls.newer = cls.folder / "QuarvelinSetup-newer.exe"
        cls.newer_stage = cls.folder / "newer-stage"
        s.build_installer(cls.newer, cls.newer_stage, certificate=cert)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.machine = s.PlayerMachine("lifecycle")
        self.install_dir = self.machine.local_appdata / "Programs" / "Quarvelin"
        self.start_menu = self.machine.appdata / "Microsoft/Windows/Start Menu/Programs/Quarvelin.lnk"
        self.desktop = self.machine.profile / "Desktop" / "Quarvelin.lnk"

    def tearDown(self):
        self.machine.stop()

    def install(self, installer, *options):
        return self.machine.run([installer, "/S", *options]).returncode

    def entry(self):
        return self.machine.registry_values(s.UNINSTALL_KEY)

    def check_installed(self, version, stage=None):
        for name in s.installed_files() + ["uninstall.exe"]:
            self.assertTrue((self.install_dir / name).is_file(), f"{name} is not installed")
        if stage:
            for name in s.installed_files():
                self.assertEqual((self.install_dir / name).read_bytes(), (stage / name).read_bytes(),
                                 f"{name} is not the one the installer carries")
        self.assertTrue(self.start_menu.is_file(), "no Start-menu shortcut")
        self.assertTrue(lnk_target_mentions(self.start_menu, "Quarvelin.exe"))
        entry = self.entry()
        self.assertIsNotNone(entry, "no uninstall entry under the current user")
        install_dir = self.machine.windows_path(self.install_dir)
        expected = {
            "DisplayName": "Quarvelin",
            "DisplayVersion": version,
            "Publisher": "Tavrilo",
            "InstallLocation": install_dir,
            "DisplayIcon": f'"{install_dir}\\Quarvelin.exe",0',
            "UninstallString": f'"{install_dir}\\uninstall.exe" _?={install_dir}',
            "QuietUninstallString": f'"{install_dir}\\uninstall.exe" /S _?={install_dir}',
        }
        for name, value in expected.items():
            self.assertEqual(entry.get(name), value, name)
        files_kb = sum((self.install_dir / n).stat().st_size for n in s.installed_files()) // 1024
        self.assertGreaterEqual(entry.get("EstimatedSize", 0), files_kb, "EstimatedSize")

    def start_game(self, name):
        import shell_harness as h
        run = h.ShellRun(name, {})
        run.start(program=self.install_dir / "Quarvelin.exe")
        info = run.info()
        self.assertTrue(info.get("visible"), f"the installed game shows no window: {info}")
        run.wait_for(lambda lines: [e for e in run.calls("ICoreWebView2::NavigateToString")
                                    if e["args"].get("page") == "loader"], what="the start-up page")
        return run

    def wait_until(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.2)
        self.fail(f"timed out waiting until {what}")

    def test_install_run_upgrade_uninstall(self):
        # A fresh install of the older build.
        self.assertEqual(self.install(self.older), 0)
        self.check_installed(OLDER_VERSION)
        self.assertFalse(self.desktop.exists(), "a desktop shortcut nobody asked for")

        # What the game and the player leave behind.
        data = self.install_dir / self.c["webview_data_folder"] / "EBWebView" / "Default"
        data.mkdir(parents=True)
        (data / "Preferences").write_text("{}")
        beside = self.install_dir / "my-screenshot.png"
        beside.write_bytes(b"the player's")
        elsewhere = self.machine.profile / "Documents" / "quarvelin-notes.txt"
        elsewhere.parent.mkdir(parents=True, exist_ok=True)
        elsewhere.write_text("the player's")

        # The installed game runs; an upgrade must not write under it.
        run = self.start_game("installed_older")
        try:
            before = (self.install_dir / "Quarvelin.exe").read_bytes()
            self.assertEqual(self.install(self.newer), EXIT_GAME_RUNNING)
            self.assertEqual(self.entry().get("DisplayVersion"), OLDER_VERSION)
            self.assertEqual((self.install_dir / "Quarvelin.exe").read_bytes(), before)
        finally:
            run.stop()

        # Closed, the upgrade goes through in place.
        self.assertEqual(self.install(self.newer, "/DESKTOPSHORTCUT"), 0)
        self.check_installed(self.c["version"], self.newer_stage)
        self.assertTrue(self.desktop.is_file(), "no desktop shortcut though /DESKTOPSHORTCUT asked for one")
        self.assertTrue((data / "Preferences").is_file(), "the upgrade lost the web view's data")
        ok, output = s.verify_signature(self.install_dir / "uninstall.exe", self.cert)
        self.assertTrue(ok, f"the installed uninstaller does not verify:\n{output}")

        # The entry's quiet command answers with what happened: while the game runs, nothing.
        before = {name: (self.install_dir / name).read_bytes() for name in s.installed_files()}
        run = self.start_game("installed_newer")
        try:
            self.assertEqual(self.quiet_uninstall(), EXIT_GAME_RUNNING)
            self.assertEqual({name: (self.install_dir / name).read_bytes() for name in s.installed_files()}, before)
            self.assertEqual(self.entry().get("DisplayVersion"), self.c["version"])
            self.assertTrue(self.start_menu.is_file())
        finally:
            run.stop()

        # Closed: by the time it returns 0, the game and its entry are gone. Its own
        # file goes a moment after it ends (a running program's file cannot be deleted).
        self.assertEqual(self.quiet_uninstall(), 0)
        self.assertIsNone(self.entry(), "the uninstall entry stayed")
        for name in s.installed_files():
            self.assertFalse((self.install_dir / name).exists(), f"{name} stayed")
        self.wait_until(lambda: not (self.install_dir / "uninstall.exe").exists(), "the uninstaller is gone")
        self.wait_until(lambda: not (self.install_dir / self.c["webview_data_folder"]).exists(),
                        "the web view's data folder is gone")
        left = sorted(p.name for p in self.install_dir.iterdir())
        self.assertEqual(left, [beside.name], "only the player's own file may stay in the install folder")
        self.assertEqual(beside.read_bytes(), b"the player's")
        self.assertEqual(elsewhere.read_text(), "the player's")
        self.assertFalse(self.start_menu.exists(), "the Start-menu shortcut stayed")
        self.assertFalse(self.desktop.exists(), "the desktop shortcut stayed")

    def quiet_uninstall(self):
        """Runs the uninstall entry's QuietUninstallString; its exit code."""
        command = self.entry()["QuietUninstallString"]
        self.assertTrue(command.startswith('"'), command)
        program, arguments = command[1:].split('"', 1)
        return self.machine.run([program, *arguments.split()]).returncode

    def test_uninstall_of_an_untouched_install_leaves_no_folder(self):
        self.assertEqual(self.install(self.newer), 0)
        # Run as the player's own double-click on it would: it hands over to a copy of itself.
        self.machine.run([self.install_dir / "uninstall.exe", "/S"])
        self.wait_until(lambda: not self.install_dir.exists(), "the install folder is gone")
        self.assertIsNone(self.entry())
        self.assertFalse(self.start_menu.exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
