"""The real-engine runs: the local game server, the shell under Wine on the
stand-in's Chromium engine, and what a person would see (screenshots), what
the server decided (its verdict log) and what the stand-in recorded (its
journal). Used by the realengine tests, the real-engine benchmark and
scripts/run. Needs QUARVELIN_BUILD_DIR and QUARVELIN_WINE_RUN."""

import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
import shell_harness as h  # noqa: E402

CHROMIUM = os.environ.get("QUARVELIN_STANDIN_CHROMIUM", "/usr/lib/chromium/chromium")


def chromium_available():
    return os.access(CHROMIUM, os.X_OK) and shutil.which("node") is not None


def certificate_dir():
    """The game server's certificate: made at set-up in build/game-server, or
    here for another build tree."""
    for folder in (h.build_dir() / "game-server", SOURCE / "build" / "game-server"):
        if (folder / "cert.pem").exists() and (folder / "key.pem").exists():
            return folder
    folder = h.build_dir() / "game-server"
    subprocess.run([str(SOURCE / "server" / "make-cert"), str(folder)], check=True, stdout=subprocess.DEVNULL)
    return folder


class GameServer:
    """server/game-server.mjs on free loopback ports, its log in folder."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.log_path = self.folder / "verdicts.jsonl"
        if self.log_path.exists():
            self.log_path.unlink()
        certs = certificate_dir()
        self._err = open(self.folder / "server-stderr.txt", "wb")
        self.process = subprocess.Popen(
            ["node", str(SOURCE / "server" / "game-server.mjs"), "--game-port", "0", "--cdn-port", "0",
             "--control-port", "0", "--cert", str(certs / "cert.pem"), "--key", str(certs / "key.pem"),
             "--log", str(self.log_path)],
            stdout=subprocess.PIPE, stderr=self._err, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError("the game server did not start: " +
                                 (self.folder / "server-stderr.txt").read_text(errors="replace"))
        self.ready = json.loads(line)
        self.control = self.ready["control"]["url"]
        self.origin = self.ready["game"]["origin"]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process.stdout.close()
        self._err.close()

    def set_mode(self, mode):
        request = urllib.request.Request(self.control + "/mode", data=mode.encode(), method="POST")
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read())["mode"]

    def log(self):
        with urllib.request.urlopen(self.control + "/log", timeout=10) as answer:
            return [json.loads(line) for line in answer.read().decode().splitlines() if line.strip()]

    def engine_env(self):
        """What the shell's process needs to run on Chromium against this server."""
        return {
            "QUARVELIN_STANDIN_ENGINE": "chromium",
            "QUARVELIN_STANDIN_CHROMIUM": CHROMIUM,
            "QUARVELIN_STANDIN_HOST_RULES": self.ready["hostResolverRules"],
            "QUARVELIN_STANDIN_TRUST_SPKI": self.ready["spki"],
        }


def verdict_summary(log, origin):
    game = [e for e in log if e["origin"] == "game"]
    verified = [e for e in game if e["verdict"] == "verified"]
    cdn = [e for e in log if e["origin"] == "cdn"]
    leaked = [e for e in cdn if e["verdict"] == "leaked"]
    text = f"{len(game)} requests to {origin}, {len(verified)} verified"
    if cdn:
        text += f"; {len(cdn)} to the second origin, {len(leaked)} carrying signing headers"
    return text


def notes(run, text):
    return [e for e in run.journal() if e.get("kind") == "note" and e.get("text") == text]


def browser_started(run):
    found = notes(run, "browser started")
    return found[-1]["details"] if found else None


def clean_up_browser(details):
    """After a run: the browser a shell left (a killed one cannot close it),
    ended by its process id only, and its profile removed."""
    if not details:
        return
    profile = Path(details["profile"])
    pid = int(details.get("pid") or 0)
    if pid > 1 and Path(f"/proc/{pid}").exists():
        cmdline = Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace")
        if str(profile) in cmdline:  # the id still names our browser, not a reused one
            os.kill(pid, 9)
    shutil.rmtree(profile, ignore_errors=True)


def process_alive(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, IndexError):
        return False
    return state not in ("Z", "X")


class RealRun(h.ShellRun):
    """The shell on the Chromium engine against a game server."""

    def __init__(self, name, server, scenario=None, extra_env=None):
        env = server.engine_env()
        env.update(extra_env or {})
        super().__init__(name, scenario or {}, extra_env=env)

    def stop(self):
        details = browser_started(self) if self.journal_path.exists() else None
        super().stop()
        clean_up_browser(details)

    def first_frame_after(self, navigation_name, timeout=60, **args):
        """Waits for the first frame painted after the navigation the
        journal's latest matching call started, and returns the note."""
        def found(lines):
            calls = [i for i, e in enumerate(lines) if e.get("name") == navigation_name
                     and all(e.get("args", {}).get(k) == v for k, v in args.items())]
            if not calls:
                return None
            later = [e for e in lines[calls[-1]:] if e.get("kind") == "note" and e.get("text") == "first frame"
                     and e["details"]["navigation_id"] != 0]
            return later[0] if later else None
        return self.wait_for(found, timeout, f"the first frame after {navigation_name} {args}")


def answer_dialog(run, answer, timeout_ms=60000):
    """Presses OK or Cancel ("ok" | "cancel") on the native box a page's
    script dialog shows, once it is up; returns what the box showed."""
    result = subprocess.run([h.wine_run(), str(h.build_dir() / "tests" / "bin" / "script_dialog_answer.exe"),
                             str(timeout_ms), answer], env=run.env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=timeout_ms / 1000 + 60)
    lines = [line for line in result.stdout.splitlines() if line.startswith("{")]
    shown = json.loads(lines[-1]) if lines else {"found": False}
    if result.returncode != 0:
        raise AssertionError(f"{run.name}: no script dialog closed with {answer}: {shown}")
    return shown


def gold_centre(bitmap, area=None):
    """The centre of the theme-coloured pixels (the error page's button)."""
    left, top, width, height = area or (0, 0, bitmap.width, bitmap.height)
    xs, ys = [], []
    for y in range(max(0, top), min(bitmap.height, top + height), 2):
        for x in range(max(0, left), min(bitmap.width, left + width), 2):
            if h.is_gold(bitmap.pixel(x, y)):
                xs.append(x)
                ys.append(y)
    if len(xs) < 20:
        return None
    return sum(xs) // len(xs), sum(ys) // len(ys)


def button_centre(bitmap, min_run=60):
    """The middle of the error page's button: the rows crossed by a long
    unbroken run of the theme colour (its title is gold too, but letters
    make only short runs)."""
    spans = []
    for y in range(bitmap.height):
        run_start, best = None, (0, 0)
        for x in range(bitmap.width + 1):
            gold = x < bitmap.width and h.is_gold(bitmap.pixel(x, y))
            if gold and run_start is None:
                run_start = x
            elif not gold and run_start is not None:
                if x - run_start > best[1] - best[0]:
                    best = (run_start, x)
                run_start = None
        if best[1] - best[0] >= min_run:
            spans.append((y, best))
    if not spans:
        return None
    top, bottom = spans[0][0], spans[-1][0]
    left = min(span[0] for _, span in spans)
    right = max(span[1] for _, span in spans)
    return (left + right) // 2, (top + bottom) // 2


def tray_centre(bitmap, min_run=80):
    """The game's golden tray: the x middle of the long gold runs in the lower
    third of the window."""
    xs = []
    for y in range(bitmap.height * 2 // 3, bitmap.height):
        run_start = None
        for x in range(bitmap.width + 1):
            gold = x < bitmap.width and h.is_gold(bitmap.pixel(x, y))
            if gold and run_start is None:
                run_start = x
            elif not gold and run_start is not None:
                if x - run_start >= min_run:
                    xs.append((run_start + x) // 2)
                run_start = None
    return sum(xs) // len(xs) if xs else None


def screen_point(run, client_x, client_y):
    """Screen coordinates of a point in the main window's client area."""
    info = run.info()
    window, client = info["window_rect"], info["client_rect"]
    border = ((window[2] - window[0]) - client[2]) // 2
    top = (window[3] - window[1]) - client[3] - border
    return window[0] + border + client_x, window[1] + top + client_y


def hold_key(key, seconds):
    env = dict(os.environ, DISPLAY=h.display())
    subprocess.run(["xdotool", "keydown", key], env=env, check=True)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", key], env=env, check=True)


def click(x, y):
    """A real click on the X display the shell runs on, at screen (x, y)."""
    env = dict(os.environ, DISPLAY=h.display())
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, check=True)
    time.sleep(0.15)
    subprocess.run(["xdotool", "click", "1"], env=env, check=True)
