"""Prints the sizes of what ships: Quarvelin.exe, quarvelin-doctor.exe and the
installer of this build, next to the debug build's programs, each also
stripped of debug information and symbols (the shipped Release files carry
none: it sits in <file>.debug beside them). Prints figures; fails only when this
build's programs are missing."""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

PROGRAMS = ["Quarvelin.exe", "quarvelin-doctor.exe"]


def stripped_size(strip, path):
    with tempfile.TemporaryDirectory() as scratch:
        copy = Path(scratch) / path.name
        shutil.copy(path, copy)
        subprocess.run([strip, "--strip-all", str(copy)], check=True, capture_output=True)
        return copy.stat().st_size


def describe(strip, path):
    size = path.stat().st_size
    bare = stripped_size(strip, path)
    text = f"{size:>10,} bytes ({size / 1024:7.1f} KiB)"
    if bare != size:
        text += f", {bare:>9,} bytes ({bare / 1024:6.1f} KiB) stripped (no debug information or symbols)"
    else:
        text += ", no debug information inside"
    debug = path.with_name(path.name + ".debug")
    if debug.exists():
        text += f"; {debug.name} beside it: {debug.stat().st_size:,} bytes"
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--strip", required=True)
    parser.add_argument("--build", nargs=2, required=True, metavar=("BIN_DIR", "BUILD_TYPE"))
    parser.add_argument("--debug-build", required=True)
    parser.add_argument("--installer-dir", required=True)
    args = parser.parse_args()
    bin_dir, build_type = Path(args.build[0]), args.build[1] or "(none)"
    debug_dir = Path(args.debug_build)

    print(f"Sizes, this build ({build_type}, {bin_dir}):")
    for name in PROGRAMS:
        print(f"  {name:<28}{describe(args.strip, bin_dir / name)}")
    installers = sorted(Path(args.installer_dir).glob("QuarvelinSetup-*.exe"))
    for installer in installers:
        size = installer.stat().st_size
        print(f"  {installer.name:<28}{size:>10,} bytes ({size / 1024:7.1f} KiB)")
    if not installers:
        print("  installer                   not built here (a Release build with makensis makes it)")

    if debug_dir.resolve() == bin_dir.resolve():
        return 0
    print(f"Sizes, the debug build ({debug_dir}):")
    for name in PROGRAMS:
        path = debug_dir / name
        print(f"  {name:<28}" + (describe(args.strip, path) if path.exists() else "not built"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
