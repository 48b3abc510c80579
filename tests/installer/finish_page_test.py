"""The installer's finish page tells the player whether the game can start:
the wizard, clicked through as a player would, runs quarvelin-doctor runtime
and says "ready to play" when a web view runtime is found, and otherwise, in
the system's language, that the runtime is needed and where to get it."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import installer_support as s  # noqa: E402

DOWNLOAD_URL = "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
# The finish page's "run the game now" box, cleared so that the wizard closes without starting it.
RUN_CHECKBOX = {"en": "&Run ", "pl": "&Uruchom "}
# (name, locale, runtime found, texts the finish page must hold, texts it must not)
CASES = [
    ("english_without_runtime", "en_US.UTF-8", False,
     ["cannot start yet", "WebView2 Runtime", DOWNLOAD_URL], ["ready to play"]),
    ("english_with_runtime", "en_US.UTF-8", True, ["ready to play"], ["WebView2", DOWNLOAD_URL]),
    ("polish_without_runtime", "pl_PL.UTF-8", False,
     ["nie może jeszcze działać", "WebView2 Runtime", DOWNLOAD_URL], ["cannot start"]),
]


class FinishPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.installer = Path(s.config()["installer"])
        cls.probe = s.build_dir() / "tests" / "bin" / "installer_probe.exe"
        cls.folder = Path(tempfile.mkdtemp(prefix="quarvelin-finish-"))

    def probe_run(self, machine, env, *commands):
        result = subprocess.run([os.environ["QUARVELIN_WINE_RUN"], str(self.probe), *map(str, commands)], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=180)
        readings = [json.loads(line) for line in result.stdout.decode(errors="replace").splitlines()
                    if line.startswith("{")]
        return readings

    def test_finish_page_says_whether_the_game_can_start(self):
        import shell_harness as h
        for name, locale, runtime, present, absent in CASES:
            with self.subTest(name):
                machine = s.PlayerMachine(f"finish-{name}")
                try:
                    env = dict(machine.env, LANG=locale, LC_ALL=locale)
                    env.pop("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", None)
                    if runtime:
                        env["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = h.windows_path(h.standin_dir())
                    wizard = subprocess.Popen([os.environ["QUARVELIN_WINE_RUN"], str(self.installer)], env=env,
                                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
                    try:
                        # Components page: Install. Then the finish page comes by itself. The installing
                        # page prints the same verdict in its details, so the finish page is known by its
                        # run box before its texts are read.
                        run_box = RUN_CHECKBOX[locale[:2]]
                        readings = self.probe_run(machine, env, "window", "Quarvelin", 60000, "click", 1,
                                                  "wait-text", run_box, 60000,
                                                  "wait-text", "WebView2" if not runtime else "ready", 10000,
                                                  "texts", "uncheck", run_box, "click", 1)
                        texts = next((r["texts"] for r in readings if r.get("command") == "texts"), [])
                        page = "\n".join(texts)
                        unchecked = [r for r in readings if r.get("command") == "uncheck"]
                        self.assertTrue(unchecked and unchecked[0]["found"], f"{name}: no run box: {readings}")
                        for text in present:
                            self.assertIn(text, page, f"{name}: the finish page lacks {text!r}:\n{page}")
                        for text in absent:
                            self.assertNotIn(text, page, f"{name}: the finish page has {text!r}:\n{page}")
                        self.assertEqual(wizard.wait(timeout=60), 0)
                    finally:
                        if wizard.poll() is None:
                            wizard.kill()
                finally:
                    machine.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
