"""Shared by the installer tests: builds installers from the build's own files
(optionally signed with a throwaway certificate or stamped with another
version), makes that certificate, and runs Windows programs in a Wine prefix of
their own that stands for a player's machine.

Needs QUARVELIN_BUILD_DIR and QUARVELIN_WINE_RUN (CTest's script-test
environment provides them)."""

import json
import os
import shutil
import subprocess
from pathlib import Path

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarvelin"


def build_dir():
    return Path(os.environ["QUARVELIN_BUILD_DIR"]).resolve()


def config():
    return json.loads((build_dir() / "installer" / "installer_build.json").read_text())


def installed_files():
    return config()["files"].split("|")


def older_than(version):
    """The version one step below version (a.b.c.d)."""
    numbers = [int(n) for n in version.split(".")]
    for i in reversed(range(4)):
        if numbers[i] > 0:
            numbers[i] -= 1
            numbers[i + 1:] = [65535] * (3 - i)
            return ".".join(map(str, numbers))
    raise AssertionError(f"no version below {version}")


def make_certificate(folder):
    """A self-signed code-signing certificate and its key, made for this run
    only: (certificate PEM, key PEM)."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    cert, key = folder / "codesign-cert.pem", folder / "codesign-key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "2",
                    "-subj", "/CN=Tavrilo test signing/O=Tavrilo", "-addext", "extendedKeyUsage=codeSigning",
                    "-addext", "keyUsage=digitalSignature", "-keyout", str(key), "-out", str(cert)],
                   check=True, capture_output=True)
    return cert, key


def variant_programs(folder):
    """A copy of the built files, each with other bytes and still working: the
    programs' link time stamp changed, the images with bytes after their end.
    An installer built from them stands for another build of the same version,
    whose files can be told from the built ones byte by byte."""
    c = config()
    folder = Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name in installed_files():
        data = bytearray((Path(c["programs_dir"]) / name).read_bytes())
        if name.endswith(".exe"):
            pe = int.from_bytes(data[0x3C:0x40], "little")
            if data[pe:pe + 4] != b"PE\0\0":
                raise AssertionError(f"{name} is not a PE file")
            stamp = pe + 8  # COFF header, TimeDateStamp
            data[stamp:stamp + 4] = (int.from_bytes(data[stamp:stamp + 4], "little") ^ 0x5A5A).to_bytes(4, "little")
        else:
            data += b"variant"
        (folder / name).write_bytes(bytes(data))
    return folder


def build_installer(output, stage, version=None, certificate=None, programs_dir=None):
    """Builds an installer from the built programs (or from programs_dir);
    returns the build's output (stdout and stderr together). certificate:
    (cert, key) or None."""
    c = config()
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUARVELIN_CODESIGN_")}
    if certificate:
        env["QUARVELIN_CODESIGN_CERT"], env["QUARVELIN_CODESIGN_KEY"] = map(str, certificate)
    command = [c["cmake"], f"-DMAKENSIS={c['makensis']}", f"-DNSI={c['nsi']}", f"-DPROGRAMS_DIR={programs_dir or c['programs_dir']}",
               f"-DFILES={c['files']}", f"-DSIGN_SCRIPT={c['sign_script']}", f"-DSTAGE={stage}",
               f"-DOUTPUT={output}"]
    if version:
        command.append(f"-DVERSION={version}")
    command += ["-P", c["build_script"]]
    result = subprocess.run(command, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"building the installer failed:\n{result.stdout}\n{result.stderr}")
    return result.stdout + result.stderr


def verify_signature(path, ca_file):
    """True when osslsigncode verifies the file's signature up to ca_file."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca_file), "-in", str(path)],
                            capture_output=True, text=True)
    return result.returncode == 0, result.stdout + result.stderr


class PlayerMachine:
    """A Wine prefix of its own, made fresh: a machine the game was never on."""

    def __init__(self, name):
        self.prefix = build_dir() / "installer-tests" / name
        self.stop()
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.prefix.parent.mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ, QUARVELIN_WINEPREFIX=str(self.prefix))
        # Programs started by other helpers (the e2e harness) use this prefix too.
        os.environ["QUARVELIN_WINEPREFIX"] = str(self.prefix)
        self.run(["cmd", "/c", "exit", "0"])
        self.local_appdata = self.unix_path(self.expand("%LOCALAPPDATA%"))
        self.appdata = self.unix_path(self.expand("%APPDATA%"))
        self.profile = self.unix_path(self.expand("%USERPROFILE%"))

    def run(self, args, timeout=300):
        return subprocess.run([os.environ["QUARVELIN_WINE_RUN"], *map(str, args)], env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def start(self, args, env=None):
        """Starts a Windows program without waiting. Wine runs it in the
        process started here: its pid is the program's own (to kill it)."""
        return subprocess.Popen([os.environ["QUARVELIN_WINE_RUN"], *map(str, args)], env=env or self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def expand(self, text):
        out = self.run(["cmd", "/c", "echo", text]).stdout.decode(errors="replace").strip()
        if not out or "%" in out:
            raise AssertionError(f"Wine did not expand {text}: {out!r}")
        return out

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        if drive.upper() != "C":
            raise AssertionError(f"expected a path on C:, got {windows_path}")
        return self.prefix / "drive_c" / rest.strip("\\").replace("\\", "/")

    def windows_path(self, unix_path):
        relative = Path(unix_path).relative_to(self.prefix / "drive_c")
        return "C:\\" + str(relative).replace("/", "\\")

    def registry_values(self, key):
        """{name: value} of a registry key, or None when it does not exist."""
        result = self.run(["reg", "query", key])
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode(errors="replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                value = parts[2] if len(parts) == 3 else ""
                values[parts[0]] = int(value, 16) if parts[1] == "REG_DWORD" else value
        return values

    def stop(self):
        if self.prefix.exists():
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(self.prefix)),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
