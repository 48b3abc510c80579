#!/usr/bin/env python3
"""Configure-time update keys and URL. QUARVELIN_UPDATE_PUBLIC_KEY_FILE takes a
P-256 public key PEM, or a ;-list of them, and the build carries exactly their
X and Y in the order given (read here with openssl, apart from the build's own
reading); garbage, a key on another curve, a private key and a missing file
stop the configure step naming the file. A Release refuses the development
public key, recognised by its value wherever its file lies, also inside a
list, unless QUARVELIN_ALLOW_DEV_SECRET=ON. QUARVELIN_UPDATE_URL is https or
empty (updates off), its default the game's origin plus /desktop/update.json.
Configures only, without tests, in one scratch build tree."""
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUARVELIN_SOURCE_DIR"]
TOOLCHAIN = os.path.join(SOURCE, "cmake", "toolchain-mingw-w64-x86_64-posix.cmake")
DEV_PUBLIC_KEY = os.path.join(SOURCE, "config", "dev-update-public-key.pem")
STUDIO_ORIGIN = "https://play.quarvelin-studio.test"
DEV_REFUSAL = "A Release build must not carry the development update key"
NOT_A_KEY = "is not a PEM file with an ECDSA P-256 (prime256v1) public key"

failures = []
scratch = tempfile.mkdtemp(prefix="quarvelin-update-keys-configure-")
build = os.path.join(scratch, "build")


def openssl(*args):
    if shutil.which("openssl") is None:
        sys.exit("FAIL: this test needs openssl (Debian package openssl)")
    return subprocess.run(["openssl", *args], capture_output=True, check=True).stdout


def make_key(name, curve="prime256v1"):
    private = os.path.join(scratch, name + ".pem")
    public = os.path.join(scratch, name + "-public.pem")
    openssl("ecparam", "-name", curve, "-genkey", "-noout", "-out", private)
    openssl("ec", "-in", private, "-pubout", "-out", public)
    return private, public


def point(public_pem):
    return openssl("ec", "-pubin", "-in", public_pem, "-outform", "DER")[-64:]


def configure(keys, build_type="RelWithDebInfo", allow_dev="OFF", url=None):
    command = ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", f"--toolchain={TOOLCHAIN}",
               "-DQUARVELIN_BUILD_TESTS=OFF", "-DQUARVELIN_BUILD_INSTALLER=OFF", f"-DCMAKE_BUILD_TYPE={build_type}",
               f"-DQUARVELIN_SIGNING_SECRET_FILE={secret_file}", f"-DQUARVELIN_HOME_URL={STUDIO_ORIGIN}",
               f"-DQUARVELIN_ALLOW_DEV_SECRET={allow_dev}", f"-DQUARVELIN_UPDATE_PUBLIC_KEY_FILE={';'.join(keys)}",
               f"-DQUARVELIN_UPDATE_URL={'<HomeUrl>/desktop/update.json' if url is None else url}"]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    return result.returncode, " ".join((result.stdout + result.stderr).split())


def carried_keys():
    with open(os.path.join(build, "generated", "update", "carried_update_keys.cpp"), encoding="utf-8") as f:
        text = f.read()
    return [bytes(int(b, 16) for b in re.findall(r"0x([0-9a-f]{2})", group))
            for group in re.findall(r"\{\{([^}]*)\}\}", text)]


def configured_update_url():
    with open(os.path.join(build, "generated", "build_config.h"), encoding="utf-8") as f:
        return re.search(r'#define QUARVELIN_UPDATE_URL L"([^"]*)"', f.read()).group(1)


def key_cases(studio, second, p384_public, studio_private, dev_copy):
    garbage = os.path.join(scratch, "garbage.pem")
    with open(garbage, "w") as f:
        f.write("-----BEGIN PUBLIC KEY-----\nbm90IGEga2V5\n-----END PUBLIC KEY-----\n")
    # (name, keys, build type, allow dev, accepted, text the output must hold)
    return [
        ("the development key by default", [DEV_PUBLIC_KEY], "RelWithDebInfo", "OFF", True, "the development key"),
        ("a studio key", [studio], "RelWithDebInfo", "OFF", True, "Quarvelin update key: " + studio),
        ("two keys, for rotation", [studio, second], "Release", "OFF", True, "Quarvelin update key: " + second),
        ("the development key in Release", [DEV_PUBLIC_KEY], "Release", "OFF", False, DEV_REFUSAL),
        ("a copy of the development key in Release", [dev_copy], "Release", "OFF", False, DEV_REFUSAL),
        ("the development key second in a list in Release", [studio, DEV_PUBLIC_KEY], "Release", "OFF", False,
         DEV_REFUSAL),
        ("the development key in Release, allowed", [DEV_PUBLIC_KEY], "Release", "ON", True,
         "This Release build carries the development update key"),
        ("a studio key in Release", [studio], "Release", "OFF", True, "Quarvelin update key: " + studio),
        ("garbage", [garbage], "RelWithDebInfo", "OFF", False, NOT_A_KEY),
        ("a P-384 key", [p384_public], "RelWithDebInfo", "OFF", False, NOT_A_KEY),
        ("a private key", [studio_private], "RelWithDebInfo", "OFF", False, NOT_A_KEY),
        ("garbage second in a list", [studio, garbage], "RelWithDebInfo", "OFF", False, NOT_A_KEY),
        ("a missing file", [os.path.join(scratch, "missing.pem")], "RelWithDebInfo", "OFF", False,
         "does not exist or is not a file"),
    ]


URL_CASES = [
    # (given, accepted, used or refusal text)
    (None, True, STUDIO_ORIGIN + "/desktop/update.json"),
    ("https://cdn.quarvelin-studio.test/desktop/update.json", True,
     "https://cdn.quarvelin-studio.test/desktop/update.json"),
    ("<HomeUrl>/beta/update.json", True, STUDIO_ORIGIN + "/beta/update.json"),
    ("", True, ""),
    ("http://cdn.quarvelin-studio.test/update.json", False, "which is not an https URL"),
    ("ftp://cdn.quarvelin-studio.test/update.json", False, "which is not an https URL"),
    ("https://cdn.quarvelin-studio.test/up date.json", False, "which is not an https URL"),
    ("cdn.quarvelin-studio.test/update.json", False, "which is not an https URL"),
]


def main():
    global secret_file
    try:
        secret_file = os.path.join(scratch, "production-secret.hex")
        with open(secret_file, "w") as f:
            f.write(secrets.token_hex(64) + "\n")
        studio_private, studio = make_key("studio")
        _, second = make_key("second")
        _, p384_public = make_key("p384", "secp384r1")
        dev_copy = os.path.join(scratch, "copied-dev-key.pem")
        shutil.copyfile(DEV_PUBLIC_KEY, dev_copy)
        for name, keys, build_type, allow_dev, accepted, text in key_cases(studio, second, p384_public,
                                                                          studio_private, dev_copy):
            code, output = configure(keys, build_type, allow_dev)
            if (code == 0) != accepted:
                failures.append(f"{name}: configure {'failed' if code else 'succeeded'}: {output[-700:]}")
                continue
            if text not in output:
                failures.append(f"{name}: the output lacks {text!r}: {output[-700:]}")
            if not accepted:
                continue
            expected = [point(key) for key in keys]
            if carried_keys() != expected:
                failures.append(f"{name}: the build carries {[k.hex() for k in carried_keys()]}, "
                                f"expected {[k.hex() for k in expected]}")
            if build_type == "Release" and allow_dev == "OFF" and "development update key" in output:
                failures.append(f"{name}: a studio key was called the development key: {output[-700:]}")
        for given, accepted, expected in URL_CASES:
            code, output = configure([studio], url=given)
            if (code == 0) != accepted:
                failures.append(f"URL {given!r}: configure {'failed' if code else 'succeeded'}: {output[-700:]}")
            elif accepted and configured_update_url() != expected:
                failures.append(f"URL {given!r}: the build uses {configured_update_url()!r}, expected {expected!r}")
            elif not accepted and expected not in output:
                failures.append(f"URL {given!r}: the message lacks {expected!r}: {output[-700:]}")
            if accepted and given == "" and "updates: off" not in output:
                failures.append(f"URL '': the configure step does not say updates are off: {output[-700:]}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("update keys configure:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
