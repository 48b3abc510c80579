"""What a hostile server on the update URL can do at the HTTP level, and how
the update check answers it: redirects (on to another origin, down to http,
round in circles), bodies that never end or come compressed, a length that
lies, and a server that sends a byte at a time. quarvelin-doctor update of the
build that updates from https://localhost:8495 runs against a small server of
this test's own on that port (the game server answers only honestly), trusted
through a test authority in this test's own Wine prefix. Every refusal leaves
the staging folder empty; headers signed for the game's origin never travel
to another one."""

import gzip
import http.server
import os
import re
import shutil
import ssl
import sys
import tempfile
import threading
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import update_support as support  # noqa: E402

PREFIX = support.UPDATE_WORK / "wineprefix-network"
RUNNING_BUILD = 20  # the refusals test's build: the same programs serve both
NEWER = support.version_of(RUNNING_BUILD + 1)
INSTALLER_NAME = f"QuarvelinSetup-{NEWER}.exe"
SIGNED_HEADERS = ("x-quarvelin-client", "x-quarvelin-timestamp", "x-quarvelin-signature")
EXIT_REFUSED = 1
EXIT_STAGED = 10


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.seen.append((self.headers.get("Host", ""), self.path,
                                 {k.lower(): v for k, v in self.headers.items()}))
        answer = self.server.plan.get(self.path)
        if answer is None:
            self.send(404, b"not found\n")
            return
        try:
            answer(self)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass  # the client has hung up: what these answers wait for

    def send(self, status, body, **headers):
        self.send_response(status)
        headers.setdefault("Content-Length", str(len(body)))
        for name, value in headers.items():
            self.send_header(name.replace("_", "-"), value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()


def serve(body, **headers):
    return lambda handler: handler.send(200, body, **headers)


def redirect(location, status=302):
    return lambda handler: handler.send(status, b"", Location=location)


def endless(handler):
    handler.send_response(200)
    handler.send_header("Transfer-Encoding", "chunked")
    handler.end_headers()
    chunk = b"x" * 16384
    while True:
        handler.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))


def trickle(body):
    def answer(handler):
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        for byte in body:
            handler.wfile.write(bytes([byte]))
            handler.wfile.flush()
            if handler.server.stopping.wait(2):
                return
    return answer


class HostileServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, authority, port=support.PORT):
        # The update port is taken in turns with the other update tests.
        self.port_lock = support._take_port(port) if port == support.PORT else None  # noqa: SLF001
        super().__init__(("127.0.0.1", port), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(authority / "cert.pem", authority / "key.pem")
        self.socket = context.wrap_socket(self.socket, server_side=True)
        self.plan = {}
        self.seen = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.shutdown()
        self.server_close()
        if self.port_lock:
            self.port_lock.close()

    @property
    def port(self):
        return self.server_address[1]


class UpdateNetwork(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.programs = support.build_localhost_programs(RUNNING_BUILD)
        cls.scratch = Path(tempfile.mkdtemp(prefix="quarvelin-update-network-"))
        cls.addClassCleanup(shutil.rmtree, cls.scratch, True)
        authority = support.make_test_authority(cls.scratch / "authority")
        cls.addClassCleanup(support.stop_wine, PREFIX)
        support.trust_authority(PREFIX, authority)
        support.set_bucket(PREFIX, 50)
        published = cls.scratch / "published"
        installer = cls.scratch / INSTALLER_NAME
        installer.write_bytes(b"MZ" + os.urandom(100_000))
        support.make_manifest(published, installer, NEWER)
        cls.manifest = (published / "update.json").read_bytes()
        cls.signature = (published / "update.json.sig").read_bytes()
        cls.installer = installer.read_bytes()
        cls.server = HostileServer(authority)
        cls.addClassCleanup(cls.server.stop)
        # Another origin: the same host on a port of the system's choosing.
        cls.elsewhere = HostileServer(authority, port=0)
        cls.addClassCleanup(cls.elsewhere.stop)

    def honest(self, prefix="/desktop/"):
        return {f"{prefix}update.json": serve(self.manifest), f"{prefix}update.json.sig": serve(self.signature),
                f"{prefix}{INSTALLER_NAME}": serve(self.installer)}

    def run_case(self, plan):
        seen = []
        for server in (self.server, self.elsewhere):
            server.plan = plan
            server.seen = seen
        staging = Path(tempfile.mkdtemp(prefix="staging-", dir=self.scratch))
        code, output = support.run_doctor_update(PREFIX, self.programs, staging, timeout=300)
        return code, output, sorted(p.name for p in staging.iterdir()), list(seen)

    def test_a_redirect_to_another_origin_gets_no_signed_headers(self):
        other = f"localhost:{self.elsewhere.port}"
        plan = self.honest("/moved/")
        for name in ("update.json", "update.json.sig", INSTALLER_NAME):
            plan[f"/desktop/{name}"] = redirect(f"https://{other}/moved/{name}", 307)
        code, output, staged, seen = self.run_case(plan)
        self.assertEqual(code, EXIT_STAGED, output)
        self.assertEqual(staged, sorted(["update.json", "update.json.sig", INSTALLER_NAME]))
        here = [headers for host, _, headers in seen if host == f"localhost:{support.PORT}"]
        there = [(path, headers) for host, path, headers in seen if host == other]
        self.assertEqual(len(here), 3, seen)
        self.assertEqual(len(there), 3, seen)
        for headers in here:  # the doctor of this build signs for its own origin...
            self.assertIn("x-quarvelin-signature", headers)
        for path, headers in there:  # ...and for nobody else
            for name in SIGNED_HEADERS:
                self.assertNotIn(name, headers, f"{name} was sent on to https://{other}{path}")

    def test_each_hostile_answer_is_refused_and_leaves_nothing_staged(self):
        # (what, the plan, the verdict line that decides)
        cases = [
            ("a redirect down to http",
             {"/desktop/update.json": redirect(f"http://localhost:{support.PORT}/desktop/update.json")},
             r"^Verdict: manifest: .*redirected to a URL that is not https.*: refused"),
            ("redirects in a circle",
             {"/desktop/update.json": redirect("/desktop/update.json?again"),
              "/desktop/update.json?again": redirect("/desktop/update.json")},
             r"^Verdict: manifest: .*redirected .*too many times.*: refused"),
            ("a redirect to a URL that is not one",
             {"/desktop/update.json": redirect("https://local host/update.json")},
             r"^Verdict: manifest: .*redirected.*: refused"),
            ("a manifest that never ends", {"/desktop/update.json": endless},
             r"^Verdict: size: .*over 65536 bytes: refused"),
            ("a compressed manifest",
             {**self.honest(), "/desktop/update.json": serve(gzip.compress(self.manifest), Content_Encoding="gzip")},
             r"^Verdict: signature: .*does not verify.*: refused"),
            ("an installer that never ends", {**self.honest(), f"/desktop/{INSTALLER_NAME}": endless},
             r"^Verdict: download: .*larger than the manifest's size.*: refused"),
            ("an installer whose length says less than it sends",
             {**self.honest(),
              f"/desktop/{INSTALLER_NAME}": serve(self.installer, Content_Length=str(len(self.installer) - 10))},
             r"^Verdict: download: .*ended after \d+ of \d+ bytes.*: refused"),
            ("a manifest sent a byte at a time", {**self.honest(), "/desktop/update.json": trickle(self.manifest)},
             r"^Verdict: manifest: .*too slowly.*: refused"),
        ]
        for what, plan, verdict in cases:
            with self.subTest(what):
                code, output, staged, _ = self.run_case(plan)
                self.assertEqual(code, EXIT_REFUSED, f"{what}:\n{output}")
                self.assertRegex(output, re.compile(verdict, re.MULTILINE), f"{what}:\n{output}")
                self.assertRegex(output, re.compile(r"^Decision: refused", re.MULTILINE), what)
                self.assertEqual(staged, [], f"{what}: the staging folder was left holding {staged}")

    def test_an_honest_server_is_asked_for_each_file_once(self):
        code, output, staged, seen = self.run_case(self.honest())
        self.assertEqual(code, EXIT_STAGED, output)
        self.assertEqual([path for _, path, _ in seen],
                         ["/desktop/update.json", "/desktop/update.json.sig", f"/desktop/{INSTALLER_NAME}"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
