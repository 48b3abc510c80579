"""What each way of crashing leaves behind, with the shell's crash handler in a
probe linked as the shell is: a minidump and its text report in the crash
folder, read back by `quarvelin-doctor crashes` and placed on a function and
source line by scripts/symbolize. A fault inside a guarded window procedure on
a message sent from another thread ends the same way, where the unguarded
procedure's fault is swallowed and the process runs on."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

BUILD = Path(os.environ["QUARVELIN_BUILD_DIR"])
SOURCE = Path(os.environ["QUARVELIN_SOURCE_DIR"])
PROBE = BUILD / "tests" / "bin" / "crash_probe.exe"
DOCTOR = BUILD / "bin" / "quarvelin-doctor.exe"
PROBE_VERSION = "9.8.7.6"
ACCESS_VIOLATION = 0xC0000005
UNCAUGHT_CXX_EXCEPTION = 0xE0517601
ABORT_EXIT_CODE = 3
KEPT_DUMPS = 5


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine(*args, env=None):
    return subprocess.run([os.environ["QUARVELIN_WINE_RUN"], *map(str, args)], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=180, env=env)


def doctor_crashes(folder):
    result = wine(DOCTOR, "crashes", "--folder", windows_path(folder))
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    return result.stdout.decode()


def symbolize(dump):
    return subprocess.run([str(SOURCE / "scripts" / "symbolize"), str(dump)], capture_output=True, text=True,
                          timeout=120)


class CrashReports(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="quarvelin-crash-"))
        self.crashes = self.root / "Quarvelin" / "Crashes"

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def crash(self, how):
        return wine(PROBE, how, windows_path(self.root))

    def dumps(self):
        return sorted(self.crashes.glob("crash-*.dmp")) if self.crashes.is_dir() else []

    def test_window_procedure_fault_on_a_sent_message_is_reported_only_when_guarded(self):
        # (how, survives): Wine swallows a fault in a procedure called for a
        # message sent from another thread; the guard hands it to the handler.
        for how, survives in (("wndproc-unguarded", True), ("wndproc-guarded", False)):
            with self.subTest(how):
                for old in self.crashes.glob("*") if self.crashes.is_dir() else []:
                    old.unlink()
                result = self.crash(how)
                out = result.stdout.decode(errors="replace")
                if survives:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn("survived", out)
                    self.assertEqual(self.dumps(), [])
                else:
                    self.assertEqual(result.returncode, ACCESS_VIOLATION & 0xFF, result.stderr)
                    self.assertNotIn("survived", out)
                    self.assertEqual(len(self.dumps()), 1)
                    self.assert_reported(self.dumps()[0], ACCESS_VIOLATION)
                    lines = symbolize(self.dumps()[0])
                    self.assertEqual(lines.returncode, 0, lines.stderr)
                    self.assertRegex(lines.stdout,
                                     r"Function: ProbeFaultInWindowProcedure at .*crash_probe\.cpp:\d+")

    def test_a_fault_and_an_uncaught_exception_each_leave_a_dump(self):
        # (how, exit code, exception code the dump records)
        for how, exit_code, code in (("fault", ACCESS_VIOLATION & 0xFF, ACCESS_VIOLATION),
                                     ("throw", ABORT_EXIT_CODE, UNCAUGHT_CXX_EXCEPTION)):
            with self.subTest(how):
                before = set(self.dumps())
                result = self.crash(how)
                self.assertEqual(result.returncode, exit_code, result.stderr)
                new = sorted(set(self.dumps()) - before)
                self.assertEqual(len(new), 1)
                self.assert_reported(new[0], code)
        # The uncaught exception's one line on the debugger output stays.
        self.assertIn("Quarvelin: stopped by an exception nothing caught: probe fault",
                      result.stderr.decode(errors="replace"))

    def test_only_the_newest_dumps_are_kept(self):
        self.crashes.mkdir(parents=True)
        seeded = [f"crash-2001010{day}-000000-000-1" for day in range(1, 7)]
        for stem in seeded:
            (self.crashes / f"{stem}.dmp").write_bytes(b"MDMP")
            (self.crashes / f"{stem}.txt").write_text("old")
        self.assertEqual(self.crash("fault").returncode, ACCESS_VIOLATION & 0xFF)
        self.assertEqual(len(self.dumps()), KEPT_DUMPS)
        self.assertEqual(len([d for d in self.dumps() if d.stem not in seeded]), 1)
        # The two oldest go, dump and text alike; the newer four stay.
        kept = {stem for stem in seeded if (self.crashes / f"{stem}.dmp").exists()}
        self.assertEqual(kept, set(seeded[2:]))
        self.assertFalse((self.crashes / f"{seeded[0]}.txt").exists())
        # The doctor reads the real dump and says the seeded ones are unreadable.
        listing = doctor_crashes(self.crashes)
        self.assertIn(f"Dumps: {KEPT_DUMPS}", listing)
        self.assertEqual(listing.count("Unreadable"), KEPT_DUMPS - 1)

    def assert_reported(self, dump, code):
        text = dump.with_suffix(".txt").read_text()
        self.assertIn(f"Version: {PROBE_VERSION}\n", text)
        self.assertIn(f"Exception: 0x{code:08X}\n", text)
        self.assertRegex(text, r"Location: crash_probe\.exe\+0x[0-9a-f]+\n")
        self.assertRegex(text, r"Time: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n")
        listing = doctor_crashes(self.crashes)
        entry = listing[listing.index(dump.name):]
        self.assertIn(f"Version: {PROBE_VERSION}\n", entry)
        self.assertIn(f"Exception: 0x{code:08X}\n", entry)
        location = re.search(r"Location: (\S+)", entry).group(1)
        self.assertEqual(location, re.search(r"Location: (\S+)", text).group(1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
