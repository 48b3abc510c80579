"""Crash reports reach the studio over https: the uploader sends each pending
dump to the local game server's crash endpoint with WinHTTP, which trusts the
server through a test authority in this test's own Wine prefix (the product
never turns certificate checks off). A signed upload is verified and stored by
the server and the local copy deleted; an unsigned one is refused and, like
one to a server that is down, kept for the next start. A redirect is not
followed: the dump and its signed headers go to the one address they were
meant for, and the dump is kept. CrashReports = 0 in the user's policy key
turns uploading off."""

import http.server
import json
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

BUILD = Path(os.environ["QUARVELIN_BUILD_DIR"]).resolve()
SOURCE = Path(os.environ["QUARVELIN_SOURCE_DIR"])
PROBE = BUILD / "tests" / "bin" / "upload_probe.exe"
PREFIX = BUILD / "tests" / "crash" / "upload-wineprefix"
POLICY_KEY = r"HKCU\Software\Policies\Tavrilo\Quarvelin"


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine(*args):
    env = dict(os.environ, QUARVELIN_WINEPREFIX=str(PREFIX))
    return subprocess.run([os.environ["QUARVELIN_WINE_RUN"], *map(str, args)], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=300, env=env)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_authority_and_server_cert(folder):
    """A test authority and a localhost certificate it signed."""
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / "ca.key", "-out", folder / "ca.pem",
            "-days", "2", "-subj", "/CN=Quarvelin crash upload test authority",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("x509", "-in", folder / "ca.pem", "-outform", "DER", "-out", folder / "ca.der")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / "key.pem", "-out", folder / "server.csr",
            "-subj", "/CN=localhost")
    (folder / "ext.cnf").write_text("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                                    "basicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", folder / "server.csr", "-CA", folder / "ca.pem", "-CAkey", folder / "ca.key",
            "-CAcreateserial", "-out", folder / "cert.pem", "-days", "2", "-extfile", folder / "ext.cnf")


class RecordingServer(http.server.ThreadingHTTPServer):
    """An https server on localhost that answers every POST with `status`
    (and `location`) and records what reached it."""

    def __init__(self, authority_folder, status, location=None):
        self.status, self.location, self.seen = status, location, []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                server.seen.append((self.path, dict(self.headers), self.rfile.read(length)))
                self.send_response(server.status)
                if server.location:
                    self.send_header("Location", server.location)
                self.send_header("Content-Length", "0")
                self.end_headers()

        super().__init__(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(authority_folder / "cert.pem", authority_folder / "key.pem")
        self.socket = context.wrap_socket(self.socket, server_side=True)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self):
        return f"https://localhost:{self.server_address[1]}/crash-reports"

    def stop(self):
        self.shutdown()
        self.server_close()


class CrashUploads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="quarvelin-upload-"))
        make_authority_and_server_cert(cls.scratch)
        trusted = wine(PROBE, "trust", windows_path(cls.scratch / "ca.der"))
        assert trusted.returncode == 0, trusted.stderr
        cls.stored = cls.scratch / "server-state" / "crash-reports"
        cls.server = subprocess.Popen(
            ["node", str(SOURCE / "server" / "game-server.mjs"), "--game-host", "localhost", "--game-port", "0",
             "--cdn-port", "0", "--control-port", "0", "--cert", str(cls.scratch / "cert.pem"),
             "--key", str(cls.scratch / "key.pem"), "--crash-dir", str(cls.stored)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        cls.ready = json.loads(cls.server.stdout.readline())
        cls.url = f"https://localhost:{cls.ready['game']['port']}/crash-reports"

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=30)
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(PREFIX)), capture_output=True,
                       timeout=60)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="crashes-", dir=self.scratch))
        self.dump = self.folder / "crash-20261213-095500-000-42.dmp"
        self.body = b"MDMP" + os.urandom(2048)
        self.dump.write_bytes(self.body)
        self.dump.with_suffix(".txt").write_text("Version: 0.1.0.0\n")

    def upload(self, url, how):
        result = wine(PROBE, "upload", windows_path(self.folder), url, how)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode().split()

    def test_a_signed_upload_is_verified_stored_and_deleted_here(self):
        before = set(self.stored.glob("*")) if self.stored.exists() else set()
        name, status, fate = self.upload(self.url, "sign")[:3]
        self.assertEqual((name, status, fate), (self.dump.name, "201", "deleted"))
        self.assertFalse(self.dump.exists())
        self.assertFalse(self.dump.with_suffix(".txt").exists())
        new = set(self.stored.glob("*")) - before
        self.assertEqual(len(new), 1)
        self.assertEqual(new.pop().read_bytes(), self.body)

    def test_a_refused_or_unanswered_upload_is_kept(self):
        # (what, url, how, status): an unsigned upload to the game's server;
        # a server that is not there (a port nothing listens on: no answer, status 0).
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            free_port = probe.getsockname()[1]
        closed = f"https://localhost:{free_port}/crash-reports"
        for what, url, how, status in (("unsigned", self.url, "plain", "401"), ("no server", closed, "sign", "0")):
            with self.subTest(what):
                fields = self.upload(url, how)
                self.assertEqual(fields[1:3], [status, "kept"])
                self.assertEqual(self.dump.read_bytes(), self.body)

    def test_a_redirect_is_not_followed_and_the_dump_is_kept(self):
        elsewhere = RecordingServer(self.scratch, 201)
        redirecting = RecordingServer(self.scratch, 307, location=elsewhere.url)
        try:
            fields = self.upload(redirecting.url, "sign")
        finally:
            redirecting.stop()
            elsewhere.stop()
        self.assertEqual(len(redirecting.seen), 1, "the upload never reached its address")
        self.assertIn("X-Quarvelin-Signature", redirecting.seen[0][1])
        self.assertEqual(elsewhere.seen, [], "the dump and its signed headers went on to another host")
        self.assertEqual(fields[1:3], ["307", "kept"])
        self.assertEqual(self.dump.read_bytes(), self.body)

    def test_the_policy_turns_uploads_off(self):
        self.assertEqual(wine(PROBE, "policy").stdout.decode().strip(), "allowed")
        wine("reg.exe", "add", POLICY_KEY, "/v", "CrashReports", "/t", "REG_DWORD", "/d", "0", "/f")
        try:
            self.assertEqual(wine(PROBE, "policy").stdout.decode().strip(), "off")
        finally:
            wine("reg.exe", "delete", POLICY_KEY, "/f")


if __name__ == "__main__":
    unittest.main(verbosity=2)
