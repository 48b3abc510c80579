"""A crash of the shell ends as a symbolized line on the studio's side. A
shell built to upload its crash reports to the local game server (its origin
and crash report URL on localhost) crashes in a runtime whose factory faults;
on the next start, once the game's page has loaded, it uploads the dump,
signed, over WinHTTP; the server verifies and stores it; scripts/symbolize
turns the stored dump into the faulting function and source file. In a Wine
prefix of its own, which trusts a throwaway test authority for the server."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from crash_upload_test import make_authority_and_server_cert  # noqa: E402

BUILD = Path(os.environ["QUARVELIN_BUILD_DIR"]).resolve()
SOURCE = Path(os.environ["QUARVELIN_SOURCE_DIR"]).resolve()
PREFIX = BUILD / "tests" / "crash" / "shell-upload-wineprefix"
SHELL_BUILD = BUILD / "tests" / "crash" / "upload-shell-build"
PORT = 8493
ORIGIN = f"https://localhost:{PORT}"
FAULTING_RUNTIME = BUILD / "tests" / "fake_clients" / "faults_in_factory"
STANDIN_RUNTIME = BUILD / "standin-runtime"
UPLOAD_WAIT_S = 90


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine(*args, env=None, timeout=300):
    env = dict(env or os.environ, QUARVELIN_WINEPREFIX=str(PREFIX))
    return subprocess.run([os.environ["QUARVELIN_WINE_RUN"], *map(str, args)], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout, env=env)


def build_uploading_shell():
    configure = subprocess.run(
        ["cmake", "--preset", "mingw", "-B", str(SHELL_BUILD), "-DQUARVELIN_BUILD_TESTS=OFF",
         f"-DQUARVELIN_HOME_URL={ORIGIN}", f"-DQUARVELIN_CRASH_REPORT_URL={ORIGIN}/crash-reports"],
        cwd=SOURCE, capture_output=True, text=True, timeout=900)
    assert configure.returncode == 0, configure.stdout[-3000:] + configure.stderr[-3000:]
    made = subprocess.run(["cmake", "--build", str(SHELL_BUILD), "--target", "Quarvelin"], capture_output=True,
                          text=True, timeout=3600)
    assert made.returncode == 0, made.stdout[-3000:] + made.stderr[-3000:]
    return SHELL_BUILD / "bin" / "Quarvelin.exe"


class ShellUpload(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shell = build_uploading_shell()
        cls.scratch = Path(tempfile.mkdtemp(prefix="quarvelin-shell-upload-"))
        make_authority_and_server_cert(cls.scratch)
        trusted = wine(BUILD / "tests" / "bin" / "upload_probe.exe", "trust", windows_path(cls.scratch / "ca.der"))
        assert trusted.returncode == 0, trusted.stderr
        cls.stored = cls.scratch / "server-state" / "crash-reports"
        cls.log = cls.scratch / "verdicts.jsonl"
        cls.server = subprocess.Popen(
            ["node", str(SOURCE / "server" / "game-server.mjs"), "--game-host", "localhost", "--game-port", str(PORT),
             "--cdn-port", "0", "--control-port", "0", "--cert", str(cls.scratch / "cert.pem"),
             "--key", str(cls.scratch / "key.pem"), "--crash-dir", str(cls.stored), "--log", str(cls.log)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        assert line, f"the game server did not start: {cls.server.stderr.read()}"
        json.loads(line)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=30)
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(PREFIX)), capture_output=True,
                       timeout=60)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def crash_folder(self):
        listing = wine(BUILD / "bin" / "quarvelin-doctor.exe", "crashes").stdout.decode()
        on_windows = next(l.split(": ", 1)[1] for l in listing.splitlines() if l.startswith("Folder: "))
        return Path(wine("winepath.exe", "-u", on_windows).stdout.decode().strip())

    def test_a_crash_is_uploaded_on_the_next_start_verified_and_symbolized(self):
        folder = self.crash_folder()
        for old in folder.glob("crash-*") if folder.is_dir() else []:
            old.unlink()

        crashed = wine(self.shell, env=dict(os.environ,
                                            WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(FAULTING_RUNTIME)))
        self.assertEqual(crashed.returncode, 0xC0000005 & 0xFF, crashed.stderr.decode(errors="replace"))
        dumps = sorted(folder.glob("crash-*.dmp"))
        self.assertEqual(len(dumps), 1)
        body = dumps[0].read_bytes()

        scenario = self.scratch / "scenario.json"
        scenario.write_text(json.dumps({"messages": [
            {"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": 300, "times": 1}]}))
        env = dict(os.environ, QUARVELIN_WINEPREFIX=str(PREFIX),
                   WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(STANDIN_RUNTIME),
                   QUARVELIN_STANDIN_SCENARIO=windows_path(scenario),
                   QUARVELIN_STANDIN_JOURNAL=windows_path(self.scratch / "journal.jsonl"))
        shell = subprocess.Popen([os.environ["QUARVELIN_WINE_RUN"], str(self.shell)], env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + UPLOAD_WAIT_S
            while time.monotonic() < deadline and not (self.stored.is_dir() and any(self.stored.iterdir())):
                time.sleep(0.5)
            self.assertIsNone(shell.poll(), "the shell ended instead of running the game")
        finally:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(PREFIX)), capture_output=True,
                           timeout=60)
            shell.wait(timeout=60)

        stored = sorted(self.stored.glob("*.dmp")) if self.stored.is_dir() else []
        self.assertEqual(len(stored), 1, "the server stored no upload")
        self.assertEqual(stored[0].read_bytes(), body)
        self.assertEqual(sorted(folder.glob("crash-*.dmp")), [], "the uploaded dump is still on the machine")
        entries = [json.loads(l) for l in self.log.read_text().splitlines() if l.strip()]
        uploads = [e for e in entries if e.get("path") == "/crash-reports"]
        self.assertEqual([(e["verdict"], e["status"]) for e in uploads], [("verified", 201)])

        lines = subprocess.run([str(SOURCE / "scripts" / "symbolize"), str(stored[0])], capture_output=True,
                               text=True, timeout=120)
        self.assertEqual(lines.returncode, 0, lines.stdout + lines.stderr)
        self.assertRegex(lines.stdout, r"Function: FakeClientFaultInsideFactory at .*fake_client\.cpp:\d+")


if __name__ == "__main__":
    unittest.main(verbosity=2)
