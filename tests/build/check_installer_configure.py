#!/usr/bin/env python3
"""A build that makes the installer (QUARVELIN_BUILD_INSTALLER=ON, as the
release presets ask) and cannot find makensis or osslsigncode stops at the
configure step, naming the Debian packages to install; with both found it
configures the installer. The tools are hidden from CMake's search
(CMAKE_IGNORE_PATH) rather than removed from the machine. Configures only,
without tests, in one scratch build tree."""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUARVELIN_SOURCE_DIR"]
TOOLCHAIN = os.path.join(SOURCE, "cmake", "toolchain-mingw-w64-x86_64-posix.cmake")
TOOLS = {"makensis": "nsis", "osslsigncode": "osslsigncode"}

failures = []


def configure(build, *options):
    command = ["cmake", "-S", SOURCE, "-B", build, *options]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    return result.returncode, " ".join((result.stdout + result.stderr).split())


def tool_folders():
    """Every folder CMake may find one of the tools in: each on PATH and each
    system folder (with a merged /usr, /bin and /usr/bin are one)."""
    candidates = os.environ.get("PATH", "").split(os.pathsep) + ["/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin",
                                                                 "/sbin"]
    folders = set()
    for tool, package in TOOLS.items():
        if not shutil.which(tool):
            sys.exit(f"FAIL: {tool} is not installed (Debian package {package}); scripts/setup installs it")
        folders.update(folder for folder in candidates if folder and os.path.exists(os.path.join(folder, tool)))
    return folders


def main():
    hidden = ";".join(sorted(tool_folders()))
    scratch = tempfile.mkdtemp(prefix="quarvelin-installer-configure-")
    build = os.path.join(scratch, "build")
    try:
        # The compilers are found (and cached) first, while nothing is hidden.
        code, output = configure(build, "-G", "Ninja", f"--toolchain={TOOLCHAIN}", "-DQUARVELIN_BUILD_TESTS=OFF",
                                 "-DQUARVELIN_BUILD_INSTALLER=OFF")
        if code != 0:
            sys.exit(f"FAIL: the plain configure failed: {output[-800:]}")

        code, output = configure(build, "-DQUARVELIN_BUILD_INSTALLER=ON", "-UQUARVELIN_MAKENSIS",
                                 "-UQUARVELIN_OSSLSIGNCODE", f"-DCMAKE_IGNORE_PATH={hidden}")
        if code == 0:
            failures.append("with makensis and osslsigncode out of reach, the installer build configured anyway")
        for text in ("QUARVELIN_BUILD_INSTALLER=ON", "makensis (Debian package nsis)",
                     "osslsigncode (Debian package osslsigncode)", "apt-get install nsis osslsigncode"):
            if text not in output:
                failures.append(f"the refusal lacks {text!r}: {output[-800:]}")

        code, output = configure(build, "-DQUARVELIN_BUILD_INSTALLER=ON", "-UQUARVELIN_MAKENSIS",
                                 "-UQUARVELIN_OSSLSIGNCODE", "-UCMAKE_IGNORE_PATH")
        if code != 0:
            failures.append(f"with both tools found, the installer build did not configure: {output[-800:]}")
        else:
            ninja = open(os.path.join(build, "build.ninja"), encoding="utf-8", errors="replace").read()
            if "Building the installer" not in ninja:
                failures.append("with both tools found, the build has no installer step")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("installer configure:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
