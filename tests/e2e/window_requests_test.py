"""End to end: what a page asks of the window, on the stand-in's scripted
engine. The game's page entering full screen makes the window borderless over
the screen, and leaving puts it back where it was; F11 and Alt+Enter do the
same from the keyboard. A new window the game asks for never opens in the
runtime: a web address reaches the default browser (a test URL handler
registered in the build's Wine prefix), and any other scheme is refused."""

import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shell_harness as h  # noqa: E402

WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
SCREEN = [0, 0, 1280, 1024]  # the private Xvfb's screen
FULL_SCREEN_EVENT = "ContainsFullScreenElementChanged"


def start_game(actions=()):
    return {"messages": [{"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": 200, "times": 1}],
            "page_actions": list(actions)}


def game_loaded(run, timeout=40):
    home = h.home_url()
    return run.wait_for(lambda j: [e for e in j if e.get("name") == "NavigationCompleted"
                                   and e["args"].get("uri", "").startswith(home)], timeout, "the game's load")


def framed(info):
    return (info["style"] & WS_CAPTION) == WS_CAPTION and (info["style"] & WS_THICKFRAME) != 0


def x_window_titles():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=dict(os.environ, DISPLAY=h.display()),
                          capture_output=True, text=True).stdout
    return tree


def press(keys):
    subprocess.run(["xdotool", "key", keys], env=dict(os.environ, DISPLAY=h.display()), check=True)


URL_HANDLER_KEYS = [r"HKCR\http\shell\open\command", r"HKCR\https\shell\open\command"]


def register_url_handler(test, record):
    """The default browser's stand-in: cmd writes each address it is given to
    record. Registered in the build's Wine prefix for the test only; the
    prefix's own handler (winebrowser) is put back afterwards."""
    command = rf'C:\windows\system32\cmd.exe /c echo %1>>{h.windows_path(record)}'
    for key in URL_HANDLER_KEYS:
        shown = h.reg("query", key, "/ve").stdout
        previous = shown.split("REG_SZ", 1)[1].strip() if "REG_SZ" in shown else None
        h.reg("add", key, "/ve", "/d", command, "/f")
        if previous is not None:
            test.addCleanup(h.reg, "add", key, "/ve", "/d", previous, "/f")
        else:
            test.addCleanup(h.reg, "delete", key, "/f")


class FullScreen(unittest.TestCase):
    def test_the_pages_full_screen_covers_the_screen_and_leaving_returns_the_window(self):
        home = h.home_url()
        scenario = start_game([{"uri_prefix": home, "full_screen": True, "delay_ms": 2500},
                               {"uri_prefix": home, "full_screen": False, "delay_ms": 9000}])
        with h.ShellRun("full_screen_page", scenario) as run:
            game_loaded(run)
            before = run.info()
            self.assertTrue(framed(before))
            self.assertNotEqual(before["window_rect"], SCREEN)
            run.wait_count(FULL_SCREEN_EVENT, 1, contains_full_screen_element=True)
            full = run.info()
            self.assertEqual(full["window_rect"], SCREEN)
            self.assertEqual(full["client_rect"], SCREEN, "borderless: the client area is the whole screen")
            self.assertFalse(framed(full))
            run.screenshot("full_screen_page")
            run.wait_count(FULL_SCREEN_EVENT, 1, timeout=30, contains_full_screen_element=False)
            after = run.info()
            self.assertEqual(after["window_rect"], before["window_rect"])
            self.assertEqual(after["style"], before["style"])
            self.assertEqual(run.close_and_wait(), 0)

    def test_f11_twice_and_alt_enter_twice_enter_and_leave_the_same_full_screen(self):
        with h.ShellRun("full_screen_keys", start_game()) as run:
            game_loaded(run)
            # Keys go to the foreground window's focus: the player's window,
            # brought forward as a player would (the shell then moves the
            # focus into the web view).
            self.assertTrue(run.probe("wait", 20000, "away", 300)[-1]["back"])
            run.wait_for(lambda j: run.calls("ICoreWebView2Controller::MoveFocus"), 10, "the focus in the web view")
            before = run.info()
            for keys, kind in (("F11", 0), ("alt+Return", 2)):
                handled_before = len([e for e in run.events("AcceleratorKeyPressed") if e["args"]["handled"]])
                press(keys)
                pressed = run.wait_for(lambda j: [e for e in run.events("AcceleratorKeyPressed")
                                                  if e["args"]["handled"]][handled_before:], 15, f"{keys} handled")
                self.assertEqual(pressed[0]["args"]["kind"], kind, f"{keys}: the kind of key event")
                full = run.probe("sleep", 300, "info")[-1]
                self.assertEqual(full["window_rect"], SCREEN, keys)
                self.assertFalse(framed(full), keys)
                press(keys)
                run.wait_for(lambda j: len([e for e in run.events("AcceleratorKeyPressed") if e["args"]["handled"]])
                             >= handled_before + 2, 15, f"{keys} again handled")
                back = run.probe("sleep", 300, "info")[-1]
                self.assertEqual(back["window_rect"], before["window_rect"], keys)
                self.assertEqual(back["style"], before["style"], keys)
            # Any other key the shell leaves alone.
            press("F5")
            unhandled = run.wait_for(lambda j: [e for e in run.events("AcceleratorKeyPressed")
                                                if e["args"]["key"] == 0x74], 15, "F5")
            self.assertFalse(any(e["args"]["handled"] for e in unhandled))
            self.assertEqual(run.close_and_wait(), 0)


class NewWindows(unittest.TestCase):
    def test_only_a_web_address_reaches_the_default_browser_and_no_runtime_window_appears(self):
        home = h.home_url()
        second_origin = "https://cdn.quarvelin.example/news.html?from=game"
        scenario = start_game([{"uri_prefix": home, "open_window": second_origin, "delay_ms": 300},
                               {"uri_prefix": home, "open_window": "javascript:alert(document.cookie)", "delay_ms": 600},
                               {"uri_prefix": home, "open_window": "file:///C:/windows/win.ini", "delay_ms": 900}])
        run = h.ShellRun("new_windows", scenario)
        record = run.folder / "browser.txt"
        register_url_handler(self, record)
        with run:
            game_loaded(run)
            requests = run.wait_count("NewWindowRequested", 3)
            self.assertEqual([e["args"]["uri"] for e in requests],
                             [second_origin, "javascript:alert(document.cookie)", "file:///C:/windows/win.ini"])
            self.assertTrue(all(e["args"]["handled"] for e in requests), "the shell handled every request")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not (record.exists() and record.read_text(errors="replace").strip()):
                time.sleep(0.2)
            time.sleep(2)  # a refused request, were it passed on, would arrive by now
            opened = [line.strip() for line in record.read_text(errors="replace").splitlines() if line.strip()] \
                if record.exists() else []
            self.assertEqual(opened, [second_origin], "only the web address reached the browser")
            titles = x_window_titles()
            for uri in (second_origin, "javascript:", "win.ini"):
                self.assertNotIn(uri, titles, "no window of the runtime's own")
            self.assertEqual(run.probe("count")[-1]["windows"], 1)
            self.assertEqual(run.close_and_wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
