"""The player's journey on a real engine: Quarvelin.exe under Wine with the
stand-in runtime's Chromium engine, against the local game server. The
start-up page runs its own timeline and its own script says "startGame"; the
native overlay covers the game's load; the server is in outage, so the error
page shows; a real mouse click on "Try again" with the server back; the game.
A screenshot of each step lands in <build>/screenshots/run/, and the server's
verdicts are printed.

Run by scripts/run (with --play the window stays open for a person to play)
and by CTest (realengine label). Needs QUARVELIN_BUILD_DIR and
QUARVELIN_WINE_RUN. Exit code 0 only when every step was seen, every request
to the game's origin was verified, none to the second origin carried a
signing header, and (without --play) closing the window ended the browser and
removed its profile."""
import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "realengine"))
import real_engine as r  # noqa: E402

h = r.h
parser = argparse.ArgumentParser()
parser.add_argument("--play", action="store_true", help="keep the window open at the end, for a person to play")
parser.add_argument("--area", default="run", help="screenshots go to <build>/screenshots/<area>/")
options = parser.parse_args()

home = h.home_url()
folder = h.screenshots_dir(options.area)
for old in folder.glob("*"):
    old.unlink()
problems = []


def check(condition, what):
    print(f"  {'ok' if condition else 'FAILED'}: {what}")
    if not condition:
        problems.append(what)


def shot(run, label, what):
    time.sleep(0.4)  # the frame is in; give the window its paint
    bitmap = run.screenshot(label, area=options.area)
    print(f"  {label}: {what}")
    return bitmap


def overlay_shown(run):
    overlay = h.child(run.info(), h.OVERLAY_CLASS)
    return bool(overlay and overlay["visible"])


def message_event(run, text, count=1):
    return run.wait_count("WebMessageReceived", count, timeout=60, message=text)


with r.GameServer(h.build_dir() / "e2e-runs" / f"{options.area}-server") as server:
    print(f"Game server: {server.origin} on 127.0.0.1:{server.ready['game']['port']}, "
          f"control {server.control}")
    # Every request is held a moment before it leaves, so the overlay over the
    # game's load can be seen (and photographed) at all on loopback, and the
    # outage reaches the first load while it is under way.
    with r.RealRun(f"{options.area}-real", server, extra_env={"QUARVELIN_STANDIN_LATENCY_MS": "2500"}) as run:
        started = run.wait_for(lambda j: r.browser_started(run), 60, "the browser to start")
        print(f"Quarvelin.exe runs under Wine on Chromium (pid {started['pid']}, "
              f"started in {started['start_ms']:.0f} ms); journal: {run.journal_path}")

        run.first_frame_after("ICoreWebView2::NavigateToString", page="loader")
        bitmap = shot(run, "1_start_up_page", "the start-up page, painted by Chromium")
        check(r.distinct_colours(bitmap) > 3, "the start-up page shows more than a plain background")

        message_event(run, "startGame")
        run.wait_count("ICoreWebView2::Navigate", 1, timeout=30)
        check(overlay_shown(run), "the overlay covers the game's load")
        shot(run, "2_loading_overlay", "\"startGame\" from the page's own script: the overlay covers the game's load")
        server.set_mode("outage")
        print("  the game server goes into outage before the game's request leaves: the connection is refused")

        run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
        bitmap = shot(run, "3_error_page", "the game's origin did not answer: the error page")
        button = r.button_centre(bitmap)
        check(button is not None, "the error page shows its \"Try again\" button")

        server.set_mode("normal")
        print("  the game server is back")
        if button:
            r.click(*r.screen_point(run, *button))
            print(f"  clicked \"Try again\" at {button} in the window")
            message_event(run, "retry")
            run.wait_count("ICoreWebView2::Navigate", 2, timeout=30)
            check(overlay_shown(run), "the overlay covers the game's load again")
            shot(run, "4_loading_overlay_again", "\"retry\" from the page: the overlay again")

            run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                    if e["args"]["is_success"] and e["args"]["uri"].startswith(home)],
                         60, "the game to load")
            run.first_frame_after("ICoreWebView2::Navigate", uri=home)
            time.sleep(2.5)  # the page asks the server for its own verdicts once loaded
            bitmap = shot(run, "5_game", "the game")
            check(r.distinct_colours(bitmap) > 3, "the game is painted")

        log = server.log()
        game = [e for e in log if e["origin"] == "game"]
        cdn = [e for e in log if e["origin"] == "cdn"]
        print("  " + r.verdict_summary(log, server.origin))
        check(game and all(e["verdict"] == "verified" for e in game), "every request to the game's origin verified")
        check(all(e["verdict"] == "clean" for e in cdn), "no signing header reached the second origin")

        if options.play:
            print("The window stays open: play (mouse or arrow keys); close it to end.")
            run.process.wait()
        else:
            code = run.close_and_wait()
            check(code == 0, f"closing the window ends Quarvelin.exe (exit code {code})")
        closed = r.notes(run, "browser closed")
        check(bool(closed) and not r.process_alive(started["pid"]), "the browser ended with the window")
        check(not Path(started["profile"]).exists(), "its profile was removed")

print(f"Screenshots of each step: {folder}/ (PNG and BMP)")
print("All steps seen." if not problems else f"{len(problems)} problem(s): " + "; ".join(problems))
sys.exit(0 if not problems else 1)
