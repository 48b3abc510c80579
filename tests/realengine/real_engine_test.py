"""The real Quarvelin.exe on the stand-in's Chromium engine against the local
game server: what a person would see (screenshots of the shell's window),
what the server decided (its verdict log) and what the stand-in recorded (its
journal). Screenshots land in <build>/screenshots/realengine/."""
import os
import signal
import time
import unittest
from pathlib import Path
from urllib.parse import urlsplit

import real_engine as r

h = r.h
import page_recognisers as pages  # noqa: E402  (tests/e2e, on the path through real_engine's harness)
import devtools_poke  # noqa: E402
HOME = h.home_url()
AREA = "realengine"
STILL_PAGE_COLOUR = (0x1D, 0x4E, 0x89)  # server/game/still.html
STILL_SCRIPT_DELAY_MS = 2000            # server/game-site.mjs
LEFT_LOBBY_COLOUR = (0xA8, 0x32, 0x32)  # server/game/dialogs.html, after Cancel
UNREACHABLE = "https://unreachable.invalid/"  # the leaving page's last step


def error_pages(run):
    return [e for e in run.calls("ICoreWebView2::NavigateToString") if e["args"].get("page") == "error"]


def home_completions(run):
    return [e for e in run.events("NavigationCompleted") if e["args"]["uri"].startswith(HOME)]


def wait_for_game(run, timeout, what="the game"):
    """Until a load of the game's page has succeeded."""
    run.wait_for(lambda j: [e for e in home_completions(run) if e["args"]["is_success"]], timeout, what)


def wait_for_game_frame(run):
    """Until the game has loaded and its first frame is painted."""
    wait_for_game(run, 90)
    run.first_frame_after("ICoreWebView2::Navigate", uri=HOME)


def assert_shows(test, run, label, page, timeout=20):
    """Until the window's screenshot shows the page (as tests/e2e/page_recognisers.py tells it)."""
    deadline = time.monotonic() + timeout
    while True:
        time.sleep(0.4)
        run.screenshot(label, area=AREA)
        image = pages.load(h.screenshots_dir(AREA) / f"{label}.bmp")
        if pages.RECOGNISERS[page](image) is not None:
            return image
        if time.monotonic() > deadline:
            test.fail(f"{label}: the screenshot shows {pages.what_shows(image) or 'none of the pages'}, not {page}")


def click_button(run, bitmap):
    """A real click at the middle of the error page's button, found on screen."""
    button = r.button_centre(bitmap)
    if button is None:
        raise AssertionError("no button on the error page")
    r.click(*r.screen_point(run, *button))


class RealEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A machine without the engine must not pass these tests by leaving them out.
        if not r.chromium_available():
            raise AssertionError(f"Chromium ({r.CHROMIUM}) or Node is missing: install the Debian packages "
                                 "chromium and nodejs (scripts/setup does)")

    def test_http_errors_of_the_document_show_the_error_page_and_a_real_click_retries(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-errors-server") as server:
            server.set_mode("wrong-secret")
            with r.RealRun("realengine-errors", server, extra_env={"QUARVELIN_STANDIN_LATENCY_MS": "1500"}) as run:
                # The start-up page's own script asks for the game; the server answers 401.
                run.wait_count("WebMessageReceived", 1, timeout=60, message="startGame")
                run.wait_for(lambda j: error_pages(run), 60, "the error page after a 401")
                completed = home_completions(run)
                self.assertEqual([e["args"]["is_success"] for e in completed], [False])
                run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
                time.sleep(0.4)
                shot = run.screenshot("errors_1_after_401", area=AREA)

                server.set_mode("error500")
                click_button(run, shot)
                run.wait_count("WebMessageReceived", 1, timeout=30, message="retry")
                run.wait_count("ICoreWebView2::Navigate", 2, timeout=30)
                overlay = h.child(run.info(), h.OVERLAY_CLASS)
                self.assertTrue(overlay and overlay["visible"], "the overlay covers the retried load")
                run.screenshot("errors_2_overlay_after_click", area=AREA)
                run.wait_for(lambda j: len(error_pages(run)) >= 2, 60, "the error page after a 500")
                self.assertEqual([e["args"]["is_success"] for e in home_completions(run)], [False, False])

                server.set_mode("normal")
                run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
                time.sleep(0.4)
                click_button(run, run.screenshot("errors_3_after_500", area=AREA))
                wait_for_game(run, 60, "the game after the server came back")

                documents = [e for e in server.log() if e["origin"] == "game" and e["path"] == "/"]
                self.assertEqual([(e["status"], e["verdict"]) for e in documents],
                                 [(401, "rejected"), (500, "verified"), (200, "verified")], documents)
                self.assertEqual(documents[0]["reason"], "bad signature")

    def test_a_resized_window_lays_the_page_out_again_and_closing_it_ends_the_browser(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-resize-server") as server:
            with r.RealRun("realengine-resize", server) as run:
                wait_for_game_frame(run)
                started = r.browser_started(run)
                env = dict(os.environ, DISPLAY=h.display())
                window = r.subprocess.run(["xdotool", "search", "--name", "^Quarvelin$"], env=env,
                                          capture_output=True, text=True).stdout.split()
                self.assertTrue(window, "the shell's X window")
                r.subprocess.run(["xdotool", "windowsize", window[0], "720", "520"], env=env, check=True)
                width, height = h.client_size(run.wait_for(
                    lambda j: (lambda i: i if h.client_size(i) != (0, 0) and h.client_size(i)[0] <= 720 else None)(
                        run.info()), 20, "the smaller window"))
                run.wait_for(lambda j: [e for e in r.notes(run, "frame size")
                                        if (e["details"]["width"], e["details"]["height"]) == (width, height)],
                             20, f"a frame of {width}x{height}")
                time.sleep(0.5)
                small = run.screenshot("resize_1_smaller", area=AREA)
                # The game's frame is centred: the page was laid out again at the new
                # width, not cut off (its gold title sits in the middle of the window).
                title = r.gold_centre(small, (0, 0, small.width, 60))
                self.assertIsNotNone(title)
                self.assertLess(abs(title[0] - width // 2), 30, (title, width))

                self.assertTrue(r.process_alive(started["pid"]))
                self.assertTrue(Path(started["profile"]).exists())
                self.assertEqual(run.close_and_wait(), 0)
                self.assertTrue(r.notes(run, "browser closed"))
                self.assertFalse(r.process_alive(started["pid"]), "the browser ended with the window")
                self.assertFalse(Path(started["profile"]).exists(), "its profile is gone")

    def test_a_browser_that_cannot_start_fails_the_environment_and_the_shell_says_so(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-nobrowser-server") as server:
            with r.RealRun("realengine-nobrowser", server,
                           extra_env={"QUARVELIN_STANDIN_CHROMIUM": "/nonexistent/chromium"}) as run:
                completed = run.wait_count("EnvironmentCompleted", 1, timeout=30)[0]
                self.assertEqual(completed["args"]["error_code"], "0x80070002")  # the file is not there
                info = run.wait_for(lambda j: (lambda i: i if h.child(i, control_id=h.NOTICE_ID) else None)(
                    run.info()), 30, "the shell's notice")
                notice = h.child(info, control_id=h.NOTICE_ID)
                self.assertTrue(notice["visible"])
                self.assertIn("0x80070002", notice["text"])
                self.assertEqual(run.calls("ICoreWebView2Environment::CreateCoreWebView2Controller"), [])
                self.assertEqual(run.close_and_wait(), 0)

    def test_a_person_plays_the_game_with_the_mouse_and_the_arrow_keys(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-play-server") as server:
            with r.RealRun("realengine-play", server) as run:
                wait_for_game_frame(run)
                width, height = h.client_size(run.info())
                # A click on the left of the playing field starts the game with the tray there.
                r.click(*r.screen_point(run, width * 3 // 10, height // 2))
                time.sleep(0.6)
                started = r.tray_centre(run.screenshot("play_1_started", area=AREA))
                self.assertIsNotNone(started, "the tray is drawn")
                self.assertLess(abs(started - width * 3 // 10), 60, (started, width))
                r.hold_key("Right", 0.8)
                time.sleep(0.3)
                moved = r.tray_centre(run.screenshot("play_2_after_right_arrow", area=AREA))
                self.assertIsNotNone(moved)
                self.assertGreater(moved - started, 100, "the right arrow key moved the tray right")

    def test_after_switching_to_another_window_and_back_the_arrow_keys_still_move_the_tray(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-alt-tab-server") as server:
            with r.RealRun("realengine-alt-tab", server) as run:
                wait_for_game_frame(run)
                width, height = h.client_size(run.info())
                r.click(*r.screen_point(run, width * 3 // 10, height // 2))
                time.sleep(0.6)
                started = r.tray_centre(run.screenshot("alt_tab_1_started", area=AREA))
                self.assertIsNotNone(started, "the tray is drawn")
                # Another program's window takes the front, then the shell's
                # again, with no click into the page.
                away = run.probe("away", 300)[-1]
                self.assertTrue(away["back"], "another window had the front and the shell came back")
                r.hold_key("Right", 0.8)
                time.sleep(0.3)
                moved = r.tray_centre(run.screenshot("alt_tab_2_after_right_arrow", area=AREA))
                self.assertIsNotNone(moved, "the tray is drawn: the game went on")
                self.assertGreater(moved - started, 100, "the right arrow key reached the game after the switch")
                self.assertEqual(run.close_and_wait(), 0)

    def test_the_window_opens_where_the_player_left_it_unless_no_monitor_shows_that_place(self):
        h.DESKTOP.take()  # no other test program's shell saves or forgets a place meanwhile
        self.addCleanup(h.DESKTOP.give_back)
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-place-server") as server:
            with r.RealRun("realengine-place-first", server) as run:
                wait_for_game_frame(run)
                self.assertEqual(run.probe("place", 140, 90, 860, 640)[-1]["window_rect"], [140, 90, 1000, 730])
                self.assertEqual(run.close_and_wait(), 0)
            run = r.RealRun("realengine-place-next", server)
            run.keep_place = True
            with run:
                wait_for_game_frame(run)
                self.assertEqual(run.info()["window_rect"], [140, 90, 1000, 730])
                run.screenshot("place_reopened", area=AREA)
                self.assertEqual(run.close_and_wait(), 0)
            h.save_window_place(-5000, -4000, -4200, -3300)
            run = r.RealRun("realengine-place-gone", server)
            run.keep_place = True
            with run:
                wait_for_game_frame(run)
                rect = run.info()["window_rect"]
                self.assertEqual((rect[2] - rect[0], rect[3] - rect[1]), (1024, 720), "the default size")
                self.assertGreaterEqual(rect[0], 0, "on the screen")
                self.assertEqual(run.close_and_wait(), 0)

    def test_a_second_start_brings_the_running_game_forward_and_ends_with_zero(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-second-server") as server:
            with r.RealRun("realengine-second-first", server) as run:
                wait_for_game_frame(run)
                run.probe("minimize")
                second = r.RealRun("realengine-second-start", server)
                second.start()
                try:
                    self.assertEqual(second.process.wait(timeout=60), 0)
                finally:
                    second.stop()
                self.assertFalse(second.journal_path.exists() and second.journal_path.read_text().strip(),
                                 "the second start never reached the web view runtime, so started no browser")
                counted = run.probe("sleep", 500, "count")[-1]
                self.assertEqual(counted["windows"], 1)
                self.assertFalse(counted["iconic"], "restored")
                self.assertTrue(counted["foreground"], "brought to the front")
                run.screenshot("second_start_game_in_front", area=AREA)
                self.assertEqual(run.close_and_wait(), 0)

    def test_the_games_page_asks_for_the_game_again_with_its_reload_button(self):
        # Each request waits a moment before it leaves, so the overlay over
        # the second load can be seen.
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-reload-server") as server:
            with r.RealRun("realengine-reload", server, extra_env={"QUARVELIN_STANDIN_LATENCY_MS": "1500"}) as run:
                wait_for_game_frame(run)
                width, _ = h.client_size(run.info())
                # The page's button sits 12 px from the top right corner, 96 by 30.
                # The screenshot also brings the window to the front, so the click reaches the page.
                run.screenshot("reload_1_before_click", area=AREA)
                r.click(*r.screen_point(run, width - 12 - 48, 12 + 15))
                posted = run.wait_for(lambda j: [e for e in run.events("WebMessageReceived")
                                                 if e["args"]["source"] == HOME + "/"], 30, "the game's startGame")
                self.assertEqual(posted[0]["args"]["message"], "startGame")
                run.wait_for(lambda j: [e for e in run.calls("ICoreWebView2::Navigate")
                                        if e["args"]["uri"] == HOME][1:], 10, "the second home load")
                overlay = h.child(run.info(), h.OVERLAY_CLASS)
                self.assertTrue(overlay["visible"], "the overlay covers the second load")
                run.screenshot("reload_2_overlay", area=AREA)
                run.wait_for(lambda j: [e for e in home_completions(run) if e["args"]["is_success"]][1:], 90,
                             "the game again")
                run.first_frame_after("ICoreWebView2::Navigate", uri=HOME)
                time.sleep(0.5)
                self.assertEqual(len([e for e in run.calls("ICoreWebView2::Navigate") if e["args"]["uri"] == HOME]), 2)
                self.assertEqual(error_pages(run), [])
                self.assertFalse(h.child(run.info(), h.OVERLAY_CLASS)["visible"], "the overlay is down again")
                self.assertEqual(run.close_and_wait(), 0)

    def test_a_browser_that_dies_under_the_load_is_brought_up_again_and_the_game_comes(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-lost-server") as server:
            with r.RealRun("realengine-lost", server, extra_env={"QUARVELIN_STANDIN_LATENCY_MS": "3000"}) as run:
                started = run.wait_for(lambda j: r.browser_started(run), 60, "the browser")
                run.wait_count("ICoreWebView2::Navigate", 1, timeout=60)
                os.kill(started["pid"], signal.SIGKILL)
                run.wait_for(lambda j: home_completions(run), 30, "the game's load to end")
                self.assertEqual([e["args"]["is_success"] for e in home_completions(run)][:1], [False])
                self.assertTrue(r.notes(run, "browser connection lost"))
                # The load's end and the process failure come in either order.
                failed = run.wait_for(lambda j: run.events("ProcessFailed"), 30, "the process failure")
                self.assertEqual([e["args"]["kind"] for e in failed], [0])
                # A new environment, a new browser, and the game under the overlay.
                run.wait_for(lambda j: len(r.notes(run, "browser started")) >= 2, 90, "a second browser")
                run.wait_count("ICoreWebView2::Navigate", 2, timeout=60)
                wait_for_game_frame(run)
                assert_shows(self, run, "lost_2_game_again", "game")
                self.assertFalse(h.child(run.info(), h.OVERLAY_CLASS)["visible"], "the overlay is down")
                self.assertEqual(run.close_and_wait(), 0)

    def test_a_browser_that_dies_while_the_game_runs_is_brought_up_again_and_the_game_comes(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-lost-playing-server") as server:
            with r.RealRun("realengine-lost-playing", server) as run:
                started = run.wait_for(lambda j: r.browser_started(run), 60, "the browser")
                wait_for_game_frame(run)
                assert_shows(self, run, "lost_playing_1_game", "game")
                os.kill(started["pid"], signal.SIGKILL)
                run.wait_for(lambda j: run.events("ProcessFailed"), 30, "the browser's exit reported")
                run.wait_for(lambda j: len(r.notes(run, "browser started")) >= 2, 90, "a second browser")
                run.wait_for(lambda j: len([e for e in home_completions(run) if e["args"]["is_success"]]) >= 2, 90,
                             "the game loaded again")
                assert_shows(self, run, "lost_playing_2_game_again", "game")
                self.assertFalse(h.child(run.info(), h.OVERLAY_CLASS)["visible"], "the overlay is down")
                self.assertEqual(error_pages(run), [])
                self.assertEqual(run.close_and_wait(), 0)

    def test_a_renderer_that_crashes_leaves_the_error_page_whose_try_again_brings_the_game(self):
        # The page's renderer crashes (the protocol's Page.crash, sent by a
        # second DevTools client) while the game runs, or on the start-up page.
        for when in ("game", "startup"):
            with self.subTest(when=when):
                with r.GameServer(h.build_dir() / "e2e-runs" / f"realengine-crash-{when}-server") as server:
                    if when == "startup":
                        server.set_mode("outage")  # the start-up page's "startGame" leads nowhere yet
                    with r.RealRun(f"realengine-crash-{when}", server) as run:
                        started = run.wait_for(lambda j: r.browser_started(run), 60, "the browser")
                        if when == "game":
                            wait_for_game_frame(run)
                            assert_shows(self, run, f"crash_{when}_1_game", "game")
                        else:
                            run.first_frame_after("ICoreWebView2::NavigateToString", page="loader")
                        # The stand-in's own page target, not the browser's first blank tab.
                        opened = [e for e in run.journal() if e.get("kind") == "note"
                                  and "open_ms" in e.get("details", {})][0]["details"]["target"]
                        devtools_poke.send_command(started["profile"], opened, "Page.crash")
                        run.wait_for(lambda j: run.events("ProcessFailed"), 30, "the renderer's exit reported")
                        self.assertEqual([e["args"]["kind"] for e in run.events("ProcessFailed")], [1])
                        self.assertTrue(r.notes(run, "page crashed"))
                        run.wait_for(lambda j: error_pages(run), 30, "the error page")
                        run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
                        shot = assert_shows(self, run, f"crash_{when}_2_error_page", "error")
                        self.assertFalse(h.child(run.info(), h.OVERLAY_CLASS)["visible"], "the overlay is down")
                        server.set_mode("normal")
                        navigations = len(run.calls("ICoreWebView2::Navigate"))
                        click_button(run, run.screenshot(f"crash_{when}_3_before_click", area=AREA))
                        run.wait_count("ICoreWebView2::Navigate", navigations + 1, timeout=30)
                        run.wait_for(lambda j: [e for e in home_completions(run) if e["args"]["is_success"]
                                                and e["t_ms"] > run.events("ProcessFailed")[0]["t_ms"]],
                                     60, "the game after Try again")
                        assert_shows(self, run, f"crash_{when}_4_game", "game")
                        self.assertEqual(run.close_and_wait(), 0)

    def test_a_game_load_that_never_ends_is_stopped_at_its_deadline_and_try_again_brings_the_game(self):
        # The server takes the game's request and never answers it, or serves
        # the page but never the script its load waits for.
        for mode in ("never-answer", "script-never-arrives"):
            with self.subTest(mode=mode):
                with r.GameServer(h.build_dir() / "e2e-runs" / f"realengine-{mode}-server") as server:
                    server.set_mode(mode)
                    with r.RealRun(f"realengine-{mode}", server) as run:
                        navigate = run.wait_count("ICoreWebView2::Navigate", 1, timeout=60)[0]
                        run.wait_for(lambda j: error_pages(run), 90, "the error page after the deadline")
                        stops = run.calls("ICoreWebView2::Stop")
                        self.assertEqual(len(stops), 1)
                        self.assertGreaterEqual(stops[0]["t_ms"] - navigate["t_ms"], 29000, "not before its deadline")
                        self.assertLess(stops[0]["t_ms"] - navigate["t_ms"], 45000)
                        # The shell shows its error page at the deadline; the
                        # stopped load's own end may reach the journal a moment later.
                        ended = run.wait_for(lambda j: home_completions(run), 30, "the stopped load's completion")
                        self.assertEqual([e["args"]["is_success"] for e in ended], [False])
                        self.assertEqual(ended[0]["args"]["web_error_status"], "operation_canceled")
                        run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
                        assert_shows(self, run, f"{mode}_1_error_page", "error")
                        self.assertFalse(h.child(run.info(), h.OVERLAY_CLASS)["visible"], "the overlay is down")

                        server.set_mode("normal")
                        click_button(run, run.screenshot(f"{mode}_2_before_click", area=AREA))
                        run.wait_count("ICoreWebView2::Navigate", 2, timeout=30)
                        wait_for_game(run, 60, "the game after Try again")
                        assert_shows(self, run, f"{mode}_3_game", "game")
                        self.assertEqual(len(error_pages(run)), 1, "the stopped load's end changed nothing")
                        self.assertEqual(run.close_and_wait(), 0)

    def test_the_browser_of_a_killed_shell_is_ended_by_the_next_start(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-killed-server") as server:
            killed = r.RealRun("realengine-killed", server).start()
            try:
                first = killed.wait_for(lambda j: r.browser_started(killed), 60, "the first browser")
                os.kill(killed.process.pid, signal.SIGKILL)
                killed.process.wait(timeout=20)
                self.assertTrue(r.process_alive(first["pid"]), "a killed shell cannot end its browser")
            finally:
                killed.process = None
                killed.stop()
            with r.RealRun("realengine-after-kill", server) as run:
                run.wait_for(lambda j: r.browser_started(run), 60, "the next browser")
                self.assertFalse(r.process_alive(first["pid"]), "the next start ended the abandoned browser")
                self.assertFalse(Path(first["profile"]).exists(), "and removed its profile")

    def test_a_still_page_whose_script_comes_late_is_shown(self):
        # One colour and a line of text: the page paints once, long before its
        # late script ends the load, and never again.
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-still-server") as server:
            server.set_mode("still-page")
            with r.RealRun("realengine-still", server) as run:
                navigate = run.wait_count("ICoreWebView2::Navigate", 1, timeout=60)[0]
                wait_for_game(run, 60, "the still page's load")
                completed = [e for e in home_completions(run) if e["args"]["is_success"]][0]
                self.assertGreaterEqual(completed["t_ms"] - navigate["t_ms"], STILL_SCRIPT_DELAY_MS)
                first = run.first_frame_after("ICoreWebView2::Navigate", timeout=10, uri=HOME)
                self.assertLess(first["details"]["after_completed_ms"], 3000)
                time.sleep(2)  # every capture after the load is in
                shot = run.screenshot("still_1_shown", area=AREA)
                self.assertFalse(h.child(run.info(), h.OVERLAY_CLASS)["visible"], "the overlay is down")
                samples = [shot.pixel(x, y) for y in range(0, shot.height, 16) for x in range(0, shot.width, 16)]
                page = [p for p in samples if h.close_to(p, STILL_PAGE_COLOUR, 10)]
                self.assertGreater(len(page), len(samples) * 0.8, "the still page fills the window")

    def test_a_page_that_leaves_by_itself_raises_both_events_for_every_step(self):
        # The game's document leaves by script, through a redirect, a meta
        # refresh, a form and a link to a host that cannot be reached.
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-leaving-server") as server:
            server.set_mode("leaving-page")
            with r.RealRun("realengine-leaving", server) as run:
                run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                        if e["args"]["uri"] == UNREACHABLE], 90, "the step to the unreachable host")
                time.sleep(3)  # the browser's error page does not load the address again by itself
                starts = [e for e in run.events("NavigationStarting") if e["args"]["uri"] != "about:blank"]
                self.assertEqual([(e["args"]["uri"], e["args"]["is_redirected"]) for e in starts], [
                    (HOME + "/", False),
                    (HOME + "/leave/redirect", False), (HOME + "/leave/meta", True),
                    (HOME + "/leave/form", False),
                    (HOME + "/leave/link?from=form", False),
                    (UNREACHABLE, False),
                ])
                completions = [e for e in run.events("NavigationCompleted") if e["args"]["uri"] != "about:blank"]
                self.assertEqual([(e["args"]["uri"], e["args"]["is_success"]) for e in completions], [
                    (HOME + "/", True),
                    (HOME + "/leave/meta", True),
                    (HOME + "/leave/form", True),
                    (HOME + "/leave/link?from=form", True),
                    (UNREACHABLE, False),
                ])
                # Each step is one navigation: its start, its redirect and its completion share an id.
                started_ids = list(dict.fromkeys(e["args"]["navigation_id"] for e in starts))
                self.assertEqual([e["args"]["navigation_id"] for e in completions], started_ids)
                self.assertEqual(completions[-1]["args"]["web_error_status"], "host_name_not_resolved")
                failed = r.notes(run, "navigation failed")
                self.assertEqual([(n["details"]["uri"], n["details"]["error"]) for n in failed],
                                 [(UNREACHABLE, "net::ERR_NAME_NOT_RESOLVED")])
                # Every document on the game's origin went out signed and was verified.
                documents = [(e["path"], e["status"], e["verdict"]) for e in server.log() if e["origin"] == "game"]
                self.assertEqual(documents, [("/", 200, "verified"), ("/leave/redirect", 302, "verified"),
                                             ("/leave/meta", 200, "verified"), ("/leave/form", 200, "verified"),
                                             ("/leave/link", 200, "verified")])
                # The browser's own error page has no way back: the shell's replaces it, and its
                # "Try again" brings the game.
                run.wait_for(lambda j: error_pages(run), 30, "the shell's error page")
                run.first_frame_after("ICoreWebView2::NavigateToString", page="error")
                assert_shows(self, run, "leaving_1_error_page", "error")
                server.set_mode("normal")
                click_button(run, run.screenshot("leaving_2_before_click", area=AREA))
                run.wait_count("ICoreWebView2::Navigate", 2, timeout=30)
                run.wait_for(lambda j: len([e for e in home_completions(run) if e["args"]["is_success"]]) >= 2, 60,
                             "the game after Try again")
                assert_shows(self, run, "leaving_3_game", "game")
                self.assertEqual(len(error_pages(run)), 1)

    def test_script_dialogs_show_a_native_box_and_the_players_answer_reaches_the_page(self):
        says = urlsplit(HOME).netloc + " says"
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-dialogs-server") as server:
            server.set_mode("dialog-page")
            with r.RealRun("realengine-dialogs", server) as run:
                run.wait_count("ICoreWebView2::Navigate", 1, timeout=60)
                # alert() before the load ends: the load goes on once the player pressed OK.
                shown = r.answer_dialog(run, "ok")
                self.assertEqual((shown["title"], shown["text"], shown["cancel_button"]),
                                 (says, "Welcome back to Quarvelin.", False))
                wait_for_game(run, 30, "the load after the alert")
                answered = r.notes(run, "script dialog answered")[0]
                completed = [e for e in home_completions(run) if e["args"]["is_success"]][0]
                self.assertLess(answered["t_ms"], completed["t_ms"], "the load waited for the player")
                # confirm() after it: the player's Cancel is what the page is told.
                shown = r.answer_dialog(run, "cancel")
                self.assertEqual((shown["title"], shown["text"], shown["cancel_button"]),
                                 (says, "Stay in the lobby?", True))
                run.wait_for(lambda j: len(r.notes(run, "script dialog answered")) >= 2, 10, "the confirm's answer")
                time.sleep(2)  # the page repaints with the answer
                shot = run.screenshot("dialogs_1_after_cancel", area=AREA)
                self.assertTrue(h.close_to(shot.pixel(shot.width // 2, shot.height * 3 // 4), LEFT_LOBBY_COLOUR, 10),
                                "the page shows the player left the lobby")
                self.assertEqual([n["details"]["accepted"] for n in r.notes(run, "script dialog answered")],
                                 [True, False])
                self.assertEqual(run.close_and_wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
