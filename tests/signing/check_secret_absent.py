#!/usr/bin/env python3
"""The plain signing secret lies in no built program and no generated source.

Usage: check_secret_absent.py <secret-file> <generated-source>
Every file in <build>/bin is searched for the secret's bytes and its hex text
(either case, 8- and 16-bit); Quarvelin.exe and quarvelin-doctor.exe must be
among them. The generated source must hold only the scrambled bytes.
"""
import os
import re
import sys

secret = bytes.fromhex(open(sys.argv[1], encoding="ascii").read().strip())
generated = sys.argv[2]
bin_dir = os.path.join(os.environ["QUARVELIN_BUILD_DIR"], "bin")
scrambled = bytes(b ^ 0x5A for b in secret)

patterns = {"plain bytes": secret}
for case, text in (("lower-case hex", secret.hex()), ("upper-case hex", secret.hex().upper())):
    patterns[case] = text.encode("ascii")
    patterns[case + " (UTF-16)"] = text.encode("utf-16-le")
# A program that lost half the secret would still leak the rest.
patterns["first half of the plain bytes"] = secret[:32]
patterns["second half of the plain bytes"] = secret[32:]

failures = []
for required in ("Quarvelin.exe", "quarvelin-doctor.exe"):
    if not os.path.isfile(os.path.join(bin_dir, required)):
        failures.append(f"{required} is not built in {bin_dir}")

for name in sorted(os.listdir(bin_dir)):
    path = os.path.join(bin_dir, name)
    if not os.path.isfile(path):
        continue
    data = open(path, "rb").read()
    for what, pattern in patterns.items():
        if pattern in data:
            failures.append(f"{name} contains the secret's {what}")

# The scan looks at the right bytes: the shell signs, so it carries the scrambled form.
shell = os.path.join(bin_dir, "Quarvelin.exe")
if os.path.isfile(shell) and scrambled not in open(shell, "rb").read():
    failures.append("Quarvelin.exe does not carry the scrambled secret; the scan proves nothing")

source = open(generated, encoding="ascii").read()
numbers = bytes(int(token, 16) for token in re.findall(r"0x([0-9a-fA-F]{1,2})\b", source[source.index("{"):source.rindex("}")]))
if numbers != scrambled:
    failures.append(f"{generated} does not hold exactly the 64 scrambled bytes")
lowered = source.lower()
if secret.hex() in lowered.replace(" ", "").replace(",", "").replace("0x", ""):
    failures.append(f"{generated} holds the plain secret's hex text")
if secret in source.encode("ascii"):
    failures.append(f"{generated} holds the plain secret")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("no plain secret in", bin_dir, "or", generated)
