"""End to end: the real Quarvelin.exe with the stand-in runtime under Wine
(Xvfb when there is no display). Screenshots land in
<build>/screenshots/e2e/."""

import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shell_harness as h  # noqa: E402

HOME = h.home_url()
DEBUGGER = {"WINEDEBUG": "-all,warn+debugstr"}  # debugger output on stderr
SLOW = 4000  # ms a home navigation takes when the overlay is to be looked at


def loader_shown(run, timeout=30):
    return run.wait_for(lambda j: [e for e in j if e.get("name") == "ICoreWebView2::NavigateToString"
                                   and e["args"].get("page") == "loader"], timeout, "the start-up page")


def home_navigations(run):
    return [e for e in run.calls("ICoreWebView2::Navigate") if e["args"]["uri"] == HOME]


def error_pages(run):
    return [e for e in run.calls("ICoreWebView2::NavigateToString") if e["args"].get("page") == "error"]


def debugger_output(run):
    """What the shell wrote to the debugger, with Wine's escaping of quotes undone."""
    return (run.folder / "stderr.txt").read_text(errors="replace").replace('\\"', '"')


def journey(outcomes, delay_ms=SLOW, **navigation):
    rule = {"uri_prefix": HOME, "outcomes": outcomes, "repeat": "last", "delay_ms": delay_ms}
    rule.update(navigation)
    return {"messages": [{"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": 300, "times": 1},
                         {"when": "page_string", "page": "error", "post": "retry", "delay_ms": 300, "times": 1}],
            "navigations": [rule]}


class ShellEndToEnd(unittest.TestCase):
    def assertOverlayCoversClientArea(self, info, visible=True):
        overlay = h.child(info, h.OVERLAY_CLASS)
        self.assertIsNotNone(overlay)
        self.assertEqual(overlay["visible"], visible, info)
        width, height = h.client_size(info)
        self.assertEqual(overlay["rect"], [0, 0, width, height])
        if visible:
            self.assertEqual(info["children"][0]["class"], h.OVERLAY_CLASS, "the overlay is above the web view")

    def assertOverlayPaintedSoon(self, run, label, seconds=5.0):
        """The overlay as painted on screen. The platform repaints after a
        show or restore in its own time, so a screenshot taken before that
        is taken again, until the time is up."""
        deadline = time.monotonic() + seconds
        while True:
            shot = run.screenshot(label.replace(" ", "_"))
            try:
                self.assertOverlayPainted(shot, label)
                return shot
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def assertOverlayPainted(self, shot, label):
        # Corners in #101014, the icon's 96x96 square in the middle.
        for x, y in ((2, 2), (shot.width - 3, 2), (2, shot.height - 3), (shot.width - 3, shot.height - 3)):
            self.assertTrue(h.close_to(shot.pixel(x, y), h.BACKGROUND), f"{label}: corner {x},{y} {shot.pixel(x, y)}")
        left, top = (shot.width - 96) // 2, (shot.height - 96) // 2
        icon = shot.region(left, top, 96, 96)
        gold = sum(1 for p in icon if h.is_gold(p))
        self.assertGreater(gold, 96 * 96 // 10, f"{label}: the icon is not in the middle")
        outside = shot.region(left - 12, top - 12, 8, 120) + shot.region(left + 100, top, 8, 96)
        self.assertTrue(all(h.close_to(p, h.BACKGROUND) for p in outside), f"{label}: the icon is larger than 96x96")

    def test_bring_up_windows_icon_and_clean_exit(self):
        with h.ShellRun("bring_up", {}) as run:
            loader_shown(run)
            info = run.info()
            calls = [e for e in run.journal() if e.get("kind") == "call"]
            names = [e["name"] for e in calls]
            # The stand-in, like a real runtime, creates environments only on
            # a single-threaded apartment: the shell's GUI thread is one.
            factory = [e for e in calls if e["name"] == "Factory"]
            self.assertEqual([(e["result"], e["args"]["apartment"]) for e in factory], [("0x00000000", "sta")])
            # Everything that shapes the start-up page, what it may do and
            # which of its requests are signed is in place, once each, before
            # it is asked for; the order among those calls is the shell's own
            # business. Nothing follows the page while it shows.
            first = names.index("ICoreWebView2Environment::CreateCoreWebView2Controller")
            page = names.index("ICoreWebView2::NavigateToString")
            self.assertEqual(names[page:], ["ICoreWebView2::NavigateToString"])
            self.assertLess(first, page)
            self.assertCountEqual(names[first + 1:page], [
                "ICoreWebView2Controller::get_CoreWebView2",
                "ICoreWebView2Controller::QueryInterface",
                "ICoreWebView2Controller2::put_DefaultBackgroundColor",
                "ICoreWebView2::get_Settings",
                "ICoreWebView2Settings::put_AreDevToolsEnabled",
                "ICoreWebView2Settings::put_AreDefaultContextMenusEnabled",
                "ICoreWebView2Settings::QueryInterface",
                "ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled",
                "ICoreWebView2::AddWebResourceRequestedFilter",
                "ICoreWebView2::add_WebResourceRequested",
                "ICoreWebView2::add_NavigationStarting",
                "ICoreWebView2::add_NavigationCompleted",
                "ICoreWebView2::add_WebMessageReceived",
                "ICoreWebView2::add_ProcessFailed",
                "ICoreWebView2::add_NewWindowRequested",
                "ICoreWebView2::add_ContainsFullScreenElementChanged",
                "ICoreWebView2Controller::add_AcceleratorKeyPressed",
                "ICoreWebView2Controller::put_Bounds"])
            args = {e["name"]: e["args"] for e in calls[first:]}
            self.assertEqual(args["ICoreWebView2Controller::QueryInterface"]["iid"],
                             "c979903e-d4ca-4228-92eb-47ee3fa96eab")
            self.assertEqual(args["ICoreWebView2Controller2::put_DefaultBackgroundColor"],
                             {"a": 255, "r": 16, "g": 16, "b": 20})
            self.assertIs(args["ICoreWebView2Settings::put_AreDevToolsEnabled"]["value"], False)
            self.assertIs(args["ICoreWebView2Settings::put_AreDefaultContextMenusEnabled"]["value"], False)
            self.assertEqual(args["ICoreWebView2Settings::QueryInterface"]["iid"],
                             "fdb5ab74-af33-4854-84f0-0a631deb5eba")
            self.assertIs(args["ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled"]["value"], False)
            self.assertEqual(args["ICoreWebView2::AddWebResourceRequestedFilter"], {"uri": HOME + "/*", "context": 0})
            width, height = h.client_size(info)
            bounds = args["ICoreWebView2Controller::put_Bounds"]
            self.assertEqual([bounds[k] for k in ("left", "top", "right", "bottom")], [0, 0, width, height])

            # The windows as the desktop sees them.
            self.assertEqual(info["class"], h.MAIN_CLASS)
            self.assertEqual(info["title"], "Quarvelin")
            self.assertEqual(info["class_style"], 0)
            self.assertEqual(info["style"] & ~(h.WS_VISIBLE | h.WS_CLIPSIBLINGS), h.WS_OVERLAPPEDWINDOW)
            self.assertFalse(info["style"] & h.WS_CLIPCHILDREN)
            self.assertEqual(info["exstyle"] & ~h.WS_EX_WINDOWEDGE, 0)
            rect = info["window_rect"]
            self.assertEqual((rect[2] - rect[0], rect[3] - rect[1]), (1024, 720))
            overlay = h.child(info, h.OVERLAY_CLASS)
            self.assertEqual(overlay["style"], h.WS_CHILD, "created hidden, WS_CHILD only")
            self.assertOverlayCoversClientArea(info, visible=False)
            self.assertIsNone(h.child(info, control_id=h.NOTICE_ID), "no failure notice on the normal path")

            icons = run.x11_icon()
            self.assertTrue(icons, "the main window carries an icon")
            sizes = {(w, hgt) for w, hgt, _ in icons}
            self.assertIn((32, 32), sizes)
            pixels = [((p >> 16) & 255, (p >> 8) & 255, p & 255) for w, hgt, data in icons for p in data
                      if (p >> 24) > 200]
            self.assertTrue(any(h.is_gold(p) for p in pixels), "the icon is the gold Q, not a default icon")
            self.assertTrue(any(max(p) < 60 for p in pixels), "the icon has its dark face")
            run.screenshot("start_up_page")
            self.assertEqual(run.close_and_wait(), 0)
            ledger = run.wait_for(lambda j: [e for e in j if e.get("kind") == "ledger"], 10, "the ledger")
            self.assertTrue(ledger[-1]["balanced"], ledger[-1])

    def test_start_game_failure_error_page_retry_success(self):
        scenario = journey(["fail", "succeed"], requests=[HOME + "/game.js", HOME + "/assets/logo.png",
                                                         "https://cdn.elsewhere.example/lib.js"])
        # The error page is looked at before its "retry": a probe under a busy
        # Wine can take longer than a few hundred milliseconds.
        scenario["messages"][1]["delay_ms"] = 2000
        with h.ShellRun("journey", scenario) as run:
            run.wait_for(lambda j: home_navigations(run), 30, "Navigate to HomeUrl")
            info = run.info()
            self.assertOverlayCoversClientArea(info, visible=True)
            self.assertOverlayPaintedSoon(run, "loading overlay")

            run.wait_for(lambda j: error_pages(run), 30, "the error page")
            failed = run.events("NavigationCompleted")
            home_done = [e for e in failed if e["args"]["uri"].startswith(HOME)]
            self.assertIs(home_done[0]["args"]["is_success"], False)
            self.assertLess(home_done[0]["t_ms"], error_pages(run)[0]["t_ms"])
            self.assertOverlayCoversClientArea(run.info(), visible=False)
            run.screenshot("error_page")

            run.wait_for(lambda j: len(home_navigations(run)) >= 2, 30, "the retry's Navigate")
            self.assertOverlayCoversClientArea(run.info(), visible=True)
            run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                    if e["args"]["uri"].startswith(HOME) and e["args"]["is_success"]], 30, "success")
            info = run.info()
            self.assertOverlayCoversClientArea(info, visible=False)
            self.assertEqual(len(error_pages(run)), 1)
            run.screenshot("game")

            sent = [e for e in run.journal() if e.get("kind") == "request_sent"]
            under_home = [e for e in sent if e["args"]["uri"].startswith(HOME + "/")]
            elsewhere = [e for e in sent if not e["args"]["uri"].startswith(HOME)]
            self.assertTrue(under_home and elsewhere, sent)
            for request in under_home:
                names = [name for name, _ in request["args"]["headers"]]
                self.assertEqual(names, ["X-Quarvelin-Client", "X-Quarvelin-Timestamp", "X-Quarvelin-Signature"])
                values = dict(request["args"]["headers"])
                self.assertEqual(values["X-Quarvelin-Client"], "desktop-app")
                self.assertRegex(values["X-Quarvelin-Timestamp"], r"^[0-9]{10}$")
                self.assertRegex(values["X-Quarvelin-Signature"], r"^[0-9a-f]{64}$")
            for request in elsewhere:
                self.assertEqual(request["args"]["headers"], [], request)
            self.assertEqual(run.close_and_wait(), 0)

    def test_overlay_without_a_usable_icon_paints_the_fill_alone(self):
        image = h.build_dir() / "bin" / "Quarvelin.exe"
        for case, icon_bytes in (("missing", None), ("unreadable", b"not a png image")):
            with self.subTest(icon=case):
                folder = h.build_dir() / "e2e-runs" / f"icon_{case}_bin"
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir(parents=True)
                shutil.copy2(image, folder / "Quarvelin.exe")
                if icon_bytes is not None:
                    (folder / "app_icon.png").write_bytes(icon_bytes)
                run = h.ShellRun(f"icon_{case}", journey([], delay_ms=60000))
                run.start(program=folder / "Quarvelin.exe")
                try:
                    run.wait_for(lambda j: home_navigations(run), 30, "Navigate to HomeUrl")
                    self.assertOverlayCoversClientArea(run.info(), visible=True)
                    shot = run.screenshot(f"overlay_icon_{case}")
                    pixels = shot.region(0, 0, shot.width, shot.height)
                    self.assertTrue(all(h.close_to(p, h.BACKGROUND) for p in pixels),
                                    f"{case} icon: only #101014 may show")
                    self.assertEqual(run.close_and_wait(), 0)
                finally:
                    run.stop()

    def test_minimise_and_restore_refit_web_view_and_overlay(self):
        with h.ShellRun("minimise", journey([], delay_ms=60000)) as run:
            run.wait_for(lambda j: home_navigations(run), 30, "Navigate to HomeUrl")
            before = run.info()
            self.assertOverlayCoversClientArea(before, visible=True)
            run.probe("wait", 5000, "minimize")
            bounds = run.wait_for(lambda j: [e for e in run.calls("ICoreWebView2Controller::put_Bounds")
                                             if e["args"]["right"] == 0 and e["args"]["bottom"] == 0], 10, "0x0 bounds")
            self.assertTrue(bounds)
            minimised = run.probe("info")[-1]
            self.assertTrue(minimised["iconic"])
            overlay = h.child(minimised, h.OVERLAY_CLASS)
            self.assertEqual(overlay["rect"][2] - overlay["rect"][0], 0)
            run.probe("restore")
            restored = run.info()
            self.assertFalse(restored["iconic"])
            width, height = h.client_size(restored)
            last = run.calls("ICoreWebView2Controller::put_Bounds")[-1]["args"]
            self.assertEqual([last["left"], last["top"], last["right"], last["bottom"]], [0, 0, width, height])
            self.assertOverlayCoversClientArea(restored, visible=True)
            self.assertOverlayPaintedSoon(run, "overlay after restore")
            self.assertEqual(run.close_and_wait(), 0)

    def test_show_state_comes_from_the_start_up_information(self):
        for switch, reading in (("/min", "iconic"), ("/max", "zoomed")):
            with self.subTest(switch=switch):
                run = h.ShellRun("show_state" + switch.replace("/", "_"), {})
                # start.exe hands the show state over in the start-up information.
                run.start(launcher=("start", switch, "/wait", "/unix"))
                try:
                    loader_shown(run)
                    info = run.probe("wait", 20000, "sleep", 300, "info")[-1]
                    self.assertTrue(info[reading], info)
                    if switch == "/min":
                        self.assertEqual(run.probe("restore", "info")[-1]["iconic"], False)
                    self.assertEqual(run.close_and_wait(), 0)
                finally:
                    run.stop()

    def test_close_before_the_web_view_came_up_exits_with_zero(self):
        with h.ShellRun("close_early", {"delays_ms": {"completion": 60000}}) as run:
            run.info()
            self.assertEqual(run.close_and_wait(), 0)
            self.assertEqual(run.calls("ICoreWebView2Environment::CreateCoreWebView2Controller"), [])

    def test_double_retry_loads_the_game_once(self):
        # The second click's "retry" comes from the error page the first one
        # already left: the shell takes one command per page it shows.
        scenario = journey(["fail", "succeed"], delay_ms=800)
        scenario["messages"].append({"when": "page_string", "page": "error", "post": "retry", "delay_ms": 450,
                                     "times": 1})
        with h.ShellRun("double_retry", scenario, extra_env=DEBUGGER) as run:
            run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                    if e["args"]["uri"].startswith(HOME) and e["args"]["is_success"]], 30,
                         "the game")
            run.wait_for(lambda j: [e for e in run.events("WebMessageReceived") if e["args"]["message"] == "retry"]
                         [1:], 30, "the second retry")
            time.sleep(0.5)
            self.assertEqual(len(home_navigations(run)), 2, "startGame and the first retry")
            self.assertEqual(len(error_pages(run)), 1)
            self.assertOverlayCoversClientArea(run.info(), visible=False)
            self.assertEqual(run.close_and_wait(), 0)
            # It came from the error page (about:blank), once the shell had left it.
            self.assertIn('Quarvelin: ignored "retry" from about:blank', debugger_output(run))

    def test_commands_from_pages_of_other_origins_are_ignored(self):
        # A page that posts "startGame" whenever it has loaded: were it obeyed,
        # every command would reload the game under the overlay, which would
        # bring the page back, which would post again.
        host = HOME.split("://", 1)[1]
        for case, target in (("redirected_away", "https://ads.elsewhere.example/"),
                             ("look_alike_host", f"https://{host}.evil.test/"),
                             ("another_port", f"https://{host}:8443/"),
                             ("another_scheme", f"http://{host}/")):
            with self.subTest(case=case):
                scenario = journey(["succeed"], delay_ms=100, redirect_to=target)
                scenario["messages"].append({"when": "navigation_completed", "uri_prefix": target, "post": "startGame",
                                             "delay_ms": 20, "times": -1})
                with h.ShellRun(f"foreign_{case}", scenario, extra_env=DEBUGGER) as run:
                    run.wait_for(lambda j: [e for e in run.events("WebMessageReceived")
                                            if e["args"]["message"] == "startGame"][1:], 30, "the page's startGame")
                    time.sleep(3)
                    self.assertEqual(len(home_navigations(run)), 1, "only the start-up page's startGame loads the game")
                    sent = [e for e in run.journal() if e.get("kind") == "request_sent" and
                            e["args"]["uri"].startswith(HOME + "/")]
                    self.assertEqual(len(sent), 1, "one signed request, for the one load")
                    self.assertOverlayCoversClientArea(run.info(), visible=False)
                    self.assertEqual(run.close_and_wait(), 0)
                    debugger = debugger_output(run)
                    self.assertEqual(debugger.count('Quarvelin: ignored "startGame" from ' + target), 1, debugger[-2000:])

    def test_the_games_page_may_ask_for_the_game_again(self):
        # The game's page posts "startGame" once it has loaded (after updating
        # its assets, say): the overlay, one more home load, the game again.
        scenario = journey(["succeed"], delay_ms=3000)
        scenario["messages"].append({"when": "navigation_completed", "uri_prefix": HOME, "success": True,
                                     "post": "startGame", "delay_ms": 300, "times": 1})
        with h.ShellRun("game_asks_again", scenario, extra_env=DEBUGGER) as run:
            from_game = run.wait_for(lambda j: [e for e in run.events("WebMessageReceived")
                                                if e["args"]["source"] == HOME + "/"], 30, "the game's startGame")
            self.assertEqual(from_game[0]["args"]["message"], "startGame")
            run.wait_for(lambda j: home_navigations(run)[1:], 10, "the second home load")
            self.assertOverlayCoversClientArea(run.info(), visible=True)
            run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                    if e["args"]["uri"].startswith(HOME) and e["args"]["is_success"]][1:], 30,
                         "the game again")
            time.sleep(0.5)
            self.assertEqual(len(home_navigations(run)), 2)
            self.assertEqual(error_pages(run), [])
            self.assertOverlayCoversClientArea(run.info(), visible=False)
            self.assertEqual(run.close_and_wait(), 0)
            self.assertNotIn("Quarvelin: ignored", debugger_output(run))

    def test_a_stray_failure_notice_message_from_another_program_reads_nothing(self):
        # Another program sends the notice's message number with a pointer of
        # its own in lParam. Wine's seh channel reports any access violation,
        # even one its callback dispatcher swallows.
        with h.ShellRun("stray_notice_message", {}, extra_env={"WINEDEBUG": "-all,warn+debugstr,+seh"}) as run:
            loader_shown(run)
            for stray in ("0x10", "0xffffffffffffffff"):
                self.assertEqual(run.probe("wait", 20000, "send-app-message", 1, stray)[-1]["answered"], True)
            info = run.info()
            self.assertIsNone(h.child(info, control_id=h.NOTICE_ID), "no failure notice for a stray message")
            self.assertEqual(len(run.calls("ICoreWebView2::NavigateToString")), 1, "still on its start-up page")
            self.assertEqual(run.close_and_wait(), 0)
            errors = (run.folder / "stderr.txt").read_text(errors="replace")
            self.assertNotIn("c0000005", errors.lower(), "an access violation")

    def test_a_three_megabyte_logo_is_left_out_and_the_start_up_page_shows(self):
        folder = h.build_dir() / "e2e-runs" / "big_logo_bin"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        shutil.copy2(h.build_dir() / "bin" / "Quarvelin.exe", folder / "Quarvelin.exe")
        shutil.copy2(h.build_dir() / "bin" / "app_icon.png", folder / "app_icon.png")
        (folder / "tavrilo_logo.png").write_bytes(os.urandom(3_000_000))
        run = h.ShellRun("big_logo", journey(["succeed"], delay_ms=100), extra_env=DEBUGGER)
        run.start(program=folder / "Quarvelin.exe")
        try:
            page = loader_shown(run)[0]
            self.assertEqual(page["result"], "0x00000000", "the web view took the start-up page")
            self.assertLessEqual(page["args"]["length"], 1024 * 1024)
            run.wait_for(lambda j: home_navigations(run), 30, "startGame from the start-up page")
            self.assertEqual(run.close_and_wait(), 0)
            debugger = debugger_output(run)
            self.assertIn("Quarvelin: tavrilo_logo.png left out of the start-up page: too large, the page would pass "
                          "the web view's 2 MiB limit", debugger)
        finally:
            run.stop()

    def test_home_navigation_redirected_away_takes_the_overlay_down(self):
        scenario = journey(["succeed"], delay_ms=600, redirect_to="https://login.elsewhere.example/")
        with h.ShellRun("redirect", scenario) as run:
            run.wait_for(lambda j: [e for e in run.events("NavigationStarting") if e["args"].get("is_redirected")],
                         30, "the redirect")
            run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                                    if e["args"]["uri"].startswith("https://login.elsewhere.example")], 30,
                         "the redirected completion")
            self.assertOverlayCoversClientArea(run.info(), visible=False)
            self.assertEqual(error_pages(run), [])
            self.assertEqual(run.close_and_wait(), 0)


class CreationFailures(unittest.TestCase):
    def check_notice(self, run, words, code, label):
        info = run.wait_for(lambda j: (lambda i: i if h.child(i, control_id=h.NOTICE_ID) else None)(run.info()),
                            30, "the failure notice")
        notice = h.child(info, control_id=h.NOTICE_ID)
        self.assertIn(words, notice["text"])
        self.assertIn(code, notice["text"])
        self.assertTrue(notice["visible"])
        self.assertFalse(h.child(info, h.OVERLAY_CLASS)["visible"])
        shot = run.screenshot(label)
        left, top, right, bottom = notice["rect"]
        text_pixels = shot.region(left, top, right - left, bottom - top)
        self.assertTrue(any(h.is_gold(p) for p in text_pixels), "the notice's words are on screen")
        self.assertTrue(h.close_to(shot.pixel(2, 2), h.BACKGROUND))
        self.assertEqual(run.close_and_wait(), 0, "the window stays until closed, then exits normally")
        debugger = (run.folder / "stderr.txt").read_text(errors="replace")
        self.assertIn(f"Quarvelin could not start: {words} (error {code}).", debugger,
                      "the same words go to the debugger output")

    def test_no_runtime_found(self):
        empty = h.build_dir() / "e2e-runs" / "no_runtime_folder"
        empty.mkdir(parents=True, exist_ok=True)
        with h.ShellRun("no_runtime", {}, runtime_folder=empty, extra_env=DEBUGGER) as run:
            self.check_notice(run, "no web view runtime found", "0x80070002", "failure_no_runtime")

    def test_environment_fails_at_once(self):
        scenario = {"environment": {"fail": "immediate", "attempts": 5, "hresult": "0x80004005"}}
        with h.ShellRun("environment_immediate", scenario, extra_env=DEBUGGER) as run:
            self.check_notice(run, "the web view runtime failed to start", "0x80004005",
                              "failure_environment_immediate")

    def test_environment_fails_later(self):
        scenario = {"environment": {"fail": "later", "attempts": 5, "hresult": "0x8007000E"}}
        with h.ShellRun("environment_later", scenario, extra_env=DEBUGGER) as run:
            self.check_notice(run, "the web view runtime failed to start", "0x8007000E", "failure_environment_later")

    def test_controller_fails(self):
        scenario = {"controller": {"fail": "later", "hresult": "0x80070005"}}
        with h.ShellRun("controller_later", scenario, extra_env=DEBUGGER) as run:
            self.check_notice(run, "the web view runtime failed to start", "0x80070005", "failure_controller")


if __name__ == "__main__":
    unittest.main(verbosity=2)
