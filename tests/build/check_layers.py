#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The folders are layers, bottom first: config and base, webview, then pages,
loader, state, crash and update side by side, then host, then app. The tools and the stand-in runtime
sit beside the product on the layers they need; tests and benchmarks may use
anything. A folder not in the table is refused, so a new one gets a place
here before it gets code.
"""
import argparse
import pathlib
import re
import sys

ALLOWED = {
    "config": {"config"},
    "base": {"config", "base"},
    "webview": {"config", "base", "webview"},
    "pages": {"config", "base", "pages"},
    "loader": {"config", "base", "webview", "loader"},
    "state": {"config", "base", "webview", "state"},
    "crash": {"config", "base", "crash"},
    "update": {"config", "base", "update"},
    "host": {"config", "base", "webview", "pages", "state", "host"},
    "app": {"config", "base", "webview", "pages", "loader", "state", "crash", "update", "host", "app"},
    "tools": {"config", "base", "webview", "pages", "loader", "crash", "update", "host", "tools"},
    "standin": {"config", "base", "webview", "standin"},
}
UNCHECKED = {"tests", "bench", "build", "node_modules", "scripts", "cmake", "assets", "docs", "installer"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def violations(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".in"} or not path.is_file():
            continue
        relative = path.relative_to(root)
        layer = relative.parts[0]
        if len(relative.parts) < 2 or layer in UNCHECKED or layer.startswith((".", "build")):
            continue
        if layer not in ALLOWED:
            yield f"{relative}: folder '{layer}' has no place in the layer table"
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) in ALLOWED and match.group(1) not in ALLOWED[layer]:
                yield f"{relative}:{number}: {layer}/ must not include {match.group(1)}/ ({line.strip()})"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=pathlib.Path, required=True)
    root = parser.parse_args().root.resolve()
    found = list(violations(root))
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"{len(found)} include(s) cross the layers the wrong way", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
