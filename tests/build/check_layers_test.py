#!/usr/bin/env python3
"""The layer check passes on the source tree and catches an upward include."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_layers.py")


def run(root):
    return subprocess.run([sys.executable, str(CHECK), "--root", str(root)], capture_output=True, text=True)


def write(root, relative, text):
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def main(source_root):
    failures = []
    tree = run(source_root)
    if tree.returncode != 0:
        failures.append("the source tree crosses its layers:\n" + tree.stderr)

    cases = [
        # (file, text, should pass, text the report must name)
        ("host/bring_up.cpp", '#include "app/shell_window.h"\n', False, "host/ must not include app/"),
        ("webview/com.h", '#include "loader/x.h"\n', False, "webview/ must not include loader/"),
        ("base/unique.h", '#include "webview/com_object.h"\n', False, "base/ must not include webview/"),
        ("pages/page.cpp", '#include "host/request_signer.h"\n', False, "pages/ must not include host/"),
        ("update/update_check.cpp", '#include "host/request_signer.h"\n', False, "update/ must not include host/"),
        ("newfolder/thing.cpp", "int x;\n", False, "has no place in the layer table"),
        ("app/main.cpp", '#include "host/a.h"\n#include "loader/b.h"\n#include <windows.h>\n', True, ""),
        ("tests/any_test.cpp", '#include "app/shell_window.h"\n', True, ""),
    ]
    for relative, text, should_pass, named in cases:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            write(root, relative, text)
            result = run(root)
            if (result.returncode == 0) != should_pass or named not in result.stderr:
                failures.append(f"{relative}: exit {result.returncode}, report: {result.stderr!r}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
