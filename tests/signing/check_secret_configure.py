#!/usr/bin/env python3
"""Configure-time checks of the signing secret: a bad secret file, and a Release
configuration with the development secret, stop the configure step with a
message that says what is wrong; good ones pass. Configures only, without tests,
in one scratch build tree (so only the first run pays for compiler detection).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUARVELIN_SOURCE_DIR"]
TOOLCHAIN = os.path.join(SOURCE, "cmake", "toolchain-mingw-w64-x86_64-posix.cmake")
DEV_SECRET_FILE = os.path.join(SOURCE, "config", "dev-signing-secret.hex")
CUSTOM = bytes(range(0x80, 0xC0))  # 64 bytes, not the development secret

failures = []
scratch = tempfile.mkdtemp(prefix="quarvelin-secret-configure-")
build = os.path.join(scratch, "build")


def write(name, text):
    path = os.path.join(scratch, name)
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(text)
    return path


def studio_update_key():
    """A P-256 public key that is not the development one: a Release refuses
    the development update key just as it refuses the development secret."""
    private = os.path.join(scratch, "update-key.pem")
    public = os.path.join(scratch, "update-public-key.pem")
    subprocess.run(["openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", private], check=True,
                   capture_output=True)
    subprocess.run(["openssl", "ec", "-in", private, "-pubout", "-out", public], check=True, capture_output=True)
    return public


def configure(secret_file=None, build_type="RelWithDebInfo", allow_dev="OFF", update_key=None):
    command = ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", f"--toolchain={TOOLCHAIN}",
               "-DQUARVELIN_BUILD_TESTS=OFF", f"-DCMAKE_BUILD_TYPE={build_type}",
               f"-DQUARVELIN_ALLOW_DEV_SECRET={allow_dev}", "-DQUARVELIN_HOME_URL=https://play.quarvelin-studio.test",
               f"-DQUARVELIN_SIGNING_SECRET_FILE={secret_file or DEV_SECRET_FILE}"]
    if update_key:
        command.append(f"-DQUARVELIN_UPDATE_PUBLIC_KEY_FILE={update_key}")
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    # CMake wraps long messages; compare with the white space folded.
    return result.returncode, " ".join((result.stdout + result.stderr).split())


def expect(case, outcome, succeeds, *texts):
    code, output = outcome
    if (code == 0) != succeeds:
        failures.append(f"{case}: configure {'failed' if code else 'succeeded'}; output: {output[-800:]}")
        return
    for text in texts:
        if " ".join(text.split()) not in output:
            failures.append(f"{case}: output lacks {text!r}; output: {output[-800:]}")


try:
    custom = write("custom.hex", "\n  " + CUSTOM.hex().upper() + " \r\n\t")
    expect("custom secret with surrounding whitespace", configure(custom), True,
           f"Quarvelin signing secret: from {custom}")
    generated = open(os.path.join(build, "generated", "signing", "scrambled_signing_secret.cpp")).read()
    numbers = bytes(int(t, 16) for t in re.findall(r"0x([0-9a-fA-F]{1,2})\b", generated[generated.index("{"):generated.rindex("}")]))
    if numbers != bytes(b ^ 0x5A for b in CUSTOM):
        failures.append("the generated source does not hold the custom secret XOR 0x5A")
    cache = open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace").read()
    if CUSTOM.hex() in cache.lower():
        failures.append("the plain secret's hex text is in CMakeCache.txt")

    expect("development secret, no build type given",
           configure(DEV_SECRET_FILE, build_type=""), True, "the development secret")

    short = write("short.hex", CUSTOM.hex()[:127])
    expect("127 characters", configure(short), False, f"'{short}'", "holds 127 characters",
           "exactly 128 hex characters")
    long = write("long.hex", CUSTOM.hex() + "00")
    expect("130 characters", configure(long), False, f"'{long}'", "holds 130 characters")
    empty = write("empty.hex", "  \n")
    expect("only whitespace", configure(empty), False, f"'{empty}'", "holds 0 characters")
    junk = write("junk.hex", CUSTOM.hex()[:40] + "g" + CUSTOM.hex()[41:])
    expect("a non-hex character", configure(junk), False, f"'{junk}'", "not a hex digit at position 41")
    inner_space = write("inner.hex", CUSTOM.hex()[:64] + " " + CUSTOM.hex()[65:])
    expect("white space inside", configure(inner_space), False, f"'{inner_space}'", "not a hex digit at position 65")
    missing = os.path.join(scratch, "missing.hex")
    expect("missing file", configure(missing), False, f"'{missing}'", "does not exist")

    expect("Release with the development secret", configure(DEV_SECRET_FILE, build_type="Release"), False,
           "A Release build must not carry the development signing secret", "QUARVELIN_ALLOW_DEV_SECRET=ON")
    copy = os.path.join(scratch, "copy-of-dev.hex")
    shutil.copyfile(DEV_SECRET_FILE, copy)
    expect("Release with a copy of the development secret", configure(copy, build_type="Release"), False,
           "must not carry the development signing secret")
    expect("Release with the development secret, allowed",
           configure(DEV_SECRET_FILE, build_type="Release", allow_dev="ON"), True,
           "carries the development signing secret")
    expect("Release with a custom secret", configure(custom, build_type="Release", update_key=studio_update_key()), True,
           f"Quarvelin signing secret: from {custom}")
finally:
    shutil.rmtree(scratch, ignore_errors=True)

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("signing secret configure checks behave")
