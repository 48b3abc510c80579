#!/usr/bin/env python3
"""Checks the version information of the built programs, as Explorer's
Properties > Details reads it: each program's VERSIONINFO resource holds the
product name, its own description and file name, company "Tavrilo", a
copyright, and file and product versions equal to the configured version (in
the fixed binary part too); `quarvelin-doctor --version` prints the same; and
the installer, when given, carries the same version."""
import argparse
import os
import re
import struct
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_binaries import PeResources  # noqa: E402

RT_VERSION = 16
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def parse_block(data, offset):
    """One VS_VERSIONINFO-style node: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    if kind == 1:  # text: value_length counts UTF-16 units, the terminator included
        value = data[position:position + value_length * 2].decode("utf-16-le").rstrip("\0")
        position += value_length * 2
    else:
        value = data[position:position + value_length]
        position += value_length
    position = (position + 3) & ~3
    children = []
    while position < end:
        child = parse_block(data, position)
        children.append(child)
        position = (child[3] + 3) & ~3
    return key, value, children, end


def version_info(path):
    resources = PeResources(str(path)).resources(RT_VERSION)
    if 1 not in resources:
        return None
    key, fixed, children, _ = parse_block(resources[1], 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        return None
    signature = struct.unpack_from("<I", fixed, 0)[0]
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def parts(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, entries, _ in tables:
                strings.update({k: v for k, v, _, _ in entries})
    return {"signature": signature, "file": parts(file_ms, file_ls), "product": parts(product_ms, product_ls),
            "strings": strings}


def check_program(path, version, description):
    info = version_info(path)
    if info is None:
        fail(f"{path.name}: no version resource")
        return None
    if info["signature"] != VS_FIXEDFILEINFO_SIGNATURE:
        fail(f"{path.name}: the fixed version part has a bad signature")
    expected = {
        "ProductName": "Quarvelin",
        "CompanyName": "Tavrilo",
        "FileDescription": description,
        "OriginalFilename": path.name,
        "FileVersion": version,
        "ProductVersion": version,
    }
    for name, value in expected.items():
        if info["strings"].get(name) != value:
            fail(f"{path.name}: {name} is {info['strings'].get(name)!r}, expected {value!r}")
    if not re.fullmatch(r"Copyright \(C\) \d{4} Tavrilo", info["strings"].get("LegalCopyright", "")):
        fail(f"{path.name}: LegalCopyright is {info['strings'].get('LegalCopyright')!r}")
    for part in ("file", "product"):
        if info[part] != version:
            fail(f"{path.name}: the fixed {part} version is {info[part]}, expected {version}")
    print(f"{path.name}: {info['file']} {info['strings']}")
    return info


def check_doctor_version(wine_run, doctor, info):
    result = subprocess.run([wine_run, str(doctor), "--version"], capture_output=True, stdin=subprocess.DEVNULL,
                            timeout=120)
    output = result.stdout.decode("utf-8", errors="replace")
    if result.returncode != 0:
        fail(f"quarvelin-doctor --version exited with {result.returncode}")
    expected = (f"Product: {info['strings'].get('ProductName')}\n"
                f"Version: {info['strings'].get('ProductVersion')}\n"
                f"Company: {info['strings'].get('CompanyName')}\n"
                f"Copyright: {info['strings'].get('LegalCopyright')}\n")
    if output != expected:
        fail(f"quarvelin-doctor --version printed {output!r}, expected {expected!r}")
    extra = subprocess.run([wine_run, str(doctor), "--version", "extra"], capture_output=True,
                           stdin=subprocess.DEVNULL, timeout=120)
    if extra.returncode != 2:
        fail(f"quarvelin-doctor --version extra exited with {extra.returncode}, expected the usage error 2")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--shell", required=True)
    parser.add_argument("--doctor", required=True)
    parser.add_argument("--installer")
    args = parser.parse_args()
    check_program(Path(args.shell), args.version, "Quarvelin")
    doctor_info = check_program(Path(args.doctor), args.version, "Quarvelin support tool")
    if doctor_info:
        check_doctor_version(os.environ["QUARVELIN_WINE_RUN"], Path(args.doctor), doctor_info)
    if args.installer:
        info = version_info(Path(args.installer))
        if info is None or info["file"] != args.version or info["strings"].get("ProductVersion") != args.version:
            fail(f"the installer's version is {info and info['file']}, expected {args.version}")
    print("version checks:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
