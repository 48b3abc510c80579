#!/usr/bin/env python3
"""quarvelin-doctor sign against an independent HMAC-SHA256 (Python's hmac).

The doctor runs the shell's own request handler, so its three lines are the
headers the shell sets. Usage: check_doctor_sign.py <secret-file>
"""
import hashlib
import hmac
import os
import subprocess
import sys
import time

SECRET = bytes.fromhex(open(sys.argv[1], encoding="ascii").read().strip())
WINE_RUN = os.environ["QUARVELIN_WINE_RUN"]
DOCTOR = os.path.join(os.environ["QUARVELIN_BUILD_DIR"], "bin", "quarvelin-doctor.exe")
LATEST = (2**63 - 1) // 10_000_000  # the last second 100-ns ticks in 64 bits can express

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def doctor_sign(*args):
    return subprocess.run([WINE_RUN, DOCTOR, "sign", *args], capture_output=True, timeout=180)


def expected_lines(second):
    message = f"desktop-app:{second}".encode("ascii")
    signature = hmac.new(SECRET, message, hashlib.sha256).hexdigest()
    return (f"X-Quarvelin-Client: desktop-app\n"
            f"X-Quarvelin-Timestamp: {second}\n"
            f"X-Quarvelin-Signature: {signature}\n").encode("ascii")


def forbidden_texts():
    return [SECRET, SECRET.hex().encode(), SECRET.hex().upper().encode()]


assert len(SECRET) == 64
check(len(b"desktop-app:0") == 13 and len(b"desktop-app:1700000000") == 22, "message lengths")

# 0, ten digits, twelve digits, negative ones, and both ends of the range.
for second in [0, 1, 1700000000, 9999999999, 123456789012, -1, -86400, -123456789012, LATEST, -LATEST]:
    result = doctor_sign("--at", str(second))
    check(result.returncode == 0, f"--at {second}: exit code {result.returncode}, stderr {result.stderr[-300:]!r}")
    check(result.stdout == expected_lines(second), f"--at {second}: got {result.stdout!r}")
    for text in forbidden_texts():
        check(text not in result.stdout + result.stderr, f"--at {second}: the secret appears in the output")

# The current second.
before = int(time.time())
result = doctor_sign()
after = int(time.time())
check(result.returncode == 0, f"now: exit code {result.returncode}")
lines = result.stdout.decode("ascii", "replace").split("\n")
try:
    second = int(lines[1].removeprefix("X-Quarvelin-Timestamp: "))
    check(before - 1 <= second <= after + 1, f"now: second {second} outside [{before}, {after}]")
    check(result.stdout == expected_lines(second), f"now: got {result.stdout!r}")
except (IndexError, ValueError):
    check(False, f"now: unreadable output {result.stdout!r}")

# Malformed requests: a clear message and exit code 2, nothing on standard output.
for args in [["--at"], ["--at", ""], ["--at", "abc"], ["--at", "12x"], ["--at", "+5"], ["--at", " 5"],
             ["--at", "-"], ["--at", "1.5"], ["--at", "99999999999999999999"], ["--at", str(LATEST + 1)],
             ["--at", str(-LATEST - 1)], ["--at", "1", "2"], ["--when", "1"]]:
    result = doctor_sign(*args)
    check(result.returncode == 2, f"{args}: exit code {result.returncode}")
    check(result.stdout == b"", f"{args}: wrote {result.stdout!r}")
    check(b"quarvelin-doctor: sign: " in result.stderr, f"{args}: no message, stderr {result.stderr[-300:]!r}")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("doctor sign matches HMAC-SHA256 for every second checked")
