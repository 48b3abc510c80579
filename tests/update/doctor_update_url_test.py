#!/usr/bin/env python3
"""quarvelin-doctor update shows which URL it chose and why: the build's URL,
or an administrator's UpdateUrl policy (HKLM before HKCU), where an empty one
turns updates off (exit 0) and one that is not https is refused (exit 1)
without any request; wrong arguments exit 2 with the usage message. Runs the
build's own doctor in a Wine prefix of the test's own, nothing listening on
the URLs it is given (so a chosen URL ends in "could not be fetched")."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import update_support as support  # noqa: E402

PREFIX = support.UPDATE_WORK / "wineprefix-doctor-url"
DOCTOR = support.BUILD / "bin" / "quarvelin-doctor.exe"
POLICY = r"Software\Policies\Tavrilo\Quarvelin"
BUILT_IN = support.os.environ.get("QUARVELIN_HOME_URL", "https://play.quarvelin.example") + "/desktop/update.json"
NOBODY = "https://127.0.0.1:1/desktop/update.json"  # nothing listens on port 1


def set_policy(root, value):
    if value is None:
        support.wine(PREFIX, "reg.exe", "delete", f"{root}\\{POLICY}", "/v", "UpdateUrl", "/f")
        return
    done = support.wine(PREFIX, "reg.exe", "add", f"{root}\\{POLICY}", "/v", "UpdateUrl", "/t", "REG_SZ", "/d", value,
                        "/f")
    assert done.returncode == 0, done.stderr.decode(errors="replace")


def doctor(*args):
    done = support.wine(PREFIX, DOCTOR, *args, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def field(text, name):
    for line in text.splitlines():
        if line.startswith(name + ": "):
            return line[len(name) + 2:]
    return None


class DoctorUpdateUrl(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        assert DOCTOR.exists(), f"build the doctor first: {DOCTOR}"
        PREFIX.parent.mkdir(parents=True, exist_ok=True)
        cls.staging = support.UPDATE_WORK / "doctor-url-staging"
        cls.staging.mkdir(parents=True, exist_ok=True)
        code, out, _ = doctor("--version")
        assert code == 0, out
        cls.version = field(out, "Version")

    @classmethod
    def tearDownClass(cls):
        for root in ("HKLM", "HKCU"):
            set_policy(root, None)
        support.stop_wine(PREFIX)

    def test_the_chosen_url_and_where_it_came_from(self):
        cases = [
            # (name, HKLM policy, HKCU policy, exit, URL line, source part, decision part)
            ("the build's URL", None, None, 1, BUILT_IN, "built into this program (QUARVELIN_UPDATE_URL)",
             "refused: the manifest could not be fetched"),
            ("the machine's policy", NOBODY, "https://127.0.0.2:1/u.json", 1, NOBODY,
             r"HKLM\Software\Policies\Tavrilo\Quarvelin\UpdateUrl", "refused: the manifest could not be fetched"),
            ("the user's policy", None, NOBODY, 1, NOBODY, r"HKCU\Software\Policies\Tavrilo\Quarvelin\UpdateUrl",
             "refused: the manifest could not be fetched"),
            ("the machine's empty policy", "", NOBODY, 0, "(none)", "HKLM", "updates off"),
            ("the user's empty policy", None, "", 0, "(none)", "HKCU", "updates off"),
            ("an http policy", "http://127.0.0.1:1/u.json", None, 1, "(none)", "HKLM", "is not an https URL"),
            ("an http user policy", None, "http://127.0.0.1:1/u.json", 1, "(none)", "HKCU", "is not an https URL"),
        ]
        for name, machine, user, code, url, source, decision in cases:
            with self.subTest(name):
                set_policy("HKLM", machine)
                set_policy("HKCU", user)
                got, out, err = doctor("update", "--folder", support.windows_path(self.staging))
                self.assertEqual(got, code, out + err)
                self.assertEqual(field(out, "Current version"), self.version, out)
                self.assertEqual(field(out, "URL"), url, out)
                self.assertIn(source, field(out, "URL source") or "", out)
                self.assertIn(decision, field(out, "Decision") or "", out)
                if code == 0 or "https URL" in decision:
                    # Off or refused before any request: no verdict of a check.
                    self.assertIsNone(field(out, "Verdict"), out)
                self.assertEqual(list(self.staging.iterdir()), [], out)

    def test_wrong_arguments_exit_2_with_the_usage(self):
        for args in (["update", "--bogus"], ["update", "--folder"], ["update", "--folder", "a", "b"],
                     ["update", "--folder", ""]):
            with self.subTest(" ".join(args)):
                code, out, err = doctor(*args)
                self.assertEqual(code, 2, out + err)
                self.assertIn("update [--folder P]", err)
                self.assertEqual(out, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
