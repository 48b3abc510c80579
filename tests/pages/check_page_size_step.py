#!/usr/bin/env python3
"""The build step that checks the shipped images fit into the pages: the
images in assets/ pass; a 3 MB logo or icon stops the build with a message
naming the file, the page and the web view's limit.

usage: check_page_size_step.py <cmake> <source dir>"""
import os
import subprocess
import sys
import tempfile

failures = []


def run(cmake, source, icon, logo):
    command = [cmake,
               f"-DCONSTANTS={source}/config/app_constants.h",
               f"-DLOADER_TEMPLATE={source}/pages/templates/loader_page.html",
               f"-DERROR_TEMPLATE={source}/pages/templates/error_page.html",
               f"-DICON={icon}", f"-DLOGO={logo}", "-DHOME_URL=https://play.quarvelin.example",
               "-P", f"{source}/cmake/PageSizeCheck.cmake"]
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    return result.returncode, " ".join((result.stdout + result.stderr).split())


def main():
    cmake, source = sys.argv[1], sys.argv[2]
    shipped_icon = f"{source}/assets/app_icon.png"
    shipped_logo = f"{source}/assets/tavrilo_logo.png"
    with tempfile.TemporaryDirectory(prefix="quarvelin-page-size-") as scratch:
        big = {}
        for name in ("app_icon.png", "tavrilo_logo.png"):
            big[name] = os.path.join(scratch, name)
            with open(big[name], "wb") as f:
                f.write(os.urandom(3_000_000))
        cases = [
            # (name, icon, logo, passes, texts the message must hold)
            ("shipped images", shipped_icon, shipped_logo, True, []),
            ("no images", os.path.join(scratch, "missing.png"), os.path.join(scratch, "missing.png"), True, []),
            ("3 MB logo", shipped_icon, big["tavrilo_logo.png"], False,
             ["the start-up page with tavrilo_logo.png (3000000 bytes)", "limit of 2097152 bytes"]),
            ("3 MB icon", big["app_icon.png"], shipped_logo, False,
             ["app_icon.png (3000000 bytes)", "the error page with app_icon.png (3000000 bytes)",
              "limit of 2097152 bytes"]),
        ]
        for name, icon, logo, passes, texts in cases:
            code, output = run(cmake, source, icon, logo)
            if (code == 0) != passes:
                failures.append(f"{name}: exit code {code}, expected {'success' if passes else 'failure'}: "
                                f"{output[-600:]}")
                continue
            for text in texts:
                if text not in output:
                    failures.append(f"{name}: the message lacks {text!r}: {output[-600:]}")
    for failure in failures:
        print("FAIL:", failure)
    print("page size step:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
