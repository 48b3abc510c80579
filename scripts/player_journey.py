"""A player's journey through the shell, under Wine with the stand-in web view
runtime: start-up page, "startGame" under the loading overlay, the game's
origin unreachable, error page, "Try again", the game; then the window is
closed. A screenshot of each step lands in <build>/screenshots/run/.

Run by scripts/run (the program's main job), and by CTest so that the main job
keeps working. Needs QUARVELIN_BUILD_DIR and QUARVELIN_WINE_RUN."""
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import shell_harness as h  # noqa: E402

home = h.home_url()
pause = 1500  # ms, long enough to watch each step on a real display
scenario = {
    "messages": [
        {"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": pause, "times": 1},
        {"when": "page_string", "page": "error", "post": "retry", "delay_ms": pause, "times": 1},
    ],
    "navigations": [{"uri_prefix": home, "outcomes": ["fail", "succeed"], "repeat": "last", "delay_ms": pause,
                     "requests": [home + "/game.js", home + "/assets/board.png"]}],
}
folder = h.screenshots_dir("run")
for old in folder.glob("*"):
    old.unlink()


def step(run, label, predicate, what):
    run.wait_for(predicate, 60, what)
    time.sleep(0.3)
    run.screenshot(label, area="run")
    print(f"  {label}: {what}")


with h.ShellRun("run", scenario) as run:
    print(f"Quarvelin.exe is running under Wine with the stand-in runtime (journal: {run.journal_path})")
    calls = lambda name, **a: [e for e in run.journal() if e.get("name") == name
                               and all(e["args"].get(k) == v for k, v in a.items())]
    step(run, "1_start_up_page", lambda j: calls("ICoreWebView2::NavigateToString", page="loader"),
         "the start-up page is shown")
    step(run, "2_loading_overlay", lambda j: calls("ICoreWebView2::Navigate", uri=home),
         "\"startGame\": the overlay covers the game's load")
    step(run, "3_error_page", lambda j: calls("ICoreWebView2::NavigateToString", page="error"),
         "the game's origin did not answer: the error page")
    step(run, "4_loading_overlay_again", lambda j: len(calls("ICoreWebView2::Navigate", uri=home)) >= 2,
         "\"retry\": the overlay again")
    step(run, "5_game", lambda j: [e for e in calls("NavigationCompleted", is_success=True)
                                   if e["args"].get("uri", "").startswith(home)] and
         len([e for e in j if e.get("kind") == "request_sent"]) >= 3, "the game has loaded")
    time.sleep(pause / 1000)
    signed = [e for e in run.journal() if e.get("kind") == "request_sent" and e["args"]["headers"]]
    print(f"  {len(signed)} requests to {home} went out with the three signed headers")
    code = run.close_and_wait()
    print(f"Closed the window; Quarvelin.exe exited with code {code}.")
print(f"Screenshots of each step: {folder}/ (PNG and BMP)")
sys.exit(0 if code == 0 and signed else 1)
