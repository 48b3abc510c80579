#!/usr/bin/env python3
"""Writes the C++ header of signed fixtures the update unit tests read: two
installers, manifests naming them, their signatures under the development
key and under a second key made here (so a two-key build is tried), a third
key that signed nothing of ours, and signatures of the wrong length. Run at
build time with the openssl the build found.

usage: make_update_fixtures.py OPENSSL DEV_PRIVATE_KEY OUTPUT_HEADER CONFIGURED_PUBLIC_KEY...

The public keys the build was configured with are written too (ConfiguredKeys),
read here apart from the build's own reading of them."""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

P256_DER_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d03010703420004")


def run(openssl, *args, data=None):
    return subprocess.run([openssl, *args], input=data, capture_output=True, check=True).stdout


def public_point(openssl, private_key, public=False):
    der = run(openssl, "ec", *(["-pubin"] if public else []), "-in", private_key, "-pubout", "-outform", "DER")
    if not der.startswith(P256_DER_PREFIX) or len(der) != len(P256_DER_PREFIX) + 64:
        raise SystemExit(f"{private_key} is not a P-256 key")
    return der[-64:]


def der_integer(data, at):
    if data[at] != 0x02:
        raise SystemExit("signature: INTEGER expected")
    length = data[at + 1]
    value = data[at + 2:at + 2 + length].lstrip(b"\0")
    return value.rjust(32, b"\0"), at + 2 + length


def raw_signature(openssl, private_key, message):
    """The raw r||s CNG wants, from openssl's DER SEQUENCE { r, s }."""
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(message)
    try:
        der = run(openssl, "dgst", "-sha256", "-sign", private_key, f.name)
    finally:
        os.unlink(f.name)
    r, at = der_integer(der, 2)
    s, _ = der_integer(der, at)
    return r + s


def manifest(version, installer, data, rollout=100):
    body = {"product": "Quarvelin", "version": version, "installer": installer, "size": len(data),
            "sha256": hashlib.sha256(data).hexdigest(), "rollout": rollout,
            "notes": {"en": "Fixes", "pl": "Poprawki"}, "expires": 4102444800}
    return json.dumps(body, separators=(",", ":")).encode()


def c_bytes(data):
    return "{" + ",".join(str(b) for b in data) + "}"


def c_string(data):
    return '"' + "".join(f"\\x{b:02x}" for b in data) + '"'


def main():
    openssl, dev_key, output = sys.argv[1:4]
    configured = [public_point(openssl, path, public=True) for path in sys.argv[4:]]
    folder = tempfile.mkdtemp(prefix="quarvelin-update-fixtures-")
    keys = [dev_key]
    for name in ("second", "stranger"):
        path = os.path.join(folder, name + ".pem")
        run(openssl, "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", path)
        keys.append(path)
    older = bytes((i * 7 + 3) % 251 for i in range(3000))
    newer = bytes((i * 13 + 5) % 253 for i in range(4100))
    older_manifest = manifest("9.1.0.7", "QuarvelinSetup-9.1.0.7.exe", older)
    newer_manifest = manifest("9.2.0.0", "QuarvelinSetup-9.2.0.0.exe", newer)
    points = [public_point(openssl, key) for key in keys]
    dev_signature = raw_signature(openssl, keys[0], older_manifest)
    lines = [
        "// Generated at build time by tests/update/make_update_fixtures.py. Do not edit.",
        "#pragma once",
        "#include <string_view>",
        '#include "update/manifest_signature.h"',
        "namespace quarvelin::fixtures {",
        f"inline constexpr UpdatePublicKey DevKey = {{{c_bytes(points[0])}}};",
        f"inline constexpr UpdatePublicKey SecondKey = {{{c_bytes(points[1])}}};",
        f"inline constexpr UpdatePublicKey StrangerKey = {{{c_bytes(points[2])}}};",
    ]
    lines.append("inline constexpr UpdatePublicKey ConfiguredKeys[] = {" +
                 ", ".join("{" + c_bytes(point) + "}" for point in configured) + "};")
    for name, data in (("OlderInstaller", older), ("NewerInstaller", newer), ("OlderManifest", older_manifest),
                       ("NewerManifest", newer_manifest)):
        lines.append(f"inline constexpr std::string_view {name}{{{c_string(data)}, {len(data)}}};")
    texts = {
        "OlderSignedByDev": base64.b64encode(dev_signature).decode() + "\n",
        "OlderSignedBySecond": base64.b64encode(raw_signature(openssl, keys[1], older_manifest)).decode() + "\n",
        "OlderSignedByStranger": base64.b64encode(raw_signature(openssl, keys[2], older_manifest)).decode() + "\n",
        "NewerSignedByDev": base64.b64encode(raw_signature(openssl, keys[0], newer_manifest)).decode() + "\n",
        "OlderSignature63": base64.b64encode(dev_signature[:63]).decode(),
        "OlderSignature65": base64.b64encode(dev_signature + b"\0").decode(),
    }
    for name, text in texts.items():
        lines.append(f'inline constexpr std::string_view {name} = "{text.strip()}\\n";')
    lines.append("}  // namespace quarvelin::fixtures")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    for name in ("second", "stranger"):
        os.unlink(os.path.join(folder, name + ".pem"))
    os.rmdir(folder)


if __name__ == "__main__":
    main()
