#!/usr/bin/env python3
"""docs/signing.md's worked example, recomputed with an independent
HMAC-SHA256 (Python's hmac) under the development secret, so the contract the
game server's developers read cannot drift from what the client sends.

Usage: check_signing_doc.py <docs/signing.md> <config/dev-signing-secret.hex>
"""
import hashlib
import hmac
import re
import sys

doc = open(sys.argv[1], encoding="utf-8").read()
secret_hex = open(sys.argv[2], encoding="ascii").read().strip()
secret = bytes.fromhex(secret_hex)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def signature(second):
    return hmac.new(secret, f"desktop-app:{second}".encode("ascii"), hashlib.sha256).hexdigest()


check(len(secret) == 64, "the development secret is not 64 bytes")
check(f"\n    {secret_hex}\n" in doc, "the development secret's hex is not quoted as it is in the file")
quoted = re.search(r"the 64 ASCII bytes\s+`([^`]*)`", doc)
check(quoted is not None and quoted.group(1).encode("ascii") == secret,
      "the development secret's ASCII text differs from the file")

message = b"desktop-app:1700000000"
check(f"`desktop-app:1700000000`, {len(message)} bytes" in doc, "the worked message or its length")
check(f"hex `{message.hex()}`" in doc, "the worked message's hex")
check("X-Quarvelin-Timestamp: 1700000000\n" in doc, "the worked timestamp header")
check(f"X-Quarvelin-Signature: {signature(1700000000)}\n" in doc, "the worked signature header")

for second in ("0", "-1"):
    row = re.search(r"^\| `" + re.escape(second) + r"` \| (\d+) \| `([0-9a-f]{64})` \|$", doc, re.MULTILINE)
    if row is None:
        check(False, f"no table row for the timestamp {second}")
        continue
    check(int(row.group(1)) == len(f"desktop-app:{second}"), f"message length for {second}")
    check(row.group(2) == signature(second), f"signature for {second}")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("docs/signing.md's worked example matches HMAC-SHA256 under the development secret")
