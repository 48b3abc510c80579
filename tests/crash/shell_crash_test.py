"""The real Quarvelin.exe crashes in a runtime it loaded, under Wine: a client
library whose factory faults. The crash leaves a dump in the player's crash
folder that `quarvelin-doctor crashes` reads (release, exception, module and
offset, the same as the text report beside it), and scripts/symbolize turns it
into the faulting function and source file of the library."""

import os
import re
import subprocess
import unittest
from pathlib import Path

BUILD = Path(os.environ["QUARVELIN_BUILD_DIR"]).resolve()
SOURCE = Path(os.environ["QUARVELIN_SOURCE_DIR"])
SHELL = BUILD / "bin" / "Quarvelin.exe"
DOCTOR = BUILD / "bin" / "quarvelin-doctor.exe"
FAULTING_RUNTIME = BUILD / "tests" / "fake_clients" / "faults_in_factory"
ACCESS_VIOLATION = 0xC0000005
# A Wine prefix of its own: the shell runs once per session, and a shell that
# another test has running in the shared prefix would take this start over.
PREFIX = BUILD / "tests" / "crash" / "wineprefix"


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine(*args, env=None, timeout=300):
    env = dict(env or os.environ, QUARVELIN_WINEPREFIX=str(PREFIX))
    return subprocess.run([os.environ["QUARVELIN_WINE_RUN"], *map(str, args)], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout, env=env)


def field(text, name):
    match = re.search(rf"^{name}: (.*)$", text, re.M)
    return match.group(1) if match else None


class ShellCrash(unittest.TestCase):
    @classmethod
    def tearDownClass(cls):
        # Only this prefix's Wine processes: its wineserver and what it still runs.
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(PREFIX)), capture_output=True,
                       timeout=60)

    def test_a_runtime_fault_ends_as_a_read_dump_and_a_symbolized_line(self):
        listing = wine(DOCTOR, "crashes").stdout.decode()
        folder_on_windows = field(listing, "Folder")
        self.assertIsNotNone(folder_on_windows, listing)
        folder = Path(wine("winepath.exe", "-u", folder_on_windows).stdout.decode().strip())
        before = set(folder.glob("crash-*.dmp")) if folder.is_dir() else set()
        version = field(wine(DOCTOR, "--version").stdout.decode(), "Version")

        env = dict(os.environ, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(FAULTING_RUNTIME))
        result = wine(SHELL, env=env, timeout=120)
        self.assertEqual(result.returncode, ACCESS_VIOLATION & 0xFF, result.stderr.decode(errors="replace"))

        new = sorted(set(folder.glob("crash-*.dmp")) - before)
        self.assertEqual(len(new), 1, f"dumps in {folder}: {sorted(folder.glob('*'))}")
        dump = new[0]
        try:
            report = dump.with_suffix(".txt").read_text()
            self.assertEqual(field(report, "Version"), version)
            self.assertEqual(field(report, "Exception"), f"0x{ACCESS_VIOLATION:08X}")
            self.assertRegex(field(report, "Location"), r"^EmbeddedBrowserWebView\.dll\+0x[0-9a-f]+$")

            listing = wine(DOCTOR, "crashes").stdout.decode()
            entry = listing[listing.index(dump.name):]
            self.assertEqual(field(entry, "Version"), version)
            self.assertEqual(field(entry, "Exception"), f"0x{ACCESS_VIOLATION:08X}")
            self.assertEqual(field(entry, "Location"), field(report, "Location"))

            lines = subprocess.run([str(SOURCE / "scripts" / "symbolize"), str(dump)], capture_output=True,
                                   text=True, timeout=120)
            self.assertEqual(lines.returncode, 0, lines.stdout + lines.stderr)
            self.assertRegex(lines.stdout, r"Function: FakeClientFaultInsideFactory at .*fake_client\.cpp:\d+")
        finally:
            dump.unlink(missing_ok=True)
            dump.with_suffix(".txt").unlink(missing_ok=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
