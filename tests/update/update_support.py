"""What the update tests share: a test authority that WinHTTP in a private
Wine prefix trusts for localhost; the local game server serving an update
folder on https://localhost:8495; shell and doctor builds that look there
for their updates; and signed update descriptions, made with the studio's
own tool (scripts/make-update-manifest) or, for the cases the tool rightly
refuses to write, signed here with the same code.

Run by CTest, which sets QUARVELIN_BUILD_DIR, QUARVELIN_SOURCE_DIR and
QUARVELIN_WINE_RUN; each missing tool fails with what to install."""

import base64
import fcntl
import hashlib
import importlib.machinery
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.request
from contextlib import contextmanager
from pathlib import Path

SOURCE = Path(os.environ.get("QUARVELIN_SOURCE_DIR", Path(__file__).resolve().parents[2])).resolve()
BUILD = Path(os.environ.get("QUARVELIN_BUILD_DIR", SOURCE / "build")).resolve()
WINE_RUN = os.environ.get("QUARVELIN_WINE_RUN", str(BUILD / "wine-run"))

PORT = 8495
ORIGIN = f"https://localhost:{PORT}"
MANIFEST_URL = f"{ORIGIN}/desktop/update.json"
UPDATE_WORK = BUILD / "tests" / "update"
LOCALHOST_BUILD = UPDATE_WORK / "localhost-build"
BUILD_LOCK = Path("/tmp/quarvelin-build.lock")
MANIFEST_TOOL = SOURCE / "scripts" / "make-update-manifest"
DEV_KEY = SOURCE / "config" / "dev-update-key.pem"
DEV_PUBLIC_KEY = SOURCE / "config" / "dev-update-public-key.pem"
SETTINGS_KEY = r"HKCU\Software\Tavrilo\Quarvelin"
BUCKET_VALUE = "UpdateBucket"

os.environ.setdefault("QUARVELIN_SOURCE_DIR", str(SOURCE))
os.environ.setdefault("QUARVELIN_BUILD_DIR", str(BUILD))
sys.path.insert(0, str(SOURCE / "tests" / "crash"))
from crash_upload_test import make_authority_and_server_cert  # noqa: E402

# The studio tool's own code, for signing what it refuses to write.
_loader = importlib.machinery.SourceFileLoader("make_update_manifest", str(MANIFEST_TOOL))
_spec = importlib.util.spec_from_loader("make_update_manifest", _loader)
manifest_tool = importlib.util.module_from_spec(_spec)
_loader.exec_module(manifest_tool)


def require_tool(name, package):
    assert shutil.which(name), f"the update tests need {name}: apt-get install {package} (or run scripts/setup)"


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine(prefix, *args, env=None, timeout=300):
    """Runs a Windows program in the Wine prefix `prefix` (made on first use)."""
    env = dict(env or os.environ, QUARVELIN_WINEPREFIX=str(prefix))
    return subprocess.run([WINE_RUN, *map(str, args)], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout, env=env)


def stop_wine(prefix):
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(prefix)), capture_output=True,
                   timeout=60)


@contextmanager
def locked(lock_file):
    lock_file = Path(lock_file)
    lock_file.parent.mkdir(parents=True, exist_ok=True)
    with open(lock_file, "w") as handle:
        fcntl.flock(handle, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(handle, fcntl.LOCK_UN)


def _cmake(*args, cwd=SOURCE, timeout=3600):
    with locked(BUILD_LOCK):
        done = subprocess.run(["cmake", *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=timeout)
    assert done.returncode == 0, f"cmake {' '.join(map(str, args))}:\n{done.stdout[-4000:]}{done.stderr[-4000:]}"


# --- the test authority ----------------------------------------------------

def make_test_authority(folder):
    """ca.pem / ca.der (the authority), cert.pem / key.pem (localhost and
    127.0.0.1, signed by it) in folder; returns folder."""
    require_tool("openssl", "openssl")
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    make_authority_and_server_cert(folder)
    return folder


def trust_authority(prefix, authority_folder):
    """Adds the authority to the prefix's user Root store, as a machine whose
    owner trusts it would have it; product code never turns checks off."""
    probe = BUILD / "tests" / "bin" / "upload_probe.exe"
    if not probe.exists():
        _cmake("--build", BUILD, "--target", "upload_probe")
    trusted = wine(prefix, probe, "trust", windows_path(Path(authority_folder) / "ca.der"))
    assert trusted.returncode == 0, f"trusting the test authority failed: {trusted.stderr.decode(errors='replace')}"


# --- the local game server --------------------------------------------------

class UpdateServer:
    """The game server with an update folder, on https://localhost:8495."""

    def __init__(self, process, ready, log, port_lock):
        self.process = process
        self.port_lock = port_lock
        self.ready = ready
        self.log = log
        self.control = ready["control"]["url"]

    def set_mode(self, mode):
        """normal, outage (nothing listens on the port) ... see server/README.md."""
        request = urllib.request.Request(f"{self.control}/mode", data=mode.encode(), method="POST")
        with urllib.request.urlopen(request, timeout=30) as answer:
            assert answer.status == 200, f"mode {mode}: {answer.status}"

    def entries(self):
        """The verdict log so far."""
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines() if line.strip()]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        if not self.port_lock.closed:
            self.port_lock.close()  # the next test's server may listen now


PORT_WAIT_S = 1800


def _take_port(port):
    """Waits until no other update test's server holds the port (tests run by
    hand take turns as CTest's resource lock makes them)."""
    UPDATE_WORK.mkdir(parents=True, exist_ok=True)
    handle = open(UPDATE_WORK / f"port-{port}.lock", "w")
    deadline = time.monotonic() + PORT_WAIT_S
    while True:
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return handle
        except BlockingIOError:
            if time.monotonic() > deadline:
                handle.close()
                raise AssertionError(f"port {port} stayed taken by another update test for {PORT_WAIT_S} s")
            time.sleep(1)


def start_server(update_dir, authority_folder, *, port=PORT, log=None):
    """Starts server/game-server.mjs for host localhost on `port`, serving
    update_dir under /desktop/, with the authority's localhost certificate.
    Another update test's server on the same port is waited for; stop() hands
    the port on."""
    require_tool("node", "nodejs")
    port_lock = _take_port(port)
    authority_folder = Path(authority_folder)
    log = Path(log or authority_folder / "verdicts.jsonl")
    process = subprocess.Popen(
        ["node", str(SOURCE / "server" / "game-server.mjs"), "--game-host", "localhost", "--game-port", str(port),
         "--cdn-port", "0", "--control-port", "0", "--cert", str(authority_folder / "cert.pem"),
         "--key", str(authority_folder / "key.pem"), "--update-dir", str(update_dir), "--log", str(log),
         "--crash-dir", str(authority_folder / "crash-reports")],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line:
        process.wait(timeout=30)
        port_lock.close()
        raise AssertionError(f"the game server did not start on port {port}: {process.stderr.read()}")
    return UpdateServer(process, json.loads(line), log, port_lock)


def stop_server(server):
    server.stop()


# --- programs that update from localhost -------------------------------------

def base_version():
    match = re.search(r"project\(QuarvelinDesktop VERSION (\d+)\.(\d+)\.(\d+)", (SOURCE / "CMakeLists.txt").read_text())
    return tuple(int(part) for part in match.groups())


def version_of(build_number):
    """The four-number version a build with that build number carries."""
    return ".".join(map(str, (*base_version(), build_number)))


def build_localhost_programs(build_number):
    """Quarvelin.exe and quarvelin-doctor.exe (and the images beside them) of
    a build whose HomeUrl is https://localhost:8495, so its update URL is
    https://localhost:8495/desktop/update.json, carrying the development
    update key; in a folder of their own per build number, which is returned.
    One scratch tree serves every build number (only the version changes)."""
    folder = UPDATE_WORK / f"localhost-programs-{build_number}"
    with locked(UPDATE_WORK / "localhost-build.lock"):
        _cmake("--preset", "mingw", "-B", LOCALHOST_BUILD, "-DQUARVELIN_BUILD_TESTS=OFF",
               f"-DQUARVELIN_HOME_URL={ORIGIN}", f"-DQUARVELIN_BUILD_NUMBER={build_number}", timeout=900)
        _cmake("--build", LOCALHOST_BUILD, "--target", "Quarvelin", "quarvelin-doctor")
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for item in (LOCALHOST_BUILD / "bin").iterdir():
            if item.is_file() and item.suffix != ".debug":
                shutil.copy2(item, folder / item.name)
    for program in ("Quarvelin.exe", "quarvelin-doctor.exe"):
        assert (folder / program).is_file(), f"the localhost build made no {program}"
    return folder


def run_doctor_update(prefix, programs, staging_folder, timeout=300):
    """`quarvelin-doctor update --folder <staging_folder>`; returns
    (exit code, printed text)."""
    done = wine(prefix, Path(programs) / "quarvelin-doctor.exe", "update", "--folder", windows_path(staging_folder),
                timeout=timeout)
    return done.returncode, done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")


def set_bucket(prefix, bucket):
    """Presets the install's rollout bucket (0..99) in the prefix."""
    done = wine(prefix, "reg.exe", "add", SETTINGS_KEY, "/v", BUCKET_VALUE, "/t", "REG_DWORD", "/d", str(bucket), "/f")
    assert done.returncode == 0, done.stderr.decode(errors="replace")


# --- update descriptions -------------------------------------------------------

def make_manifest(folder, installer, version, *, url=None, rollout=100, notes=None, valid_days=None, expires=None,
                  key=DEV_KEY):
    """update.json and update.json.sig for `installer` (a file; copied into
    folder if it is elsewhere), written by scripts/make-update-manifest as
    scripts/package does; returns the manifest's fields."""
    require_tool("openssl", "openssl")
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    installer = Path(installer)
    if installer.parent.resolve() != folder.resolve():
        shutil.copyfile(installer, folder / installer.name)
        installer = folder / installer.name
    command = [sys.executable, str(MANIFEST_TOOL), "--installer", str(installer), "--version", version,
               "--rollout", str(rollout), "--key", str(key), "--out", str(folder)]
    if url is not None:
        command += ["--url", url]
    for language, text in (notes or {"en": "A test update"}).items():
        command += ["--note", f"{language}={text}"]
    if expires is not None:
        command += ["--expires", str(expires)]
    elif valid_days is not None:
        command += ["--valid-days", str(valid_days)]
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, f"make-update-manifest: {done.stdout}{done.stderr}"
    return json.loads((folder / "update.json").read_bytes())


def manifest_fields(installer_bytes, version, *, installer="QuarvelinSetup-test.exe", rollout=100,
                    notes=None, expires=None):
    """A manifest's fields for these installer bytes, to change before
    write_signed_manifest."""
    return {
        "product": "Quarvelin",
        "version": version,
        "installer": installer,
        "size": len(installer_bytes),
        "sha256": hashlib.sha256(installer_bytes).hexdigest(),
        "rollout": rollout,
        "notes": notes if notes is not None else {"en": "A test update"},
        "expires": expires if expires is not None else int(time.time()) + 30 * 86400,
    }


def manifest_bytes(fields):
    """The bytes the studio tool writes for these fields (fixed order, compact)."""
    return manifest_tool.manifest_bytes(fields)


def sign(data, key=DEV_KEY):
    """The base64 text of the raw r||s signature over data, as the tool makes it."""
    return manifest_tool.sign(data, Path(key).read_bytes())


def write_signed_manifest(folder, data, *, key=DEV_KEY, signature=None):
    """Writes data as update.json and its signature (or the given signature
    text) as update.json.sig, whatever they hold: for the manifests the
    studio tool refuses to make."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, dict):
        data = manifest_bytes(data)
    (folder / "update.json").write_bytes(data)
    (folder / "update.json.sig").write_text((signature if signature is not None else sign(data, key)) + "\n")
    return data


def make_other_key(folder):
    """A P-256 key no build carries."""
    require_tool("openssl", "openssl")
    key = Path(folder) / "other-update-key.pem"
    subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", str(key)],
                   check=True, capture_output=True)
    return key


def verifies(data, signature_text, public_key=DEV_PUBLIC_KEY):
    """True when the base64 raw signature verifies over data (openssl)."""
    return manifest_tool.verifies(data, signature_text, Path(public_key).read_bytes())


def raw_signature(signature_text):
    return base64.b64decode(signature_text.strip())
