"""scripts/make-update-manifest, the studio's tool behind scripts/package:
the bytes it writes are the compact JSON the shell reads, with every field,
and its signature is the raw 64-byte r||s that an independent ECDSA
implementation (Node's, in IEEE P1363 form) accepts over exactly those bytes
and refuses over one changed byte. What it must not write (a manifest the
shell would refuse, a key that is not P-256) is refused with exit 2 or 1
and nothing written."""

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

NODE_VERIFY = r'''
const crypto = require('node:crypto');
const fs = require('node:fs');
const [data, signature, key] = process.argv.slice(1).map((f) => fs.readFileSync(f));
const raw = Buffer.from(signature.toString('ascii').trim(), 'base64');
const ok = raw.length === 64 && crypto.verify('sha256', data, { key, dsaEncoding: 'ieee-p1363' }, raw);
process.stdout.write(ok ? 'verified' : 'refused');
'''


def node_verifies(data_file, signature_file, public_key):
    done = subprocess.run(["node", "-e", NODE_VERIFY, str(data_file), str(signature_file), str(public_key)],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout == "verified"


class MakeUpdateManifest(unittest.TestCase):
    def setUp(self):
        support.require_tool("openssl", "openssl")
        support.require_tool("node", "nodejs")
        self.folder = Path(tempfile.mkdtemp(prefix="quarvelin-manifest-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.installer = self.folder / "QuarvelinSetup-1.2.3.4.exe"
        self.installer.write_bytes(b"MZ" + os.urandom(100_000))

    def tool(self, *args, stdin=None):
        return subprocess.run([str(support.MANIFEST_TOOL), "--installer", str(self.installer), *map(str, args)],
                              input=stdin, capture_output=True, timeout=120)

    def test_writes_the_compact_manifest_and_a_raw_signature_another_implementation_verifies(self):
        for run in range(3):
            with self.subTest(run=run):
                done = self.tool("--key", support.DEV_KEY, "--note", "en=Faster start", "--note", "de=Schneller Start",
                                 "--rollout", "35", "--valid-days", "10")
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                manifest = self.folder / "update.json"
                data = manifest.read_bytes()
                fields = json.loads(data)
                self.assertEqual(list(fields), ["product", "version", "installer", "size", "sha256", "rollout", "notes",
                                                "expires"])
                self.assertEqual(data, json.dumps(fields, ensure_ascii=False, separators=(",", ":")).encode())
                body = self.installer.read_bytes()
                self.assertEqual(fields["product"], "Quarvelin")
                self.assertEqual(fields["version"], "1.2.3.4")
                self.assertEqual(fields["installer"], self.installer.name)
                self.assertEqual(fields["size"], len(body))
                self.assertEqual(fields["sha256"], hashlib.sha256(body).hexdigest())
                self.assertEqual(fields["rollout"], 35)
                self.assertEqual(fields["notes"], {"en": "Faster start", "de": "Schneller Start"})
                self.assertAlmostEqual(fields["expires"], time.time() + 10 * 86400, delta=600)
                signature = self.folder / "update.json.sig"
                self.assertEqual(len(base64.b64decode(signature.read_text().strip(), validate=True)), 64)
                self.assertTrue(node_verifies(manifest, signature, support.DEV_PUBLIC_KEY))
                changed = self.folder / "changed.json"
                changed.write_bytes(data.replace(b"Faster", b"Gaster"))
                self.assertFalse(node_verifies(changed, signature, support.DEV_PUBLIC_KEY))

    def test_der_signatures_become_left_padded_raw_halves_and_back(self):
        tool = support.manifest_tool
        # (what, DER from openssl, raw r||s)
        high = bytes([0x80]) + bytes(31)
        cases = [
            ("one-byte r and s", bytes.fromhex("3006020101020102"), bytes(31) + b"\x01" + bytes(31) + b"\x02"),
            ("r with its high bit set (a leading zero byte in DER)",
             b"\x30\x26\x02\x21\x00" + high + b"\x02\x01\x07", high + bytes(31) + b"\x07"),
        ]
        for what, der, raw in cases:
            with self.subTest(what):
                self.assertEqual(tool.der_to_raw(der), raw)
                self.assertEqual(tool.raw_to_der(raw), der)
        for bad in (b"", bytes.fromhex("3006020101020102ff"), b"\x30\x26\x02\x21\x01" + high + b"\x02\x01\x07"):
            with self.subTest(bad=bad.hex()):
                with self.assertRaises(tool.Failure):
                    tool.der_to_raw(bad)

    def test_a_key_from_standard_input_and_the_options_that_change_fields(self):
        expires = int(time.time()) + 3600
        done = self.tool("--key", "-", "--version", "2.0.0.0", "--url", "https://downloads.studio.test/q.exe",
                         "--expires", expires, "--out", self.folder / "out", stdin=support.DEV_KEY.read_bytes())
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        fields = json.loads((self.folder / "out" / "update.json").read_bytes())
        self.assertEqual((fields["version"], fields["installer"], fields["expires"], fields["notes"], fields["rollout"]),
                         ("2.0.0.0", "https://downloads.studio.test/q.exe", expires, {}, 100))
        self.assertTrue(node_verifies(self.folder / "out" / "update.json", self.folder / "out" / "update.json.sig",
                                      support.DEV_PUBLIC_KEY))

    def test_refuses_what_no_shell_would_accept(self):
        rsa = self.folder / "rsa.pem"
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", str(rsa)],
                       check=True, capture_output=True)
        key = ["--key", support.DEV_KEY]
        # (what, options, exit code, words of the message)
        cases = [
            ("an http installer URL", [*key, "--url", "http://downloads.studio.test/q.exe"], 2, b"https"),
            ("another scheme", [*key, "--url", "file:///q.exe"], 2, b"https"),
            ("a version of three numbers", [*key, "--version", "1.2.3"], 2, b"four dotted numbers"),
            ("a version part over 65535", [*key, "--version", "1.2.3.65536"], 2, b"four dotted numbers"),
            ("a rollout over 100", [*key, "--rollout", "101"], 2, b"--rollout"),
            ("an expiry in the past", [*key, "--expires", int(time.time()) - 60], 2, b"expired"),
            ("no validity", [*key, "--valid-days", "0"], 2, b"--valid-days"),
            ("a note without a language", [*key, "--note", "Faster"], 2, b"--note"),
            ("one language twice", [*key, "--note", "en=A", "--note", "en=B"], 2, b"twice"),
            ("a manifest over 64 KiB", [*key, "--note", "en=" + "x" * 65536], 1, b"65536"),
            ("an RSA key", ["--key", rsa], 1, b"P-256"),
            ("a missing key", ["--key", self.folder / "missing.pem"], 1, b"cannot read"),
        ]
        for what, options, code, message in cases:
            with self.subTest(what):
                done = self.tool(*options)
                self.assertEqual(done.returncode, code, done.stderr.decode())
                self.assertIn(message, done.stderr)
                self.assertFalse((self.folder / "update.json").exists(), "nothing written")
                self.assertFalse((self.folder / "update.json.sig").exists(), "nothing written")


if __name__ == "__main__":
    unittest.main(verbosity=2)
