"""scripts/package writes the signed update description beside the installer
and builds the shell with the matching public keys. The script runs as
written, from a copy of the scripts and keys in a scratch tree, with cmake
replaced by a stand-in that records the configure options and makes the
files the Release build would (the real build is the installer tests' work).
Checked: dist/ holds exactly the installer, its checksums and update.json with
a signature that verifies under the carried key; the options reach the
manifest; a key piped in never lands on disk; rotation carries both public
keys; and the mistakes a studio can make are refused before the build."""

import base64
import hashlib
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
import update_support as support  # noqa: E402

# Stands in for cmake: records each call's arguments and, for the configure
# and build steps, writes what the release preset leaves behind.
FAKE_CMAKE = r'''#!/usr/bin/env python3
import json, os, re, sys
from pathlib import Path
args = sys.argv[1:]
with open(os.environ["FAKE_CMAKE_LOG"], "a") as log:
    log.write(json.dumps(args) + "\n")
tree = Path("build-release")
if args[:2] == ["--preset", "release"]:
    values = dict(re.match(r"-D([A-Z_]+)=(.*)", a, re.S).groups() for a in args if a.startswith("-D"))
    version = "0.1.0." + values.get("QUARVELIN_BUILD_NUMBER", "0")
    home = values.get("QUARVELIN_HOME_URL", "https://play.quarvelin.example")
    url = values.get("QUARVELIN_UPDATE_URL", "<HomeUrl>/desktop/update.json")
    tree.mkdir(exist_ok=True)
    (tree / "CMakeCache.txt").write_text(
        f"QUARVELIN_INSTALLER_FILE:FILEPATH={tree.resolve()}/installer/QuarvelinSetup-{version}.exe\n"
        f"QUARVELIN_HOME_URL:STRING={home}\nQUARVELIN_UPDATE_URL:STRING={url}\n")
elif args[:2] == ["--build", "--preset"]:
    cache = (tree / "CMakeCache.txt").read_text()
    installer = Path(re.search(r"QUARVELIN_INSTALLER_FILE:FILEPATH=(.*)", cache).group(1))
    installer.parent.mkdir(parents=True, exist_ok=True)
    installer.write_bytes(b"MZ" + os.urandom(70000))
    (tree / "bin").mkdir(exist_ok=True)
    for name in ("Quarvelin.exe.debug", "quarvelin-doctor.exe.debug"):
        (tree / "bin" / name).write_bytes(os.urandom(1000))
'''


def openssl(*args, stdin=None):
    return subprocess.run(["openssl", *map(str, args)], input=stdin, capture_output=True, check=True).stdout


def public_der(pem_file):
    return openssl("pkey", "-pubin", "-in", pem_file, "-outform", "DER")


def new_key(path, algorithm=("-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256")):
    openssl("genpkey", *algorithm, "-out", path)
    return path


class PackageUpdate(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        support.require_tool("openssl", "openssl")
        support.require_tool("sha256sum", "coreutils")
        cls.keys = Path(tempfile.mkdtemp(prefix="quarvelin-package-keys-"))
        cls.studio_key = new_key(cls.keys / "studio-key.pem")
        cls.next_key = new_key(cls.keys / "next-key.pem")
        for private in (cls.studio_key, cls.next_key):
            openssl("pkey", "-in", private, "-pubout", "-out", private.with_name(private.stem + "-public.pem"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys, ignore_errors=True)

    def setUp(self):
        self.tree = Path(tempfile.mkdtemp(prefix="quarvelin-package-"))
        self.addCleanup(shutil.rmtree, self.tree, True)
        (self.tree / "scripts").mkdir()
        (self.tree / "config").mkdir()
        for script in ("package", "make-update-manifest"):
            shutil.copy2(support.SOURCE / "scripts" / script, self.tree / "scripts" / script)
        for key in ("dev-update-key.pem", "dev-update-public-key.pem"):
            shutil.copy2(support.SOURCE / "config" / key, self.tree / "config" / key)
        setup = self.tree / "scripts" / "setup"
        setup.write_text("#!/bin/sh\nexit 0\n")
        setup.chmod(0o755)
        fake_bin = self.tree / "fake-bin"
        fake_bin.mkdir()
        (fake_bin / "cmake").write_text(FAKE_CMAKE)
        (fake_bin / "cmake").chmod(0o755)
        self.cmake_log = self.tree / "cmake-calls.jsonl"
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("QUARVELIN_")}
        self.env.update(PATH=f"{fake_bin}:{os.environ['PATH']}", FAKE_CMAKE_LOG=str(self.cmake_log))

    def package(self, *args, stdin=None):
        return subprocess.run([str(self.tree / "scripts" / "package"), "--home-url", "https://play.studio.test",
                               "--signing-secret", "/dev/null", "--build-number", "7", *map(str, args)],
                              input=stdin, capture_output=True, env=self.env, timeout=300)

    def configure_options(self):
        calls = [json.loads(line) for line in self.cmake_log.read_text().splitlines()]
        configure = next(c for c in calls if c[:2] == ["--preset", "release"])
        return {a.split("=", 1)[0][2:]: a.split("=", 1)[1] for a in configure if a.startswith("-D")}

    def carried_keys(self):
        files = self.configure_options()["QUARVELIN_UPDATE_PUBLIC_KEY_FILE"].split(";")
        return [public_der(f) for f in files]

    def assert_signed_dist(self, public_key):
        dist = self.tree / "dist"
        installer = "QuarvelinSetup-0.1.0.7.exe"
        self.assertEqual(sorted(p.name for p in dist.iterdir()),
                         sorted([installer, "SHA256SUMS", "update.json", "update.json.sig"]))
        checked = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=dist, capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        data = (dist / "update.json").read_bytes()
        signature = (dist / "update.json.sig").read_text()
        self.assertEqual(len(base64.b64decode(signature.strip(), validate=True)), 64)
        self.assertTrue(support.verifies(data, signature, public_key), "update.json.sig verifies under the key")
        fields = json.loads(data)
        body = (dist / installer).read_bytes()
        self.assertEqual((fields["product"], fields["version"], fields["installer"], fields["size"]),
                         ("Quarvelin", "0.1.0.7", installer, len(body)))
        self.assertEqual(fields["sha256"], hashlib.sha256(body).hexdigest())
        return fields

    def test_a_trial_package_signs_with_the_development_key_and_says_so(self):
        done = self.package("--allow-dev-secret")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        fields = self.assert_signed_dist(support.DEV_PUBLIC_KEY)
        self.assertEqual(fields["rollout"], 100)
        self.assertAlmostEqual(fields["expires"], time.time() + 30 * 86400, delta=600)
        self.assertEqual(self.carried_keys(), [public_der(support.DEV_PUBLIC_KEY)])
        self.assertIn(b"signed with the development update key", done.stdout)
        self.assertIn(b"https://play.studio.test/desktop/update.json", done.stdout)

    def test_a_key_piped_in_signs_the_options_given_and_never_lands_on_disk(self):
        key_pem = self.studio_key.read_bytes()
        done = self.package("--update-key", "-", "--rollout", "20", "--update-valid-days", "7",
                            "--note", "en=Faster start", "--note", "fr=Démarrage plus rapide", stdin=key_pem)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        public = self.keys / "studio-key-public.pem"
        fields = self.assert_signed_dist(public)
        self.assertFalse(support.verifies((self.tree / "dist" / "update.json").read_bytes(),
                                          (self.tree / "dist" / "update.json.sig").read_text()),
                         "a studio-signed manifest does not verify under the development key")
        self.assertEqual(fields["rollout"], 20)
        self.assertAlmostEqual(fields["expires"], time.time() + 7 * 86400, delta=600)
        self.assertEqual(fields["notes"], {"en": "Faster start", "fr": "Démarrage plus rapide"})
        self.assertEqual(self.carried_keys(), [public_der(public)])
        secret_body = b"".join(key_pem.splitlines()[1:-1])
        for path in self.tree.rglob("*"):
            if path.is_file():
                self.assertFalse(secret_body in path.read_bytes().replace(b"\n", b""), f"the key is in {path}")
        self.assertNotIn(b"development update key", done.stdout)

    def test_moving_to_a_new_key_carries_both_public_keys(self):
        old, new = self.keys / "studio-key-public.pem", self.keys / "next-key-public.pem"
        done = self.package("--update-key", self.studio_key, "--update-public-key", old, "--update-public-key", new)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assert_signed_dist(old)
        self.assertEqual(self.carried_keys(), [public_der(old), public_der(new)])

    def test_mistakes_are_refused_before_anything_is_built(self):
        rsa = new_key(self.keys / "rsa-key.pem", ("-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"))
        # (what, options, exit code, what the message says)
        cases = [
            ("no update key", [], 2, b"--update-key"),
            ("the signing key not among the carried ones",
             ["--update-key", self.next_key, "--update-public-key", self.keys / "studio-key-public.pem"], 2,
             b"not among the --update-public-key"),
            ("a rollout over 100", ["--update-key", self.studio_key, "--rollout", "101"], 2, b"--rollout"),
            ("no validity", ["--update-key", self.studio_key, "--update-valid-days", "0"], 2, b"--update-valid-days"),
            ("an RSA key", ["--update-key", rsa], 1, b"P-256"),
            ("a key file that is not there", ["--update-key", self.keys / "missing.pem"], 1, b"update key"),
        ]
        for what, options, code, message in cases:
            with self.subTest(what):
                self.cmake_log.unlink(missing_ok=True)
                done = self.package(*options)
                self.assertEqual(done.returncode, code, done.stderr.decode())
                self.assertIn(message, done.stderr)
                self.assertFalse(self.cmake_log.exists(), "nothing is configured or built")
                self.assertFalse((self.tree / "dist").exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
