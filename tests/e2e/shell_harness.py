"""Runs the real Quarvelin.exe under Wine with the stand-in runtime, and reads
back what happened: the stand-in's journal, the window probe's readings, the
screen (screenshots) and the X11 window properties Wine publishes.

Used by the end-to-end tests, the soak test, the start-up benchmark and
scripts/run. Needs QUARVELIN_WINE_RUN and QUARVELIN_BUILD_DIR (CTest's
script-test environment provides them)."""

import fcntl
import json
import os
import re
import shutil
import struct
import subprocess
import time
from pathlib import Path

WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_CHILD = 0x40000000
WS_VISIBLE = 0x10000000
WS_CLIPSIBLINGS = 0x04000000
WS_CLIPCHILDREN = 0x02000000
WS_MINIMIZE = 0x20000000
WS_MAXIMIZE = 0x01000000
WS_EX_WINDOWEDGE = 0x00000100

MAIN_CLASS = "QuarvelinNativeDesktopWindow"
OVERLAY_CLASS = "QuarvelinNativeDesktopOverlay"
NOTICE_ID = 0x5100
BACKGROUND = (16, 16, 20)


def build_dir():
    return Path(os.environ["QUARVELIN_BUILD_DIR"]).resolve()


def wine_run():
    return os.environ.get("QUARVELIN_WINE_RUN") or str(build_dir() / "wine-run")


def home_url():
    url = os.environ.get("QUARVELIN_HOME_URL")
    if url:
        return url
    cache = (build_dir() / "CMakeCache.txt").read_text(errors="replace")
    match = re.search(r"^QUARVELIN_HOME_URL:STRING=(.*)$", cache, re.M)
    return match.group(1) if match else "https://play.quarvelin.example"


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def standin_dir():
    cache = (build_dir() / "CMakeCache.txt").read_text(errors="replace")
    match = re.search(r"^QUARVELIN_STANDIN_RUNTIME_DIR:INTERNAL=(.*)$", cache, re.M)
    return Path(match.group(1)) if match else build_dir() / "standin-runtime"


def screenshots_dir(area):
    folder = build_dir() / "screenshots" / area
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def display():
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"]
    state = build_dir() / "wine-state" / "display"
    return state.read_text().strip() if state.exists() else ""


class Bitmap:
    """A 24-bit bottom-up BMP as written by the probe."""

    def __init__(self, path):
        data = Path(path).read_bytes()
        offset = struct.unpack_from("<I", data, 10)[0]
        self.width, height = struct.unpack_from("<ii", data, 18)
        self.height = abs(height)
        self.bottom_up = height > 0
        self.stride = (self.width * 3 + 3) // 4 * 4
        self.pixels = data[offset:]

    def pixel(self, x, y):
        row = self.height - 1 - y if self.bottom_up else y
        i = row * self.stride + x * 3
        b, g, r = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return (r, g, b)

    def region(self, left, top, width, height):
        return [self.pixel(x, y) for y in range(max(0, top), min(self.height, top + height))
                for x in range(max(0, left), min(self.width, left + width))]


def is_gold(rgb):
    r, g, b = rgb
    return r > 150 and g > 110 and b < 120 and r > b + 60


def close_to(rgb, expected, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


# Where the shell keeps the window's place between starts (HKCU of the
# build tree's Wine prefix).
WINDOW_PLACE_KEY = r"HKCU\Software\Tavrilo\Quarvelin"
WINDOW_PLACE_VALUES = ("WindowLeft", "WindowTop", "WindowRight", "WindowBottom", "WindowMaximized")


def reg(*args):
    return subprocess.run([wine_run(), "reg", *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          errors="replace", timeout=60)


def forget_window_place():
    reg("delete", WINDOW_PLACE_KEY, "/f")


def saved_window_place():
    """The saved values as signed numbers by name; missing ones left out."""
    out = reg("query", WINDOW_PLACE_KEY).stdout
    values = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] in WINDOW_PLACE_VALUES and parts[1] == "REG_DWORD":
            value = int(parts[2], 16)
            values[parts[0]] = value - (1 << 32) if value >= 1 << 31 else value
    return values


def save_window_place(left, top, right, bottom, maximised=False):
    for name, value in zip(WINDOW_PLACE_VALUES, (left, top, right, bottom, int(maximised))):
        result = reg("add", WINDOW_PLACE_KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value & 0xFFFFFFFF), "/f")
        if result.returncode != 0:
            raise AssertionError(f"reg add {name} failed: {result.stdout} {result.stderr}")


class _Desktop:
    """The build tree's desktop, taken in turns by every process that starts
    the shell there: one shell runs per session, so a start while another
    test program's shell runs would only hand over to it. Held by this
    process while any of its runs is alive (a test may start a second shell
    beside its first)."""

    def __init__(self):
        self._handle = None
        self._runs = 0

    def take(self):
        if self._runs == 0:
            path = build_dir() / "wine-state" / "desktop.lock"
            path.parent.mkdir(parents=True, exist_ok=True)
            self._handle = open(path, "w")
            fcntl.flock(self._handle, fcntl.LOCK_EX)
        self._runs += 1

    def give_back(self):
        self._runs -= 1
        if self._runs == 0:
            self._handle.close()
            self._handle = None


DESKTOP = _Desktop()


class ShellRun:
    """One run of Quarvelin.exe with a scenario, in a folder of its own. The
    window starts at the default place unless keep_place: what an earlier run
    left is forgotten first."""

    def __init__(self, name, scenario, runtime_folder=None, extra_env=None, keep_place=False):
        self.keep_place = keep_place
        self._holds_desktop = False
        self.name = name
        self.folder = build_dir() / "e2e-runs" / name
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        self.journal_path = self.folder / "journal.jsonl"
        scenario_path = self.folder / "scenario.json"
        scenario_path.write_text(json.dumps(scenario, indent=1))
        env = dict(os.environ)
        env["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = windows_path(runtime_folder or standin_dir())
        env["QUARVELIN_STANDIN_JOURNAL"] = windows_path(self.journal_path)
        env["QUARVELIN_STANDIN_SCENARIO"] = windows_path(scenario_path)
        env.update(extra_env or {})
        self.env = env
        self.process = None
        self.started = None
        self._lines = []
        self._offset = 0

    def start(self, program=None, launcher=()):
        program = program or build_dir() / "bin" / "Quarvelin.exe"
        if not self._holds_desktop:
            DESKTOP.take()
            self._holds_desktop = True
        if not self.keep_place:
            forget_window_place()
        # Output goes to files: Wine may leave helper processes holding pipes.
        self._out = open(self.folder / "stdout.txt", "wb")
        self._err = open(self.folder / "stderr.txt", "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen([wine_run(), *launcher, str(program)], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self._out, stderr=self._err)
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                self.probe("close")
                self.process.wait(timeout=15)
            except Exception:
                self.process.kill()
                self.process.wait(timeout=15)
        for handle in (getattr(self, "_out", None), getattr(self, "_err", None)):
            if handle:
                handle.close()
        if self._holds_desktop:
            self._holds_desktop = False
            DESKTOP.give_back()

    # The journal ------------------------------------------------------------

    def journal(self):
        if self.journal_path.exists():
            with open(self.journal_path, "rb") as handle:
                handle.seek(self._offset)
                chunk = handle.read()
            end = chunk.rfind(b"\n") + 1
            for line in chunk[:end].splitlines():
                if line.strip():
                    self._lines.append(json.loads(line))
            self._offset += end
        return self._lines

    def calls(self, name=None):
        return [e for e in self.journal() if e.get("kind") == "call" and (name is None or e["name"] == name)]

    def events(self, name=None):
        return [e for e in self.journal() if e.get("kind") == "event" and (name is None or e["name"] == name)]

    def wait_for(self, predicate, timeout=30, what="the journal entry"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = predicate(self.journal())
            if found:
                return found
            if self.process and self.process.poll() is not None:
                found = predicate(self.journal())
                if found:
                    return found
                raise AssertionError(f"{self.name}: the shell exited ({self.process.returncode}) before {what}")
            time.sleep(0.02)
        raise AssertionError(f"{self.name}: timed out waiting for {what}")

    def wait_count(self, name, count, timeout=30, **args):
        def matching(lines):
            hits = [e for e in lines if e.get("name") == name and all(e.get("args", {}).get(k) == v
                                                                       for k, v in args.items())]
            return hits if len(hits) >= count else None
        return self.wait_for(matching, timeout, f"{count} x {name} {args}")

    # The probe ------------------------------------------------------------

    def probe(self, *commands, timeout=60):
        out_path = self.folder / "probe.txt"
        with open(out_path, "wb") as out:
            result = subprocess.run([wine_run(), str(build_dir() / "tests" / "bin" / "window_probe.exe"),
                                     *[str(c) for c in commands]], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.DEVNULL, timeout=timeout)
        readings = [json.loads(line) for line in out_path.read_text(errors="replace").splitlines()
                    if line.startswith("{")]
        if result.returncode not in (0, 1):
            raise AssertionError(f"{self.name}: probe {commands} failed: {readings}")
        return readings

    def info(self):
        return self.probe("wait", 20000, "info")[-1]

    def screenshot(self, label, area="e2e"):
        bmp = screenshots_dir(area) / f"{label}.bmp"
        reading = self.probe("wait", 20000, "screenshot", windows_path(bmp))[-1]
        if not reading.get("ok"):
            raise AssertionError(f"{self.name}: screenshot {label} failed")
        if shutil.which("convert"):
            subprocess.run(["convert", str(bmp), str(bmp.with_suffix(".png"))], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Bitmap(bmp)

    def screenshot_burst(self, folder, count, interval_ms):
        """Starts a probe that takes count screenshots interval_ms apart into
        folder, in the background, to catch what shows only for a moment.
        Returns the probe's process and the paths its shots will have."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        paths = [folder / f"burst_{i:03d}.bmp" for i in range(count)]
        commands = ["wait", "20000"]
        for path in paths:
            commands += ["screenshot", windows_path(path), "sleep", str(interval_ms)]
        out = open(self.folder / "burst.txt", "wb")
        process = subprocess.Popen([wine_run(), str(build_dir() / "tests" / "bin" / "window_probe.exe"), *commands],
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        out.close()
        return process, paths

    def close_and_wait(self, timeout=20):
        self.probe("close")
        return self.process.wait(timeout=timeout)

    # Figures from the host side ------------------------------------------

    def private_bytes(self):
        """Private memory of the Wine process that is Quarvelin.exe (the
        probe's cross-process private-bytes query reads 0 under Wine)."""
        total = 0
        for line in Path(f"/proc/{self.process.pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1]) * 1024
        return total

    def x11_icon(self):
        """The icon Wine publishes for the main window (_NET_WM_ICON): a list of
        (width, height, [argb...]). Without xwininfo and xprop there is no way
        to read it: that fails, saying what to install."""
        missing = [tool for tool in ("xwininfo", "xprop") if not shutil.which(tool)]
        if missing:
            raise AssertionError(f"{' and '.join(missing)} missing: install the Debian package x11-utils "
                                 "(scripts/setup does) to read the window's icon")
        env = dict(os.environ, DISPLAY=display())
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
        match = re.search(r"^\s*(0x[0-9a-f]+) \"Quarvelin\": \(\"quarvelin\.exe\"", tree, re.M | re.I)
        if not match:
            raise AssertionError(f"{self.name}: no X11 window named Quarvelin on display {display()!r}")
        raw = subprocess.run(["xprop", "-id", match.group(1), "-notype", "32c", "_NET_WM_ICON"], env=env,
                             capture_output=True, text=True).stdout
        numbers = [int(n) for n in re.findall(r"\d+", raw.split("=", 1)[1])] if "=" in raw else []
        icons = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            icons.append((width, height, numbers[2:2 + width * height]))
            numbers = numbers[2 + width * height:]
        return icons


def child(info, class_name=None, control_id=None):
    for entry in info["children"]:
        if (class_name is None or entry["class"] == class_name) and (control_id is None or entry["id"] == control_id):
            return entry
    return None


def client_size(info):
    rect = info["client_rect"]
    return rect[2] - rect[0], rect[3] - rect[1]
