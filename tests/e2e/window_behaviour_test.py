"""End to end: the main window as a player uses it, on the stand-in's scripted
engine. The keyboard focus goes back into the web view after switching away,
the web view hears of every move, the window opens where the player left it
(unless no monitor shows that place any more), and a second start only brings
the running window forward."""

import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shell_harness as h  # noqa: E402

MOVE_FOCUS = "ICoreWebView2Controller::MoveFocus"
POSITION = "ICoreWebView2Controller::NotifyParentWindowPositionChanged"


def loader_shown(run, timeout=30):
    return run.wait_for(lambda j: [e for e in j if e.get("name") == "ICoreWebView2::NavigateToString"
                                   and e["args"].get("page") == "loader"], timeout, "the start-up page")


def rect_of(info):
    return info["window_rect"]


class OnTheDesktop(unittest.TestCase):
    """Holds the build tree's desktop for the whole test, so no other test
    program's shell saves or forgets a place between the runs of one test."""

    def setUp(self):
        h.DESKTOP.take()
        self.addCleanup(h.DESKTOP.give_back)


class Focus(OnTheDesktop):
    def test_switching_away_and_back_gives_the_web_view_the_focus_again(self):
        with h.ShellRun("focus_alt_tab", {}) as run:
            loader_shown(run)
            run.info()
            before = len(run.calls(MOVE_FOCUS))
            away = run.probe("wait", 20000, "away", 800)[-1]
            self.assertTrue(away["back"], "the probe's window took the foreground and the shell came back")
            calls = run.wait_for(lambda j: run.calls(MOVE_FOCUS)[before:], 10, "MoveFocus after coming back")
            self.assertEqual(calls[-1]["args"]["reason"], 0, "moved by program")
            self.assertIs(calls[-1]["args"]["focused"], True, "the web view's window holds the keyboard focus")
            self.assertEqual(run.close_and_wait(), 0)

    def test_every_move_of_the_window_is_told_to_the_web_view(self):
        with h.ShellRun("focus_move", {}) as run:
            loader_shown(run)
            run.info()
            before = len(run.calls(POSITION))
            run.probe("place", 90, 80, 1024, 720)
            run.wait_for(lambda j: run.calls(POSITION)[before:], 10, "NotifyParentWindowPositionChanged")
            self.assertEqual(run.close_and_wait(), 0)


class WindowPlace(OnTheDesktop):
    def test_the_window_opens_where_the_player_left_it(self):
        with h.ShellRun("place_first", {}) as run:
            loader_shown(run)
            run.info()
            placed = run.probe("place", 150, 120, 800, 600)[-1]
            self.assertEqual(rect_of(placed), [150, 120, 950, 720])
            self.assertEqual(run.close_and_wait(), 0)
        saved = h.saved_window_place()
        self.assertEqual(saved, {"WindowLeft": 150, "WindowTop": 120, "WindowRight": 950, "WindowBottom": 720,
                                 "WindowMaximized": 0})
        with h.ShellRun("place_next", {}, keep_place=True) as run:
            loader_shown(run)
            info = run.info()
            self.assertEqual(rect_of(info), [150, 120, 950, 720])
            self.assertFalse(info["zoomed"])
            self.assertEqual(run.close_and_wait(), 0)

    def test_a_place_saved_maximised_opens_maximised(self):
        h.save_window_place(100, 100, 900, 700, maximised=True)
        with h.ShellRun("place_maximised", {}, keep_place=True) as run:
            loader_shown(run)
            self.assertTrue(run.info()["zoomed"])
            self.assertEqual(run.close_and_wait(), 0)
        self.assertEqual(h.saved_window_place()["WindowMaximized"], 1, "still maximised at closing")

    def test_a_place_no_monitor_shows_falls_back_to_the_default(self):
        h.save_window_place(30000, 30000, 30800, 30600)
        with h.ShellRun("place_off_screen", {}, keep_place=True) as run:
            loader_shown(run)
            rect = rect_of(run.info())
            self.assertEqual((rect[2] - rect[0], rect[3] - rect[1]), (1024, 720), "the default size")
            self.assertLess(rect[0], 1280, "on the screen")
            self.assertLess(rect[1], 1024, "on the screen")
            self.assertEqual(run.close_and_wait(), 0)

    def test_started_minimised_it_stays_minimised_and_restores_to_the_saved_place(self):
        h.save_window_place(200, 100, 900, 600)
        run = h.ShellRun("place_minimised", {}, keep_place=True)
        run.start(launcher=("start", "/min", "/wait", "/unix"))
        try:
            loader_shown(run)
            info = run.probe("wait", 20000, "sleep", 300, "info")[-1]
            self.assertTrue(info["iconic"], info)
            restored = run.probe("restore", "info")[-1]
            self.assertFalse(restored["iconic"])
            self.assertEqual(rect_of(restored), [200, 100, 900, 600])
            self.assertEqual(run.close_and_wait(), 0)
        finally:
            run.stop()


class OneInstance(OnTheDesktop):
    def second_start(self, name):
        """Starts Quarvelin.exe again with a journal of its own; returns its
        exit code and that journal's path."""
        second = h.ShellRun(name, {})
        second.start()
        try:
            code = second.process.wait(timeout=60)
        finally:
            second.stop()
        return code, second.journal_path

    def test_a_second_start_brings_the_running_window_forward_and_ends_with_zero(self):
        with h.ShellRun("instance_first", {}) as first:
            loader_shown(first)
            first.probe("wait", 20000, "minimize")
            code, journal = self.second_start("instance_second")
            self.assertEqual(code, 0)
            self.assertFalse(journal.exists() and journal.read_text().strip(),
                             "the second start never reached the web view runtime")
            counted = first.probe("sleep", 500, "count")[-1]
            self.assertEqual(counted["windows"], 1, "still one window")
            self.assertFalse(counted["iconic"], "restored from minimised")
            self.assertTrue(counted["foreground"], "brought to the front")
            self.assertIsNone(first.process.poll(), "the first shell runs on")
            self.assertEqual(first.close_and_wait(), 0)

    def test_a_killed_first_instance_does_not_block_the_next_start(self):
        first = h.ShellRun("instance_killed", {})
        first.start()
        try:
            loader_shown(first)
            first.process.kill()
            first.process.wait(timeout=30)
        finally:
            first.stop()
        time.sleep(1)  # the system takes the dead process's window down
        with h.ShellRun("instance_after_kill", {}) as run:
            loader_shown(run)
            self.assertIsNone(run.process.poll(), "the new start runs")
            self.assertEqual(run.probe("count")[-1]["windows"], 1)
            self.assertEqual(run.close_and_wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
