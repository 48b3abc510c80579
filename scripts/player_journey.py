"""A player's journey through the shell, under Wine with the stand-in web view
runtime's scripted engine: start-up page, "startGame" under the loading
overlay, the game's origin unreachable, error page, "Try again", the game;
then the window is closed. A screenshot of each step lands in
<build>/screenshots/<area>/ (run/ for scripts/run).

The scripted engine paints no page, only its address, so each step is checked
on what the stand-in's journal recorded (the page the shell asked for, the
navigations, the page's messages, every request and its headers, the
reference ledger at exit) and on the shell's own windows: the overlay shown
over each load of the game, painted with its icon and nothing else
(tests/e2e/page_recognisers.py), and gone once the load has ended. Every
signed request's signature is recomputed here with the build's secret.

Run by scripts/run when Chromium or Node is missing, and by CTest (its own
area) so that it keeps working. Needs QUARVELIN_BUILD_DIR and
QUARVELIN_WINE_RUN. Exit code 0 only when every check passed."""
import argparse
import hashlib
import hmac
import re
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import page_recognisers as pages  # noqa: E402
import shell_harness as h  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--area", default="run", help="screenshots go to <build>/screenshots/<area>/")
options = parser.parse_args()

home = h.home_url()
elsewhere = "https://cdn.elsewhere.example/lib.js"
pause = 1500  # ms, long enough to watch each step on a real display
scenario = {
    "messages": [
        {"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": pause, "times": 1},
        {"when": "page_string", "page": "error", "post": "retry", "delay_ms": pause, "times": 1},
    ],
    "navigations": [{"uri_prefix": home, "outcomes": ["fail", "succeed"], "repeat": "last", "delay_ms": pause,
                     "requests": [home + "/game.js", home + "/assets/board.png", elsewhere]}],
}
folder = h.screenshots_dir(options.area)
shutil.rmtree(folder, ignore_errors=True)
folder.mkdir(parents=True)
problems = []
cache = (h.build_dir() / "CMakeCache.txt").read_text(errors="replace")
secret_file = re.search(r"^QUARVELIN_SIGNING_SECRET_FILE:FILEPATH=(.*)$", cache, re.M).group(1)
secret = bytes.fromhex(Path(secret_file).read_text(encoding="ascii").strip())


def check(condition, what):
    print(f"    {'ok' if condition else 'FAILED'}: {what}")
    if not condition:
        problems.append(what)


def step(run, label, predicate, what):
    found = run.wait_for(predicate, 60, what)
    time.sleep(0.3)
    run.screenshot(label, area=options.area)
    print(f"  {label}: {what}")
    return found


def overlay(run):
    found = h.child(run.info(), h.OVERLAY_CLASS)
    return bool(found and found["visible"])


def overlay_painted(run, label, seconds=5.0):
    """The overlay as painted on screen; the platform paints after a show in
    its own time, so the screenshot is taken again until the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        run.screenshot(label, area=options.area)
        found = pages.overlay_icon(pages.load(folder / f"{label}.bmp"))
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.2)


def signature_problem(headers):
    """What is wrong with a request's signing headers, or None."""
    names = [name for name, _ in headers]
    if names != ["X-Quarvelin-Client", "X-Quarvelin-Timestamp", "X-Quarvelin-Signature"]:
        return f"headers {names}"
    values = dict(headers)
    if values["X-Quarvelin-Client"] != "desktop-app" or not re.fullmatch(r"[0-9]{10}", values["X-Quarvelin-Timestamp"]):
        return f"values {values}"
    if abs(int(values["X-Quarvelin-Timestamp"]) - time.time()) > 300:
        return f"timestamp {values['X-Quarvelin-Timestamp']} is not now"
    message = f"desktop-app:{values['X-Quarvelin-Timestamp']}".encode("ascii")
    if values["X-Quarvelin-Signature"] != hmac.new(secret, message, hashlib.sha256).hexdigest():
        return "the signature is not the HMAC of the build's secret"
    return None


with h.ShellRun(f"{options.area}-journey", scenario) as run:
    print(f"Quarvelin.exe is running under Wine with the stand-in runtime (journal: {run.journal_path})")

    def calls(name, **a):
        return [e for e in run.journal() if e.get("name") == name and all(e["args"].get(k) == v for k, v in a.items())]

    def home_completions(success):
        return [e for e in calls("NavigationCompleted", is_success=success) if e["args"]["uri"].startswith(home)]

    start_up = step(run, "1_start_up_page", lambda j: calls("ICoreWebView2::NavigateToString", page="loader"),
                    "the start-up page is shown")
    check(start_up[0]["result"] == "0x00000000", "the web view took the start-up page")
    check(not overlay(run), "no overlay over the start-up page")

    step(run, "2_loading_overlay", lambda j: calls("ICoreWebView2::Navigate", uri=home),
         "\"startGame\": the overlay covers the game's load")
    check(bool(calls("WebMessageReceived", message="startGame")), "the start-up page said \"startGame\"")
    check(overlay(run), "the overlay is shown over the game's load")
    check(bool(overlay_painted(run, "2_loading_overlay")), "the overlay is painted: the icon alone on the background")

    step(run, "3_error_page", lambda j: calls("ICoreWebView2::NavigateToString", page="error"),
         "the game's origin did not answer: the error page")
    failed, error_page = home_completions(False), calls("ICoreWebView2::NavigateToString", page="error")
    check(bool(failed) and failed[0]["t_ms"] < error_page[0]["t_ms"], "the game's load failed before the error page")
    check(not overlay(run), "the overlay is down over the error page")

    step(run, "4_loading_overlay_again", lambda j: len(calls("ICoreWebView2::Navigate", uri=home)) >= 2,
         "\"retry\": the overlay again")
    check(bool(calls("WebMessageReceived", message="retry")), "the error page said \"retry\"")
    check(overlay(run), "the overlay is shown over the game's load again")
    check(bool(overlay_painted(run, "4_loading_overlay_again")), "the overlay is painted again")

    step(run, "5_game", lambda j: home_completions(True) and
         len([e for e in j if e.get("kind") == "request_sent"]) >= 5, "the game has loaded")
    time.sleep(pause / 1000)
    check(not overlay(run), "the overlay is down over the game")
    check(len(calls("ICoreWebView2::NavigateToString", page="error")) == 1, "one error page, for the one failure")
    sent = [e for e in run.journal() if e.get("kind") == "request_sent"]
    to_home = [e for e in sent if e["args"]["uri"].startswith(home + "/")]
    others = [e for e in sent if not e["args"]["uri"].startswith(home + "/")]
    wrong = [(e["args"]["uri"], signature_problem(e["args"]["headers"])) for e in to_home]
    wrong = [w for w in wrong if w[1]]
    # Both loads' documents, then the game's own two files.
    check(len(to_home) >= 4 and not wrong,
          f"{len(to_home)} requests to {home} went out with the three signed headers, each signature right"
          + (f"; wrong: {wrong}" if wrong else ""))
    check(bool(others) and all(e["args"]["headers"] == [] for e in others),
          f"{len(others)} request(s) to another origin went out without them")

    code = run.close_and_wait()
    check(code == 0, f"closing the window ends Quarvelin.exe (exit code {code})")
    ledger = run.wait_for(lambda j: [e for e in j if e.get("kind") == "ledger"], 20, "the reference ledger")[-1]
    check(ledger.get("balanced") is True, "every reference the shell took on the runtime's objects was given back")

print(f"Screenshots of each step: {folder}/ (PNG and BMP)")
print("All steps seen." if not problems else f"{len(problems)} problem(s): " + "; ".join(problems))
sys.exit(0 if not problems else 1)
