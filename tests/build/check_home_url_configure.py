#!/usr/bin/env python3
"""Configure-time form of QUARVELIN_HOME_URL: scheme and host are lower-cased,
an explicit default port, a port with a leading zero, a path, a query, a
fragment and user information stop the configure step with a message. For
every accepted form, the request filter the shell registers (HomeUrl + "/*",
matched case-sensitively as the runtime does) matches what a browser requests
for that origin, as the WHATWG URL parser (Node's) writes it. A Release build
refuses an origin under a reserved example name (.example, .invalid,
example.com/.net/.org) unless QUARVELIN_ALLOW_PLACEHOLDER_HOME_URL=ON, and
takes a studio's (.test included). Configures only, without tests, in one
scratch build tree."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUARVELIN_SOURCE_DIR"]
TOOLCHAIN = os.path.join(SOURCE, "cmake", "toolchain-mingw-w64-x86_64-posix.cmake")

failures = []
scratch = tempfile.mkdtemp(prefix="quarvelin-home-url-configure-")
build = os.path.join(scratch, "build")


def configure(home_url, build_type="RelWithDebInfo", allow_placeholder="OFF"):
    # The development secret is allowed so that a Release stops, if at all, at the origin.
    command = ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", f"--toolchain={TOOLCHAIN}",
               "-DQUARVELIN_BUILD_TESTS=OFF", "-DQUARVELIN_BUILD_INSTALLER=OFF", f"-DCMAKE_BUILD_TYPE={build_type}",
               "-DQUARVELIN_ALLOW_DEV_SECRET=ON", f"-DQUARVELIN_ALLOW_PLACEHOLDER_HOME_URL={allow_placeholder}",
               f"-DQUARVELIN_HOME_URL={home_url}"]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    return result.returncode, " ".join((result.stdout + result.stderr).split())


def configured_home_url():
    with open(os.path.join(build, "generated", "build_config.h"), encoding="utf-8") as f:
        return re.search(r'#define QUARVELIN_HOME_URL L"([^"]*)"', f.read()).group(1)


def browser_requests(origin):
    """What a browser asks for when told to open the origin and a file on it."""
    script = "for (const u of process.argv.slice(1)) console.log(new URL(u).href)"
    result = subprocess.run(["node", "-e", script, origin, origin + "/game.js"], capture_output=True, text=True,
                            check=True)
    return result.stdout.split()


def filter_matches(pattern, uri):
    # The runtime's filter: '*' is any run of characters, everything else exact.
    return re.fullmatch(".*".join(re.escape(part) for part in pattern.split("*")), uri) is not None


ACCEPTED = [
    # (given, used)
    ("https://play.quarvelin.example", "https://play.quarvelin.example"),
    ("https://Play.Quarvelin.Example", "https://play.quarvelin.example"),
    ("HTTPS://PLAY.QUARVELIN.EXAMPLE", "https://play.quarvelin.example"),
    ("https://play.quarvelin.example:8443", "https://play.quarvelin.example:8443"),
    ("https://127.0.0.1:9443", "https://127.0.0.1:9443"),
]
REFUSED = [
    ("https://play.quarvelin.example:443", "names the default https port 443"),
    ("https://Play.Quarvelin.Example:443", "-DQUARVELIN_HOME_URL=https://play.quarvelin.example"),
    ("https://play.quarvelin.example:0443", "leading zero"),
    ("https://play.quarvelin.example:70000", "port above 65535"),
    ("https://play.quarvelin.example/", "not an https origin without a trailing slash"),
    ("https://play.quarvelin.example/game", "not an https origin"),
    ("https://play.quarvelin.example?x=1", "not an https origin"),
    ("https://play.quarvelin.example#top", "not an https origin"),
    ("https://player@play.quarvelin.example", "not an https origin"),
    ("http://play.quarvelin.example", "not an https origin"),
]

PLACEHOLDER_REFUSAL = "A Release build must not go to the placeholder origin"
RELEASE_REFUSED = [
    "https://play.quarvelin.example",
    "https://Play.Quarvelin.Example:8443",
    "https://example",
    "https://game.invalid",
    "https://example.com",
    "https://www.example.org",
    "https://cdn.example.net:9443",
]
RELEASE_ACCEPTED = [
    "https://play.quarvelin-studio.test",
    "https://play.example-studio.test",
    "https://play.example.community",
    "https://notexample.com",
    "https://example.com.studio.net",
]


def release_checks():
    for given in RELEASE_REFUSED:
        code, output = configure(given, build_type="Release")
        if code == 0:
            failures.append(f"Release {given}: configure succeeded, expected a refusal")
        elif PLACEHOLDER_REFUSAL not in output or "-DQUARVELIN_ALLOW_PLACEHOLDER_HOME_URL=ON" not in output:
            failures.append(f"Release {given}: the message does not say what is refused and the way out: {output[-600:]}")
        code, output = configure(given, build_type="Release", allow_placeholder="ON")
        if code != 0:
            failures.append(f"Release {given}, placeholder allowed: configure failed: {output[-600:]}")
        elif "This Release build goes to the placeholder origin" not in output:
            failures.append(f"Release {given}, placeholder allowed: no warning that it goes to the placeholder")
    for given in RELEASE_ACCEPTED:
        code, output = configure(given, build_type="Release")
        if code != 0:
            failures.append(f"Release {given}: configure failed: {output[-600:]}")
        elif "placeholder" in output:
            failures.append(f"Release {given}: called a placeholder: {output[-600:]}")


def main():
    try:
        for given, used in ACCEPTED:
            code, output = configure(given)
            if code != 0:
                failures.append(f"{given}: configure failed: {output[-600:]}")
                continue
            home = configured_home_url()
            if home != used:
                failures.append(f"{given}: the build uses {home!r}, expected {used!r}")
            for request in browser_requests(given):
                if not filter_matches(home + "/*", request):
                    failures.append(f"{given}: the filter {home + '/*'!r} misses the browser's request {request!r}")
                if not request.startswith(home):
                    failures.append(f"{given}: {request!r} would not count as the game's page (HomeUrl {home!r})")
        release_checks()
        for given, text in REFUSED:
            code, output = configure(given)
            if code == 0:
                failures.append(f"{given}: configure succeeded, expected a refusal")
            elif " ".join(text.split()) not in output:
                failures.append(f"{given}: the message lacks {text!r}: {output[-600:]}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("home url configure:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
