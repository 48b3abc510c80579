"""Code signing of a release: with a certificate, both programs, the
uninstaller (checked by the lifecycle test, once installed) and the installer
carry signatures that osslsigncode verifies; one changed byte breaks them; a
different certificate does not vouch for them; without a certificate the build
goes on unsigned and says so for every file."""

import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import installer_support as s  # noqa: E402

PROGRAMS = ["Quarvelin.exe", "quarvelin-doctor.exe"]


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="quarvelin-signing-"))
        cls.cert, cls.key = s.make_certificate(cls.folder / "cert")
        cls.stage = cls.folder / "stage"
        cls.installer = cls.folder / "QuarvelinSetup-signed.exe"
        cls.log = s.build_installer(cls.installer, cls.stage, certificate=(cls.cert, cls.key))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def signed_files(self):
        return [self.stage / name for name in PROGRAMS] + [self.installer]

    def test_programs_and_installer_verify(self):
        self.assertNotIn("UNSIGNED", self.log)
        for path in self.signed_files():
            ok, output = s.verify_signature(path, self.cert)
            self.assertTrue(ok, f"{path.name} does not verify:\n{output}")

    def test_one_changed_byte_fails_verification(self):
        # A byte of the shell's code, and one of the installer's compressed payload.
        for path, where in [(self.stage / "Quarvelin.exe", 0.25), (self.installer, 0.6)]:
            with self.subTest(file=path.name):
                tampered = self.folder / f"tampered-{path.name}"
                data = bytearray(path.read_bytes())
                offset = int(len(data) * where)
                data[offset] ^= 0x01
                tampered.write_bytes(data)
                ok, output = s.verify_signature(tampered, self.cert)
                self.assertFalse(ok, f"{path.name} with byte {offset} changed still verifies:\n{output}")

    def test_another_certificate_does_not_vouch(self):
        other, _ = s.make_certificate(self.folder / "other")
        ok, output = s.verify_signature(self.stage / "Quarvelin.exe", other)
        self.assertFalse(ok, output)

    def test_without_a_certificate_every_file_is_built_unsigned_and_says_so(self):
        stage = self.folder / "unsigned-stage"
        installer = self.folder / "QuarvelinSetup-unsigned.exe"
        log = s.build_installer(installer, stage)
        # Both programs, the uninstaller and the installer.
        self.assertEqual(log.count("UNSIGNED:"), 4, log)
        for name in PROGRAMS + ["uninstall.exe", installer.name]:
            self.assertRegex(log, rf"UNSIGNED:\s+{re.escape(name)}")
        for path in [stage / name for name in PROGRAMS] + [installer]:
            ok, _ = s.verify_signature(path, self.cert)
            self.assertFalse(ok, f"{path.name} has a signature")


if __name__ == "__main__":
    unittest.main(verbosity=2)
