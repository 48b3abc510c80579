"""The player's journey on a real engine: Quarvelin.exe under Wine with the
stand-in runtime's Chromium engine, against the local game server. The
start-up page runs its own timeline (the warning, the splash logo, the
loading bar) and its own script says "startGame"; the native overlay covers
the game's load; the server is in outage, so the error page shows; a real
mouse click on "Try again" with the server back; the game. A screenshot of
each step lands in <build>/screenshots/<area>/ (run/ for scripts/run), and
the server's verdicts are printed.

Each step is told by what its screenshot shows (tests/e2e/page_recognisers.py),
not by how many colours it has: a window holding only an address label or
the start-up failure notice passes none of them.

Run by scripts/run (with --play the window stays open for a person to play)
and by CTest (realengine label, its own area). Needs QUARVELIN_BUILD_DIR and
QUARVELIN_WINE_RUN. Exit code 0 only when every step was seen, every request
to the game's origin was verified, the second origin was reached and none of
its requests carried a signing header, and (without --play) closing the
window ended the browser and removed its profile."""
import argparse
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "realengine"))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import page_recognisers as pages  # noqa: E402
import real_engine as r  # noqa: E402

h = r.h
parser = argparse.ArgumentParser()
parser.add_argument("--play", action="store_true", help="keep the window open at the end, for a person to play")
parser.add_argument("--area", default="run", help="screenshots go to <build>/screenshots/<area>/")
parser.add_argument("--keep-burst", action="store_true",
                    help="keep every screenshot taken during the start-up page's timeline, in burst/")
options = parser.parse_args()

home = h.home_url()
folder = h.screenshots_dir(options.area)
shutil.rmtree(folder, ignore_errors=True)
folder.mkdir(parents=True)
problems = []

# The start-up page shows its warning for 3 s and its splash for 3 s, then
# its loading bar, fully faded in only some 0.2 s before its "startGame": a
# shot every 50 ms or so from the warning on sees each of them.
BURST_SHOTS, BURST_INTERVAL_MS = 180, 25


def check(condition, what):
    print(f"  {'ok' if condition else 'FAILED'}: {what}")
    if not condition:
        problems.append(what)


def shot(run, label, what):
    time.sleep(0.4)  # the frame is in; give the window its paint
    bitmap = run.screenshot(label, area=options.area)
    print(f"  {label}: {what}")
    return pages.load(folder / f"{label}.bmp")


def recognised(image, page, what):
    """Checks that the screenshot shows the page, and says what was found."""
    found = pages.RECOGNISERS[page](image)
    seen = found if found else f"the screenshot shows {pages.what_shows(image) or 'none of the pages'}"
    check(found is not None, f"{what} ({seen})")
    return found


def overlay_shown(run):
    overlay = h.child(run.info(), h.OVERLAY_CLASS)
    return bool(overlay and overlay["visible"])


def message_event(run, text, count=1):
    return run.wait_count("WebMessageReceived", count, timeout=60, message=text)


def keep(path, label):
    shutil.copy2(path, folder / f"{label}.bmp")
    if shutil.which("convert"):
        subprocess.run(["convert", str(folder / f"{label}.bmp"), str(folder / f"{label}.png")],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def splash_then_loading(paths):
    """From the burst: the first shot of the splash logo, and after it the
    shot where the loading bar shows most (the page fades it in while the
    overlay may already be coming), each kept as its step's screenshot.
    (index or None, index or None)."""
    splash = next((i for i, path in enumerate(paths) if path.exists() and pages.splash_logo(pages.load(path))), None)
    if splash is None:
        return None, None
    keep(paths[splash], "2_splash")
    best, best_opacity = None, 0.0
    for i in range(splash + 1, len(paths)):
        if not paths[i].exists():
            break
        image = pages.load(paths[i])
        found = pages.loading_bar(image)
        if found and found["opacity"] > best_opacity:
            best, best_opacity = i, found["opacity"]
        elif best is not None and pages.overlay_icon(image):
            break  # the overlay is up: the loading screen is over
    if best is not None:
        keep(paths[best], "3_loading_bar")
    return splash, best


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
        burst, burst_paths = run.screenshot_burst(folder / "burst", BURST_SHOTS, BURST_INTERVAL_MS)
        image = shot(run, "1_warning", "the start-up page, painted by Chromium: the warning")
        recognised(image, "warning", "the start-up page shows the warning's text block")

        message_event(run, "startGame")
        run.wait_count("ICoreWebView2::Navigate", 1, timeout=30)
        server.set_mode("outage")
        check(overlay_shown(run), "the overlay covers the game's load")
        image = shot(run, "4_loading_overlay", "\"startGame\" from the page's own script: the overlay covers the "
                                               "game's load")
        print("  the game server went into outage before the game's request left: the connection is refused")
        recognised(image, "overlay", "the overlay shows the icon alone")

        run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
        image = shot(run, "5_error_page", "the game's origin did not answer: the error page")
        button = recognised(image, "error", "the error page shows its \"Try again\" button")

        server.set_mode("normal")
        print("  the game server is back")
        if button:
            r.click(*r.screen_point(run, *button["centre"]))
            print(f"  clicked \"Try again\" at {button['centre']} in the window")
            message_event(run, "retry")
            run.wait_count("ICoreWebView2::Navigate", 2, timeout=30)
            check(overlay_shown(run), "the overlay covers the game's load again")
            image = shot(run, "6_loading_overlay_again", "\"retry\" from the page: the overlay again")
            recognised(image, "overlay", "the overlay shows the icon alone again")

            run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                    if e["args"]["is_success"] and e["args"]["uri"].startswith(home)],
                         60, "the game to load")
            run.first_frame_after("ICoreWebView2::Navigate", uri=home)
            time.sleep(2.5)  # the page asks the server for its own verdicts once loaded
            image = shot(run, "7_game", "the game")
            recognised(image, "game", "the game is painted: its board framed in the theme colour, gold on it")

        # The start-up page's splash and loading bar, from the burst.
        burst.wait(timeout=60)
        splash, loading = splash_then_loading(burst_paths)
        check(splash is not None, "the start-up page showed the splash logo")
        check(loading is not None, "then its loading bar under the icon" +
              (f" {pages.loading_bar(pages.load(burst_paths[loading]))}" if loading is not None else ""))
        if not options.keep_burst:
            shutil.rmtree(folder / "burst", ignore_errors=True)

        log = server.log()
        game = [e for e in log if e["origin"] == "game"]
        cdn = [e for e in log if e["origin"] == "cdn"]
        print("  " + r.verdict_summary(log, server.origin))
        check(bool(game) and all(e["verdict"] == "verified" for e in game),
              f"every request to the game's origin verified ({len(game)})")
        check(bool(cdn) and all(e["verdict"] == "clean" for e in cdn),
              f"the second origin was reached ({len(cdn)} requests) and no signing header reached it")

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
