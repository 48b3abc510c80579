#!/usr/bin/env python3
"""quarvelin-doctor page loader|error under Wine: UTF-8 pages with the
images from beside the doctor and no placeholder left, and the page's size
against the web view's limit on standard error; a 3 MB logo is left out with
a word on standard error; bad arguments give the usage message on standard
error and exit code 2.

usage: doctor_page_test.py quarvelin-doctor.exe"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile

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

    # Standard error says how large each page is against the web view's limit.
    for page in ("loader", "error"):
        code, out, err = run(doctor, "page", page)
        size = len(out.decode("utf-8").encode("utf-16-le"))
        check(f"page: {size} bytes of UTF-16 text, {size * 100 // 2097152}% of the web view's limit of 2097152"
              .encode() in err, f"page {page}: no size line on standard error: {err!r}")

    # A 3 MB logo beside the doctor: the page is built without it, within the
    # limit, and standard error names the file.
    with tempfile.TemporaryDirectory(prefix="quarvelin-doctor-big-logo-") as folder:
        copy = os.path.join(folder, os.path.basename(doctor))
        shutil.copy2(doctor, copy)
        shutil.copy2(os.path.join(directory, "app_icon.png"), folder)
        with open(os.path.join(folder, "tavrilo_logo.png"), "wb") as f:
            f.write(os.urandom(3_000_000))
        code, out, err = run(copy, "page", "loader")
        check(code == 0, f"3 MB logo: exit code {code}: {err!r}")
        page = out.decode("utf-8")
        check(len(page.encode("utf-16-le")) <= 2097152, "3 MB logo: the page is over the limit")
        check('<img src="" alt="Tavrilo">' in page, "3 MB logo: the logo is not left out")
        check(f'<img src="{icon}" alt="Quarvelin">' in page, "3 MB logo: the icon went too")
        check(b"Quarvelin: tavrilo_logo.png left out of the start-up page: too large" in err,
              f"3 MB logo: standard error does not name the file: {err!r}")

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
