"""Every way an update description or download can be wrong is refused, and
none leaves an installer behind. `quarvelin-doctor update --folder <scratch>`
of a build that updates from https://localhost:8495 does the shell's whole
check and download against the local game server, which serves each case's
files from its update folder; WinHTTP trusts the server through a test
authority in this test's own Wine prefix. Each case: the exit code, the
reason printed, and a staging folder with no installer and no partial
download in it. One well-signed, current, newer update is accepted and staged
byte for byte."""

import base64
import os
import re
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import update_support as support  # noqa: E402

PREFIX = support.UPDATE_WORK / "wineprefix-refusals"
RUNNING_BUILD = 20
RUNNING = support.version_of(RUNNING_BUILD)
NEWER = support.version_of(RUNNING_BUILD + 1)
LOWER = support.version_of(RUNNING_BUILD - 1)
NEWEST = support.version_of(RUNNING_BUILD + 2)
BUCKET = 50
INSTALLER_NAME = f"QuarvelinSetup-{NEWER}.exe"

EXIT_NOTHING_TO_DO = 0
EXIT_REFUSED = 1
EXIT_STAGED = 10
# The decision the doctor prints for the cases that are not refusals.
DECISIONS = {"a lower version": "up to date", "the same version": "up to date",
             "outside the rollout": "outside the rollout"}


def flip_byte(path, at):
    data = bytearray(path.read_bytes())
    data[at] ^= 0x01
    path.write_bytes(bytes(data))


class UpdateRefusals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.programs = support.build_localhost_programs(RUNNING_BUILD)
        cls.scratch = Path(tempfile.mkdtemp(prefix="quarvelin-update-refusals-"))
        cls.addClassCleanup(shutil.rmtree, cls.scratch, True)
        cls.authority = support.make_test_authority(cls.scratch / "authority")
        cls.addClassCleanup(support.stop_wine, PREFIX)
        support.trust_authority(PREFIX, cls.authority)
        support.set_bucket(PREFIX, BUCKET)
        cls.served = cls.scratch / "served"
        cls.served.mkdir()
        cls.installer = cls.scratch / INSTALLER_NAME
        cls.installer.write_bytes(b"MZ" + os.urandom(200_000))
        cls.server = support.start_server(cls.served, cls.authority)
        cls.addClassCleanup(cls.server.stop)

    def setUp(self):
        for item in self.served.iterdir():
            item.unlink()
        self.staging = Path(tempfile.mkdtemp(prefix="staging-", dir=self.scratch))

    # --- what each case serves ---------------------------------------------

    def good(self, **options):
        """The studio tool's manifest for a newer installer, beside it."""
        return support.make_manifest(self.served, self.installer, NEWER, **options)

    def crafted(self, **changes):
        """A manifest the studio tool would refuse to write, signed with the
        carried key all the same, beside the installer."""
        shutil.copyfile(self.installer, self.served / INSTALLER_NAME)
        fields = support.manifest_fields(self.installer.read_bytes(), NEWER, installer=INSTALLER_NAME)
        fields.update(changes)
        support.write_signed_manifest(self.served, fields)

    def changed_installer_byte(self):
        self.good()
        flip_byte(self.served / INSTALLER_NAME, 100_000)

    def changed_manifest_byte(self):
        self.good()
        manifest = self.served / "update.json"
        text = manifest.read_bytes()
        # Still well-formed: only the signature can tell.
        manifest.write_bytes(text.replace(b"A test update", b"B test update"))
        self.assertNotEqual(manifest.read_bytes(), text)

    def signed_with_another_key(self):
        self.good(key=support.make_other_key(self.scratch))

    def signature_of_wrong_length(self):
        self.good()
        raw = support.raw_signature((self.served / "update.json.sig").read_text())
        (self.served / "update.json.sig").write_text(base64.b64encode(raw[:63]).decode() + "\n")

    def lower_version(self):
        support.make_manifest(self.served, self.installer, LOWER)

    def same_version(self):
        support.make_manifest(self.served, self.installer, RUNNING)

    def size_too_large(self):
        self.crafted(size=self.installer.stat().st_size + 1)

    def size_too_small(self):
        self.crafted(size=self.installer.stat().st_size - 1)

    def cut_short(self):
        self.good()
        (self.served / f"{INSTALLER_NAME}.cut-at").write_text("50000\n")

    def http_installer(self):
        self.crafted(installer=f"http://localhost:{support.PORT}/desktop/{INSTALLER_NAME}")

    def over_64_kib(self):
        self.crafted(notes={"en": "x" * 65536})
        self.assertGreater((self.served / "update.json").stat().st_size, 65536)

    def expired(self):
        self.crafted(expires=int(time.time()) - 3600)

    def server_down(self):
        self.good()
        self.server.set_mode("outage")
        self.addCleanup(self.server.set_mode, "normal")

    def not_found(self):
        pass  # an empty folder: update.json is 404

    def outside_rollout(self):
        self.good(rollout=BUCKET)  # inside only when bucket < rollout

    # --- the table -----------------------------------------------------------

    def check(self):
        code, output = support.run_doctor_update(PREFIX, self.programs, self.staging)
        return code, output

    def assert_nothing_staged(self, what):
        # No installer, no partial download, and no manifest that could pass for a staged update's.
        left = sorted(p.name for p in self.staging.iterdir())
        self.assertEqual(left, [], f"{what}: the staging folder was left holding {left}")

    def test_each_refusal_names_its_reason_and_leaves_no_installer(self):
        # (what, how the server is set up, exit code, the verdict line that decides: the check, and why)
        cases = [
            ("one changed byte in the installer", self.changed_installer_byte, EXIT_REFUSED,
             r"download: .*SHA-256 does not match.*: refused"),
            ("one changed byte in the manifest", self.changed_manifest_byte, EXIT_REFUSED,
             r"signature: .*does not verify.*: refused"),
            ("signed with another key", self.signed_with_another_key, EXIT_REFUSED,
             r"signature: .*does not verify.*: refused"),
            ("a signature of the wrong length", self.signature_of_wrong_length, EXIT_REFUSED,
             r"signature: .*\b63\b.*\b64\b.*: refused"),
            ("a lower version", self.lower_version, EXIT_NOTHING_TO_DO,
             rf"version: {re.escape(LOWER)} is not above the running {re.escape(RUNNING)}"),
            ("the same version", self.same_version, EXIT_NOTHING_TO_DO,
             rf"version: {re.escape(RUNNING)} is not above the running {re.escape(RUNNING)}"),
            ("a size larger than the download", self.size_too_large, EXIT_REFUSED,
             r"download: .*ended after \d+ of \d+ bytes: refused"),
            ("a size smaller than the download", self.size_too_small, EXIT_REFUSED,
             r"download: .*larger than the manifest's size.*: refused"),
            ("a download cut short", self.cut_short, EXIT_REFUSED,
             r"download: .*(could not be downloaded|ended after).*: refused"),
            ("an http installer URL", self.http_installer, EXIT_REFUSED, r"installer: .*http://.*not https: refused"),
            ("a manifest over 64 KiB", self.over_64_kib, EXIT_REFUSED, r"size: .*over 65536 bytes: refused"),
            ("an expired manifest", self.expired, EXIT_REFUSED, r"expiry: .*expired.*: refused"),
            ("the server down", self.server_down, EXIT_REFUSED, r"manifest: .*could not be fetched.*reached.*: refused"),
            ("a 404", self.not_found, EXIT_REFUSED, r"manifest: .*404.*: refused"),
            ("outside the rollout", self.outside_rollout, EXIT_NOTHING_TO_DO,
             rf"rollout: .*bucket {BUCKET} is not below {BUCKET}"),
        ]
        for what, serve, expected_code, reason in cases:
            with self.subTest(what):
                self.setUp()
                try:
                    serve()
                    code, output = self.check()
                finally:
                    self.doCleanups()  # the server is up again for the next case
                self.assertEqual(code, expected_code, f"{what}:\n{output}")
                self.assertRegex(output, re.compile(rf"^Decision: {DECISIONS.get(what, 'refused')}", re.MULTILINE), what)
                self.assertRegex(output, re.compile(reason, re.MULTILINE), f"{what}:\n{output}")
                self.assert_nothing_staged(what)

    def test_a_signed_current_newer_update_is_staged_byte_for_byte(self):
        self.good()
        code, output = self.check()
        self.assertEqual(code, EXIT_STAGED, output)
        self.assertIn(RUNNING, output, "the running version is printed")
        self.assertIn(NEWER, output, "the manifest's version is printed")
        self.assertIn(support.MANIFEST_URL, output, "the URL is printed")
        self.assertEqual(sorted(p.name for p in self.staging.iterdir()),
                         sorted(["update.json", "update.json.sig", INSTALLER_NAME]))
        for name in ("update.json", "update.json.sig", INSTALLER_NAME):
            self.assertEqual((self.staging / name).read_bytes(), (self.served / name).read_bytes(), name)
        self.assertEqual((self.staging / INSTALLER_NAME).read_bytes(), self.installer.read_bytes())

    def test_an_older_manifest_does_not_swap_out_a_newer_staged_update(self):
        # A manifest that is signed, current and above the running version,
        # but older than what is staged: replayed by whoever answers for the
        # URL, it must not hand the install back the version a newer one fixed.
        newest = self.scratch / f"QuarvelinSetup-{NEWEST}.exe"
        newest.write_bytes(b"MZ" + os.urandom(150_000))
        support.make_manifest(self.served, newest, NEWEST)
        code, output = self.check()
        self.assertEqual(code, EXIT_STAGED, output)
        staged = {p.name: p.read_bytes() for p in self.staging.iterdir()}
        self.assertEqual(sorted(staged), sorted(["update.json", "update.json.sig", newest.name]))

        for item in self.served.iterdir():
            item.unlink()
        self.good()
        code, output = self.check()
        self.assertEqual(code, EXIT_STAGED, output)
        self.assertRegex(output, re.compile(rf"^Decision: update staged: .*{re.escape(NEWEST)}", re.MULTILINE), output)
        self.assertEqual({p.name: p.read_bytes() for p in self.staging.iterdir()}, staged,
                         "the staged update is still the newer one, byte for byte")

    def test_text_from_a_manifest_reaches_the_terminal_without_control_characters(self):
        # Escape sequences in a field the doctor repeats would retitle the
        # window, clear the screen or hide the lines before them.
        self.crafted(installer="\x1b]0;owned\x07\x1b[2J\x1b[1A\u202eexe.QuarvelinSetup")
        code, output = self.check()
        self.assertEqual(code, EXIT_REFUSED, output)
        self.assertRegex(output, re.compile(r"^Verdict: installer: .*malformed.*: refused", re.MULTILINE), output)
        for character in ("\x1b", "\x07", "\u202e"):
            self.assertNotIn(character, output, f"{character!r} reached the terminal:\n{output!r}")
        self.assertIn("\\u001b]0;owned\\u0007\\u001b[2J", output, "shown as escapes instead")
        self.assertIn("\\u202e", output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
