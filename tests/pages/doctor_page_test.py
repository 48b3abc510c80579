#!/usr/bin/env python3
"""quarvelin-doctor page loader|error under Wine: UTF-8 pages with the
images from beside the doctor and no placeholder left; bad arguments give
the usage message on standard error and exit code 2.

usage: doctor_page_test.py quarvelin-doctor.exe"""
import base64
import os
import re
import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(doctor, *args):
    result = subprocess.run([os.environ["QUARVELIN_WINE_RUN"], doctor, *args], capture_output=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


def data_uri(path):
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return ""
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()


def main():
    doctor = sys.argv[1]
    directory = os.path.dirname(doctor)
    icon = data_uri(os.path.join(directory, "app_icon.png"))
    logo = data_uri(os.path.join(directory, "tavrilo_logo.png"))
    check(icon and logo, "the images are not beside the doctor")

    code, out, err = run(doctor, "page", "loader")
    check(code == 0, f"page loader: exit code {code}: {err!r}")
    loader = out.decode("utf-8")  # raises on anything but UTF-8
    check(not re.search(r"%[A-Z][A-Z_]*%", loader), "page loader: a placeholder is left")
    check(f'<img src="{logo}" alt="Tavrilo">' in loader, "page loader: logo data URI missing")
    check(f'<img src="{icon}" alt="Quarvelin">' in loader, "page loader: icon data URI missing")
    check("Ostrzeżenie: przeczytaj przed rozpoczęciem gry" in loader, "page loader: Polish title damaged")
    check("objawów — ból oczu" in loader, "page loader: em dash damaged")
    check("\r" not in loader, "page loader: carriage returns in the output")

    code, out, err = run(doctor, "page", "error")
    check(code == 0, f"page error: exit code {code}: {err!r}")
    error = out.decode("utf-8")
    check(not re.search(r"%[A-Z][A-Z_]*%", error), "page error: a placeholder is left")
    check(f'<img src="{icon}" alt="Quarvelin">' in error, "page error: icon data URI missing")
    check("Nie można połączyć się z serwerem" in error, "page error: Polish title damaged")

    for args in (["page"], ["page", "splash"], ["page", "loader", "extra"], ["page", "LOADER"]):
        code, out, err = run(doctor, *args)
        check(code == 2, f"{' '.join(args)}: exit code {code}, expected 2")
        check(out == b"", f"{' '.join(args)}: wrote to standard output")
        check(b"usage: quarvelin-doctor" in err, f"{' '.join(args)}: no usage message on standard error")

    for failure in failures:
        print("FAIL:", failure)
    print("doctor page:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
