"""The real Quarvelin.exe on the stand-in's Chromium engine against the local
game server: the game's page asks for full screen with its own button (a real
click) and leaves it again, F11 does the same from the keyboard, and the
page's target=_blank link to the second origin goes to the default browser (a
test URL handler registered in the build's Wine prefix), never to a window of
the browser's own. Screenshots land in <build>/screenshots/realengine/."""

import json
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import real_engine as r  # noqa: E402

h = r.h
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from window_requests_test import SCREEN, framed, register_url_handler  # noqa: E402

HOME = h.home_url()
AREA = "realengine"
FULL_SCREEN_EVENT = "ContainsFullScreenElementChanged"
# The game page's controls (server/game/index.html): 96 by 30, 12 px from the top.
FULL_SCREEN_BUTTON = (12 + 48, 12 + 15)
STAR_LINK = (120 + 48, 12 + 15)


def wait_for_game_frame(run):
    run.wait_for(lambda j: [e for e in run.events("NavigationCompleted")
                            if e["args"]["uri"].startswith(HOME) and e["args"]["is_success"]], 90, "the game")
    run.first_frame_after("ICoreWebView2::Navigate", uri=HOME)


class RealWindowRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not r.chromium_available():
            raise AssertionError(f"Chromium ({r.CHROMIUM}) or Node is missing: install the Debian packages "
                                 "chromium and nodejs (scripts/setup does)")

    def test_the_games_full_screen_button_covers_the_screen_and_brings_the_window_back(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-full-screen-server") as server:
            with r.RealRun("realengine-full-screen", server) as run:
                wait_for_game_frame(run)
                # The screenshot brings the window to the front, so the click reaches the page.
                run.screenshot("full_screen_1_window", area=AREA)
                before = run.info()
                r.click(*r.screen_point(run, *FULL_SCREEN_BUTTON))
                run.wait_count(FULL_SCREEN_EVENT, 1, contains_full_screen_element=True)
                full = run.probe("sleep", 500, "info")[-1]
                self.assertEqual(full["window_rect"], SCREEN)
                self.assertFalse(framed(full))
                run.screenshot("full_screen_2_screen", area=AREA)
                # Borderless over the screen: the button sits at the same
                # place in the client area, now the screen's corner.
                r.click(*FULL_SCREEN_BUTTON)
                run.wait_count(FULL_SCREEN_EVENT, 1, contains_full_screen_element=False)
                back = run.probe("sleep", 500, "info")[-1]
                self.assertEqual(back["window_rect"], before["window_rect"])
                self.assertEqual(back["style"], before["style"])
                self.assertEqual(run.close_and_wait(), 0)

    def test_f11_twice_enters_and_leaves_full_screen(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-f11-server") as server:
            with r.RealRun("realengine-f11", server) as run:
                wait_for_game_frame(run)
                self.assertTrue(run.probe("away", 300)[-1]["back"])
                before = run.info()
                r.hold_key("F11", 0.05)
                run.wait_for(lambda j: [e for e in run.events("AcceleratorKeyPressed") if e["args"]["handled"]], 15,
                             "F11 handled")
                full = run.probe("sleep", 500, "info")[-1]
                self.assertEqual(full["window_rect"], SCREEN)
                r.hold_key("F11", 0.05)
                run.wait_for(lambda j: [e for e in run.events("AcceleratorKeyPressed") if e["args"]["handled"]][1:],
                             15, "F11 again handled")
                back = run.probe("sleep", 500, "info")[-1]
                self.assertEqual(back["window_rect"], before["window_rect"])
                self.assertEqual(back["style"], before["style"])
                self.assertEqual(run.close_and_wait(), 0)


class RealNewWindows(unittest.TestCase):
    def test_the_games_link_to_the_second_origin_goes_to_the_default_browser(self):
        with r.GameServer(h.build_dir() / "e2e-runs" / "realengine-new-window-server") as server:
            run = r.RealRun("realengine-new-window", server)
            record = run.folder / "browser.txt"
            register_url_handler(self, record)
            with run:
                wait_for_game_frame(run)
                run.screenshot("new_window_1_game", area=AREA)
                r.click(*r.screen_point(run, *STAR_LINK))
                requested = run.wait_count("NewWindowRequested", 1)[0]["args"]
                self.assertIn("/star.svg", requested["uri"])
                self.assertNotIn(HOME, requested["uri"], "the second origin")
                self.assertTrue(requested["handled"])
                deadline = time.monotonic() + 20
                while time.monotonic() < deadline and not (record.exists() and record.read_text().strip()):
                    time.sleep(0.2)
                opened = [line.strip() for line in record.read_text(errors="replace").splitlines() if line.strip()] \
                    if record.exists() else []
                self.assertEqual(opened, [requested["uri"]])
                run.wait_for(lambda j: [e for e in j if e.get("kind") == "note"
                                        and "new-window request" in json.dumps(e)], 15,
                             "the browser's own window closed")
                self.assertEqual(run.probe("count")[-1]["windows"], 1)
                self.assertEqual(run.close_and_wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
