"""End to end on the stand-in's scripted engine: the real Quarvelin.exe when
the web view's renderer or browser process fails, and when a navigation away
from the game fails. Each ends with a page the player can use: the game
shown with the overlay down. Screenshots land in <build>/screenshots/e2e/."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shell_harness as h  # noqa: E402

HOME = h.home_url()
RENDERER_EXITED, BROWSER_EXITED, GPU_EXITED = 1, 0, 6


def home_navigations(run):
    return [e for e in run.calls("ICoreWebView2::Navigate") if e["args"]["uri"] == HOME]


def error_pages(run):
    return [e for e in run.calls("ICoreWebView2::NavigateToString") if e["args"].get("page") == "error"]


def game_loaded(run):
    return [e for e in run.events("NavigationCompleted") if e["args"]["uri"].startswith(HOME) and e["args"]["is_success"]]


def scenario(failure_rule, navigations=None):
    return {"messages": [{"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": 300, "times": 1},
                         {"when": "page_string", "page": "error", "post": "retry", "delay_ms": 500, "times": 1},
                         failure_rule],
            "navigations": navigations or [{"uri_prefix": HOME, "outcomes": ["succeed"], "delay_ms": 500}]}


class ProcessFailures(unittest.TestCase):
    def assertGameShown(self, run, label, loads):
        run.wait_for(lambda j: len(game_loaded(run)) >= loads, 60, f"{loads} loads of the game")
        info = run.info()
        overlay = h.child(info, h.OVERLAY_CLASS)
        self.assertIsNotNone(overlay, info)
        self.assertFalse(overlay["visible"], "the overlay is down")
        shot = run.screenshot(label)
        # No overlay icon in the middle; the scripted web view's address label
        # (the game's address, light text at the bottom left) shows instead.
        middle = shot.region(shot.width // 2 - 48, shot.height // 2 - 48, 96, 96)
        self.assertFalse(any(h.is_gold(p) for p in middle), "the overlay's icon is gone")
        label_strip = shot.region(0, shot.height - 18, 200, 16)
        self.assertTrue(any(min(p) > 120 for p in label_strip), "the web view shows its page's address")

    def test_a_renderer_crash_while_the_game_runs_shows_the_error_page_and_try_again_brings_the_game(self):
        rule = {"when": "navigation_completed", "uri_prefix": HOME, "success": True, "fail_process": RENDERER_EXITED,
                "delay_ms": 300, "times": 1}
        with h.ShellRun("renderer-crash-game", scenario(rule)) as run:
            run.wait_for(lambda j: run.events("ProcessFailed"), 60, "the renderer's exit")
            run.wait_for(lambda j: error_pages(run), 30, "the error page")
            self.assertLess(run.events("ProcessFailed")[0]["t_ms"], error_pages(run)[0]["t_ms"])
            self.assertGameShown(run, "renderer_crash_game_again", 2)
            self.assertEqual(len(home_navigations(run)), 2)
            self.assertEqual(run.close_and_wait(), 0)

    def test_a_renderer_crash_on_the_startup_page_shows_the_error_page_and_try_again_brings_the_game(self):
        rule = {"when": "page_string", "page": "loader", "fail_process": RENDERER_EXITED, "delay_ms": 100, "times": 1}
        failing = scenario(rule)
        failing["messages"][0]["delay_ms"] = 3000  # the crash comes before the page's "startGame"
        with h.ShellRun("renderer-crash-startup", failing) as run:
            run.wait_for(lambda j: error_pages(run), 60, "the error page")
            self.assertEqual(home_navigations(run), [], "the dead start-up page asked for nothing")
            self.assertGameShown(run, "renderer_crash_startup_game", 1)
            self.assertEqual(run.close_and_wait(), 0)

    def test_the_browser_dying_while_the_game_runs_brings_up_a_new_web_view_that_goes_home(self):
        rule = {"when": "navigation_completed", "uri_prefix": HOME, "success": True, "fail_process": BROWSER_EXITED,
                "delay_ms": 300, "times": 1}
        with h.ShellRun("browser-exit", scenario(rule)) as run:
            run.wait_for(lambda j: run.events("ProcessFailed"), 60, "the browser's exit")
            run.wait_for(lambda j: len(run.calls("Factory")) >= 2
                         and len(run.calls("ICoreWebView2Environment::CreateCoreWebView2Controller")) >= 2,
                         60, "a second environment and controller")
            self.assertGameShown(run, "browser_exit_game_again", 2)
            loaders = [e for e in run.calls("ICoreWebView2::NavigateToString") if e["args"].get("page") == "loader"]
            self.assertEqual(len(loaders), 1, "the new web view goes home, not to the start-up page")
            self.assertEqual(error_pages(run), [])
            self.assertEqual(run.close_and_wait(), 0)

    def test_a_game_load_that_never_completes_is_stopped_at_its_deadline_and_try_again_brings_the_game(self):
        hanging = scenario({"when": "page_string", "page": "other", "post": "unused", "times": 0},
                           [{"uri_prefix": HOME, "outcomes": ["hang", "succeed"], "delay_ms": 500}])
        with h.ShellRun("home-load-deadline", hanging) as run:
            navigate = run.wait_for(lambda j: home_navigations(run), 60, "the game's load")[0]
            run.wait_for(lambda j: error_pages(run), 60, "the error page after the deadline")
            stops = run.calls("ICoreWebView2::Stop")
            self.assertEqual(len(stops), 1)
            self.assertGreaterEqual(stops[0]["t_ms"] - navigate["t_ms"], 29000, "not before its deadline")
            stopped = [e for e in run.events("NavigationCompleted") if e["args"]["uri"].startswith(HOME)][0]
            self.assertEqual(stopped["args"]["web_error_status"], "operation_canceled")
            self.assertGameShown(run, "home_load_deadline_game", 1)
            self.assertEqual(len(error_pages(run)), 1, "the stopped load's end changed nothing")
            self.assertEqual(run.close_and_wait(), 0)

    def test_a_gpu_process_exit_changes_nothing(self):
        rule = {"when": "navigation_completed", "uri_prefix": HOME, "success": True, "fail_process": GPU_EXITED,
                "delay_ms": 300, "times": 1}
        with h.ShellRun("gpu-exit", scenario(rule)) as run:
            run.wait_for(lambda j: run.events("ProcessFailed"), 60, "the GPU process's exit")
            self.assertGameShown(run, "gpu_exit_game", 1)
            self.assertEqual(error_pages(run), [])
            self.assertEqual(len(home_navigations(run)), 1)
            self.assertEqual(run.close_and_wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
