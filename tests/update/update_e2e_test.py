"""An update reaches a player by itself. On a player's machine (a Wine prefix
of its own that trusts a throwaway test authority for localhost), an older
build is installed with its installer; the local game server serves a newer
one with its signed manifest; the installed shell starts, shows its start-up
page and the game, and only then finds and stages the update in the
background; when the player closes the window the installer runs silently,
and afterwards the installed programs are the newer version, nothing is left
staged, and the next start (the newer version) clears the installer it ran
from. A manifest whose installer has one changed byte is refused by the shell:
nothing is staged, and closing the game leaves the older version in place."""

import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "e2e"))
sys.path.insert(0, str(HERE.parent / "installer"))
import update_support as u  # noqa: E402
import shell_harness as h  # noqa: E402
from installer_support import PlayerMachine, UNINSTALL_KEY  # noqa: E402

OLDER, NEWER = 1, 2
WORK = u.UPDATE_WORK / "e2e"
INSTALLED_FILES = ["Quarvelin.exe", "quarvelin-doctor.exe", "app_icon.png", "tavrilo_logo.png"]
# The start-up page's script asks for the game; the scripted engine stands in for it.
PLAYER = {"messages": [{"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": 300, "times": 1}]}


def file_version(path):
    """The FILEVERSION of a program's version resource, as "a.b.c.d"."""
    data = Path(path).read_bytes()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        raise AssertionError(f"{path} carries no version resource")
    ms, ls = struct.unpack_from("<II", data, at + 8)
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def running(program):
    """Whether a process whose command line names `program` runs (Wine's
    processes show their Windows command lines)."""
    listing = subprocess.run(["ps", "-eo", "args"], capture_output=True, text=True).stdout
    return any(program in line for line in listing.splitlines())


def build_installer(programs, version, output):
    """The installer of one localhost build, made the way the product's is."""
    config = json.loads((u.LOCALHOST_BUILD / "installer" / "installer_build.json").read_text())
    command = [config["cmake"], f"-DMAKENSIS={config['makensis']}", f"-DNSI={config['nsi']}",
               f"-DPROGRAMS_DIR={programs}", f"-DFILES={config['files']}", f"-DSIGN_SCRIPT={config['sign_script']}",
               f"-DSTAGE={output.parent / (output.stem + '-stage')}", f"-DOUTPUT={output}", f"-DVERSION={version}",
               "-P", config["build_script"]]
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUARVELIN_CODESIGN_")}
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, f"building the {version} installer failed:\n{done.stdout[-3000:]}{done.stderr[-3000:]}"
    return output


class UpdateEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        u.require_tool("makensis", "nsis")
        cls.older_programs = u.build_localhost_programs(OLDER)
        cls.newer_programs = u.build_localhost_programs(NEWER)
        cls.older_version, cls.newer_version = u.version_of(OLDER), u.version_of(NEWER)
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        cls.authority = u.make_test_authority(WORK / "authority")
        cls.older_installer = build_installer(cls.older_programs, cls.older_version, WORK / "older" / f"QuarvelinSetup-{cls.older_version}.exe")
        cls.newer_installer = build_installer(cls.newer_programs, cls.newer_version,
                                              WORK / "newer" / f"QuarvelinSetup-{cls.newer_version}.exe")

    def setUp(self):
        self.machine = PlayerMachine("update-e2e")
        u.trust_authority(self.machine.prefix, self.authority)
        self.install_dir = self.machine.local_appdata / "Programs" / "Quarvelin"
        self.staging = self.machine.local_appdata / "Quarvelin" / "Updates"
        self.assertEqual(self.machine.run([self.older_installer, "/S"]).returncode, 0, "the older build did not install")
        self.assertEqual(file_version(self.install_dir / "Quarvelin.exe"), self.older_version)
        self.update_dir = WORK / f"served-{self._testMethodName}"
        shutil.rmtree(self.update_dir, ignore_errors=True)
        self.server = None
        self.run_ = None

    def tearDown(self):
        if self.run_:
            self.run_.stop()
        if self.server:
            self.server.stop()
        self.machine.stop()

    def serve(self, installer_bytes=None):
        self.update_dir.mkdir(parents=True)
        served = self.update_dir / self.newer_installer.name
        shutil.copyfile(self.newer_installer, served)
        u.make_manifest(self.update_dir, served, self.newer_version)
        if installer_bytes is not None:
            served.write_bytes(installer_bytes)
        self.server = u.start_server(self.update_dir, self.authority, log=WORK / f"{self._testMethodName}.jsonl")

    def start_installed_game(self, name):
        self.run_ = h.ShellRun(name, PLAYER, extra_env={"WINEDEBUG": "warn+debugstr"})
        self.run_.start(program=self.install_dir / "Quarvelin.exe")
        self.run_.wait_for(lambda lines: [e for e in self.run_.calls("ICoreWebView2::NavigateToString")
                                          if e["args"].get("page") == "loader"], what="the start-up page")
        return self.run_

    def debugger_lines(self):
        """The shell's own debugger lines so far (its update verdicts among them)."""
        if not self.run_:
            return []
        text = (self.run_.folder / "stderr.txt").read_bytes().decode(errors="replace")
        return [line for line in text.splitlines() if "Quarvelin: " in line]

    def requests_for(self, path):
        return [e for e in self.server.entries() if e.get("path") == path]

    def wait_until(self, condition, what, timeout=120):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.25)
        self.fail(f"timed out waiting until {what}; the shell said:\n" + "\n".join(self.debugger_lines()[-15:]))

    def staged_installers(self):
        return sorted(self.staging.glob("QuarvelinSetup-*.exe")) if self.staging.exists() else []

    def test_an_update_is_staged_after_the_game_loads_and_installed_when_the_game_closes(self):
        self.serve()
        run = self.start_installed_game("update_e2e_accepted")
        # Nothing is asked for before the game's page is shown: the start-up
        # page and the overlay never wait on it.
        self.assertEqual(self.requests_for("/desktop/update.json"), [], "the update was asked for before the game loaded")
        self.wait_until(lambda: self.staged_installers(), "the update is staged")
        staged = self.staged_installers()
        self.assertEqual([p.name for p in staged], [self.newer_installer.name])
        self.assertEqual(staged[0].read_bytes(), self.newer_installer.read_bytes())
        home = [e for e in run.calls("ICoreWebView2::Navigate") if e["args"].get("uri", "").startswith(u.ORIGIN)]
        self.assertTrue(home, "the update was staged, but the game was never navigated to")
        manifest_requests = self.requests_for("/desktop/update.json")
        self.assertEqual(len(manifest_requests), 1, "one check per start")
        for entry in manifest_requests + self.requests_for(f"/desktop/{self.newer_installer.name}"):
            self.assertEqual(entry.get("verdict"), "verified", f"an update request went unsigned: {entry}")
        # Staged, not installed: the running game's files are untouched.
        self.assertEqual(file_version(self.install_dir / "Quarvelin.exe"), self.older_version)

        self.assertEqual(run.close_and_wait(timeout=30), 0)
        self.wait_until(lambda: (self.machine.registry_values(UNINSTALL_KEY) or {}).get("DisplayVersion")
                        == self.newer_version and not (self.install_dir / "Quarvelin.install-incomplete").exists(),
                        "the installer has put the newer version in place", timeout=240)
        for name in INSTALLED_FILES:
            self.assertEqual((self.install_dir / name).read_bytes(), (self.newer_programs / name).read_bytes(),
                             f"{name} is not the newer build's")
        self.assertEqual(file_version(self.install_dir / "Quarvelin.exe"), self.newer_version)
        self.assertEqual(self.staged_installers(), [], "the staged installer stayed in the staging folder")
        # A start while the installer is still at work (it checks the game's
        # runtime at its end) leaves the hand-off alone; wait for it to end.
        self.wait_until(lambda: not running("QuarvelinSetup-"), "the installer has ended", 120)

        # The next start is the newer version; it clears the folder the
        # installer ran from, which could not go while it ran.
        run = self.start_installed_game("update_e2e_next_start")
        self.wait_until(lambda: not (self.staging / "Applying").exists(), "the next start cleared the hand-off",
                        timeout=60)
        # It checks once too, finds itself up to date and stages nothing.
        self.wait_until(lambda: len(self.requests_for("/desktop/update.json")) == 2, "the newer version checks")
        self.wait_until(lambda: any("update: up to date" in line.lower() for line in self.debugger_lines()),
                        "the newer version finds itself up to date", timeout=60)
        self.assertEqual(run.close_and_wait(timeout=30), 0)
        self.assertEqual(self.staged_installers(), [], "the newer version staged itself again")
        self.assertEqual(file_version(self.install_dir / "Quarvelin.exe"), self.newer_version)

    def test_a_start_after_an_update_install_cut_short_finishes_it_and_the_newer_game_starts(self):
        # What an update install killed while it replaced files leaves: the
        # hand-off (its signed manifest and installer, and the note of its
        # version) and the installer's marker beside the programs, some of
        # which may already be the newer ones.
        applying = self.staging / "Applying"
        u.make_manifest(applying, self.newer_installer, self.newer_version)
        (applying / "handed-off").write_text(self.newer_version)
        (self.install_dir / "Quarvelin.install-incomplete").write_bytes(b"")
        shutil.copyfile(self.newer_programs / "tavrilo_logo.png", self.install_dir / "tavrilo_logo.png")
        self.serve()  # the newer game checks for updates too, and finds none

        starting = h.ShellRun("update_e2e_repair", PLAYER, extra_env={"WINEDEBUG": "warn+debugstr"})
        self.run_ = starting
        starting.start(program=self.install_dir / "Quarvelin.exe")
        # The older program hands over at once: no window, no web view.
        self.assertEqual(starting.process.wait(timeout=60), 0)
        self.assertEqual(starting.calls("Factory"), [], "the cut-short install's start brought a web view up")
        self.assertTrue(any("was cut short" in line for line in self.debugger_lines()), self.debugger_lines())

        self.wait_until(lambda: (self.machine.registry_values(UNINSTALL_KEY) or {}).get("DisplayVersion")
                        == self.newer_version and not (self.install_dir / "Quarvelin.install-incomplete").exists(),
                        "the installer finished the install", timeout=240)
        for name in INSTALLED_FILES:
            self.assertEqual((self.install_dir / name).read_bytes(), (self.newer_programs / name).read_bytes(),
                             f"{name} is not the newer build's")
        # The installer starts the game again: the newer one, with its window.
        info = starting.info()
        self.assertTrue(info.get("visible"), f"the finished install did not start the game: {info}")
        self.wait_until(lambda: any("up to date (" + self.newer_version in line for line in self.debugger_lines()),
                        "the relaunched game, the newer version, finds itself up to date", timeout=90)
        starting.probe("close")
        self.wait_until(lambda: not running("Quarvelin.exe") and not running("QuarvelinSetup-"),
                        "the game and the installer have ended", 60)
        said = self.debugger_lines()
        # The hand-off goes at the first start that finds the installer gone:
        # the relaunched game's, or the one after.
        if applying.exists():
            self.start_installed_game("update_e2e_after_repair")
            self.wait_until(lambda: not applying.exists(), "the next start cleared the hand-off", timeout=60)
            said += self.debugger_lines()
        self.assertTrue(any(f"update: {self.newer_version} is installed" in line for line in said), said)

    def test_an_install_that_fails_leaves_the_older_version_and_its_files_go_at_the_next_start(self):
        # A signed, verified update whose installer does not install: a
        # program that ends with an error whatever it is asked.
        failing = WORK / "failing" / self.newer_installer.name
        failing.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(u.BUILD / "tests" / "bin" / "upload_probe.exe", failing)
        self.update_dir.mkdir(parents=True)
        u.make_manifest(self.update_dir, failing, self.newer_version)
        self.server = u.start_server(self.update_dir, self.authority, log=WORK / f"{self._testMethodName}.jsonl")
        before = {name: (self.install_dir / name).read_bytes() for name in INSTALLED_FILES}

        run = self.start_installed_game("update_e2e_failing")
        self.wait_until(lambda: self.staged_installers(), "the update is staged")
        self.assertEqual(run.close_and_wait(timeout=30), 0)
        self.wait_until(lambda: (self.staging / "Applying").exists() and not running("QuarvelinSetup-"),
                        "the handed-off installer has run and ended", 60)
        for name, data in before.items():
            self.assertEqual((self.install_dir / name).read_bytes(), data, f"{name} changed by a failed install")

        run = self.start_installed_game("update_e2e_after_failure")
        self.wait_until(lambda: not (self.staging / "Applying").exists(), "the next start cleared the hand-off", 60)
        self.assertTrue(any(f"update: {self.newer_version} did not install" in line for line in self.debugger_lines()),
                        self.debugger_lines())
        self.assertEqual(file_version(self.install_dir / "Quarvelin.exe"), self.older_version)
        self.assertEqual(run.close_and_wait(timeout=30), 0)

    def test_an_installer_with_one_changed_byte_is_refused_and_the_game_stays_as_it_was(self):
        tampered = bytearray(self.newer_installer.read_bytes())
        tampered[len(tampered) // 2] ^= 0x01
        self.serve(bytes(tampered))
        before = {name: (self.install_dir / name).read_bytes() for name in INSTALLED_FILES}
        run = self.start_installed_game("update_e2e_tampered")
        self.wait_until(lambda: self.requests_for(f"/desktop/{self.newer_installer.name}"),
                        "the shell downloads the installer")
        # The refusal removes the download; give the worker time to finish.
        self.wait_until(lambda: not any(self.staging.glob("*")) if self.staging.exists() else True,
                        "the refused download is removed", timeout=60)
        self.wait_until(lambda: any("update: refused" in line for line in self.debugger_lines()),
                        "the shell says why it refused", timeout=60)
        refusal = [line for line in self.debugger_lines() if "update: refused" in line]
        self.assertEqual(len(refusal), 1, refusal)
        self.assertIn("SHA-256", refusal[0])
        self.assertEqual(self.staged_installers(), [])
        self.assertEqual(run.close_and_wait(timeout=30), 0)
        time.sleep(5)
        for name, data in before.items():
            self.assertEqual((self.install_dir / name).read_bytes(), data, f"{name} changed after a refused update")
        self.assertEqual(self.machine.registry_values(UNINSTALL_KEY).get("DisplayVersion"), self.older_version)
        self.assertFalse((self.staging / "Applying").exists(), "a refused update was handed to an installer")


if __name__ == "__main__":
    unittest.main(verbosity=2)
