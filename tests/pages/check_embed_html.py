#!/usr/bin/env python3
"""cmake/EmbedHtml.cmake, the step that turns the page templates into UTF-16
constants: valid UTF-8 arrives as the right escapes, and anything that is not
UTF-8 stops the build instead of putting wrong characters on a page.

Usage: check_embed_html.py <cmake> <EmbedHtml.cmake>
"""
import os
import subprocess
import sys
import tempfile

CMAKE, SCRIPT = sys.argv[1], sys.argv[2]
failures = []


def embed(content):
    with tempfile.TemporaryDirectory() as directory:
        template = os.path.join(directory, "page.html")
        output = os.path.join(directory, "page.cpp")
        with open(template, "wb") as f:
            f.write(content)
        result = subprocess.run([CMAKE, f"-DOUTPUT={output}", "-DHEADER=page.h", f"-DTEMPLATES=Page={template}",
                                 "-P", SCRIPT], capture_output=True, text=True)
        source = open(output, encoding="ascii").read() if result.returncode == 0 else None
        return result, source


# Quotes, backslashes and tabs escaped; two-, three- and four-byte sequences
# as \u and \U escapes; CR LF read as one line end.
result, source = embed("<p class=\"x\">a\\b\tż — 🎮\r\nend</p>".encode("utf-8"))
if result.returncode != 0:
    failures.append(f"valid template refused: {result.stderr.strip()}")
else:
    expected = '    L"<p class=\\"x\\">a\\\\b\\t\\u017C \\u2014 \\U0001F3AE\\n"\n    L"end</p>"'
    if expected not in source:
        failures.append(f"valid template embedded wrongly:\n{source}")
    if not all(ord(c) < 128 for c in source):
        failures.append("generated source is not pure ASCII")

invalid = {
    "byte 0xFF": b"a\xff\x80\x80b",
    "byte 0xF8": b"a\xf8\x88\x80b",
    "lone continuation byte": b"a\x80b",
    "overlong '/'": b"a\xc0\xafb",
    "overlong three-byte form": b"a\xe0\x80\xafb",
    "UTF-16 surrogate": b"a\xed\xa0\x80b",
    "past U+10FFFF": b"a\xf4\x90\x80\x80b",
    "ends inside a sequence": b"a\xe2\x80",
    "control character": b"a\x01b",
}
for what, content in invalid.items():
    result, _ = embed(content)
    if result.returncode == 0:
        failures.append(f"{what}: embedded instead of refused")
    elif "EmbedHtml:" not in result.stderr:
        failures.append(f"{what}: refused without saying why: {result.stderr.strip()}")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("EmbedHtml: valid templates embedded, invalid ones refused")
