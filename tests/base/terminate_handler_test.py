"""An exception nothing caught in one of our programs is reported on the
debugger output (and stderr) in one line, and the process still ends with the
abort exit code, never with 0 and never by hanging."""

import os
import subprocess
import sys
import unittest
from pathlib import Path

PROBE = Path(os.environ["QUARVELIN_BUILD_DIR"]) / "tests" / "bin" / "uncaught_exception_probe.exe"
ABORT_EXIT_CODE = 3
# (how the probe ends, the line it must leave)
CASES = [
    ("standard", "Quarvelin: stopped by an exception nothing caught: probe fault"),
    ("foreign", "Quarvelin: stopped by an exception nothing caught, of a type not derived from std::exception"),
    ("terminate", "Quarvelin: stopped by std::terminate was called with no exception"),
]


def run_probe(how):
    env = dict(os.environ, WINEDEBUG="-all,warn+debugstr")
    return subprocess.run([os.environ["QUARVELIN_WINE_RUN"], str(PROBE), how], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


class UncaughtException(unittest.TestCase):
    def test_each_ending_leaves_one_line_on_the_debugger_and_aborts(self):
        for how, line in CASES:
            with self.subTest(how):
                result = run_probe(how)
                err = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, ABORT_EXIT_CODE, err)
                debugger = [l for l in err.splitlines() if "OutputDebugString" in l]
                self.assertEqual(sum(line in l for l in debugger), 1, f"debugger output:\n{err}")
                # The runtime's own report (and the demangler behind it) is not linked in.
                self.assertNotIn("terminate called after throwing", err)

    def test_the_shipped_programs_carry_this_report_not_the_runtime_s(self):
        for program in ("Quarvelin.exe", "quarvelin-doctor.exe"):
            with self.subTest(program):
                data = (Path(os.environ["QUARVELIN_BUILD_DIR"]) / "bin" / program).read_bytes()
                self.assertIn(b"Quarvelin: stopped by ", data)
                self.assertNotIn(b"terminate called after throwing", data)

    def test_a_normal_end_reports_nothing(self):
        result = run_probe("none")
        self.assertEqual(result.returncode, 0)
        self.assertNotIn("Quarvelin: stopped", result.stderr.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
