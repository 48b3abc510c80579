#!/usr/bin/env python3
"""Installs a small probe program and app_icon.png in a directory whose
Windows path is longer than 260 characters, runs it under Wine, and checks
that it finds its own directory and that the error page it builds there
embeds the image beside it.

usage: deep_install_test.py PROBE.exe APP_ICON.png"""
import base64
import os
import shutil
import subprocess
import sys


def windows_path(unix_path):
    return "Z:" + unix_path.replace("/", "\\")


def main():
    probe, icon = sys.argv[1], sys.argv[2]
    wine_run = os.environ["QUARVELIN_WINE_RUN"]
    root = os.path.join(os.environ["QUARVELIN_BUILD_DIR"], "tests", "deep-install")
    shutil.rmtree(root, ignore_errors=True)
    deep = root
    index = 0
    while len(windows_path(deep)) <= 300:
        index += 1
        deep = os.path.join(deep, f"level-{index:02d}-" + "q" * 40)
    os.makedirs(deep)
    shutil.copy(probe, os.path.join(deep, "probe.exe"))
    shutil.copy(icon, os.path.join(deep, "app_icon.png"))

    result = subprocess.run([wine_run, os.path.join(deep, "probe.exe")], capture_output=True, timeout=120)
    output = result.stdout.decode("utf-8", "replace")
    print(output)
    fields = dict(line.split("=", 1) for line in output.splitlines() if "=" in line)

    failures = []
    expected_directory = windows_path(deep)
    if fields.get("directory", "").lower() != expected_directory.lower():
        failures.append(f"directory: expected {expected_directory!r} ({len(expected_directory)} characters), got {fields.get('directory')!r}")
    with open(icon, "rb") as f:
        expected_length = len("data:image/png;base64,") + len(base64.b64encode(f.read()))
    if fields.get("icon_uri_length") != str(expected_length):
        failures.append(f"icon data URI length: expected {expected_length}, got {fields.get('icon_uri_length')}")
    if result.returncode != 0:
        failures.append(f"probe exit code {result.returncode}; stderr: {result.stderr.decode(errors='replace')}")
    shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("deep install:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
