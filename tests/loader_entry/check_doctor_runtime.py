#!/usr/bin/env python3
"""quarvelin-doctor runtime against the stand-in client libraries.

The loader is pointed at a runtime folder through
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, which Wine hands on from this process's
environment. Usage: check_doctor_runtime.py
"""
import os
import subprocess
import sys
import tempfile

WINE_RUN = os.environ["QUARVELIN_WINE_RUN"]
BUILD_DIR = os.environ["QUARVELIN_BUILD_DIR"]
DOCTOR = os.path.join(BUILD_DIR, "bin", "quarvelin-doctor.exe")
CLIENTS = os.path.join(BUILD_DIR, "tests", "fake_clients")
CLIENT_DLL = "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def doctor_runtime(*args, **variables):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("WEBVIEW2_")}
    environment.update(variables)
    result = subprocess.run([WINE_RUN, DOCTOR, "runtime", *args], capture_output=True, timeout=240, env=environment)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def fields(stdout):
    found = {}
    for line in stdout.split("\n"):
        name, colon, value = line.partition(": ")
        if colon and not name.startswith("WebView2"):
            found.setdefault(name, value)
    return found


SETTINGS = ["BrowserExecutableFolder", "UserDataFolder", "EnvironmentOptions", "ChannelSearchKind", "UseEdgeView",
            "ReleaseChannelsSet", "ChannelSearchKindSet", "ReleaseChannels"]

completes = windows_path(os.path.join(CLIENTS, "completes"))

# A runtime folder that holds a client library: found, fixed runtime.
code, out, err = doctor_runtime(WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=completes)
got = fields(out)
check(code == 0, f"found: exit code {code}, stderr {err[-300:]!r}")
check(list(got)[:len(SETTINGS)] == SETTINGS, f"found: settings fields in order, got {list(got)}")
check(got.get("BrowserExecutableFolder") == completes, f"found: folder {got.get('BrowserExecutableFolder')!r}")
check(got.get("UserDataFolder") == "(absent)", f"found: user data folder {got.get('UserDataFolder')!r}")
check(got.get("UseEdgeView") == "false", "found: Edge view off")
check(got.get("ClientDll") == completes + CLIENT_DLL, f"found: client library {got.get('ClientDll')!r}")
check(got.get("RuntimeKind") == "1", f"found: runtime kind {got.get('RuntimeKind')!r}")
check("Result" not in got, "found: no Result line")

# An empty user-data folder is not an absent one; the Edge view makes kind 2.
code, out, err = doctor_runtime(WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=completes, WEBVIEW2_USER_DATA_FOLDER="",
                                WEBVIEW2_USE_EDGE_VIEW="1")
got = fields(out)
check(code == 0, f"edge view: exit code {code}")
check(got.get("UserDataFolder") == "(empty)", f"edge view: user data folder {got.get('UserDataFolder')!r}")
check(got.get("UseEdgeView") == "true", "edge view: switch shown")
check(got.get("RuntimeKind") == "2", f"edge view: runtime kind {got.get('RuntimeKind')!r}")

# A folder without a client library: not found, with the loader's own line.
with tempfile.TemporaryDirectory() as empty:
    missing = windows_path(empty)
    code, out, err = doctor_runtime(WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=missing)
    got = fields(out)
    check(code == 1, f"not found: exit code {code}")
    check(got.get("Result") == "0x80070002", f"not found: result {got.get('Result')!r}")
    check("ClientDll" not in got, "not found: no ClientDll line")
    check(f"WebView2: Failed to find the WebView2 client dll at: {missing}{CLIENT_DLL}\n" in out,
          f"not found: diagnostic line missing from {out!r}")

# --create waits for the completion that arrives through the message loop.
code, out, err = doctor_runtime("--create", WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=completes)
got = fields(out)
check(code == 0, f"create: exit code {code}, stderr {err[-300:]!r}")
check(got.get("Create") == "0x00000000", f"create: {got.get('Create')!r}")
check(got.get("Completion") == "0x00000000", f"create: completion {got.get('Completion')!r}")
check(got.get("Environment") == "yes", f"create: environment {got.get('Environment')!r}")

# A completion that brings no environment, and a factory that fails at once.
# The runtime was found both times, so the exit code is 0; the lines tell why
# no environment came.
code, out, err = doctor_runtime("--create",
                                WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(os.path.join(CLIENTS, "not_environment")))
got = fields(out)
check(code == 0, f"create, no environment: exit code {code}")
check(got.get("Completion") == "0x80004002", f"create, no environment: completion {got.get('Completion')!r}")
check(got.get("Environment") == "no", f"create, no environment: environment {got.get('Environment')!r}")

code, out, err = doctor_runtime("--create",
                                WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(os.path.join(CLIENTS, "factory_fails")))
got = fields(out)
check(code == 0, f"create, factory fails: exit code {code}")
check(got.get("Create") == "0x8004A100", f"create, factory fails: {got.get('Create')!r}")
check("Completion" not in got, "create, factory fails: no completion awaited")

# --create with no runtime at all: the creation fails at once, and the exit
# code still says that no runtime was found.
with tempfile.TemporaryDirectory() as empty:
    code, out, err = doctor_runtime("--create", WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(empty))
    got = fields(out)
    check(code == 1, f"create, not found: exit code {code}")
    check(got.get("Result") == "0x80070002", f"create, not found: result {got.get('Result')!r}")
    check(got.get("Create") == "0x80070002", f"create, not found: {got.get('Create')!r}")
    check("Completion" not in got, "create, not found: no completion awaited")

# Unknown arguments are a usage error.
code, out, err = doctor_runtime("--frobnicate")
check(code == 2, f"usage: exit code {code}")
check(out == "", f"usage: nothing on standard output, got {out!r}")
check("--frobnicate" in err, "usage: the argument is named")

sys.exit(1 if failures else 0)
