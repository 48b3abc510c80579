"""Start-up figures of Quarvelin.exe under Wine with the stand-in runtime:
time from process start to the start-up page's NavigateToString (seen in the
stand-in's journal), next to a minimal Win32 window program started the same
way in the same run; the size of Quarvelin.exe; its private bytes once the
start-up page shows; and the same start with updates off by the
administrator's policy, next to the usual one with updates on (the ratio must
stay about 1: the check begins only once the game's page is shown). Prints
figures; asserts only that each run worked.

Meant for the release build (the release-tests preset: stripped programs and a
stripped stand-in); it says which build it measured. The stand-in's scripted
completion delays are set to 0, and the time spent inside the stand-in
(creating the environment and the controller, from its own journal) is
reported apart: a real runtime spends that in its own processes, so the shell's
own cost is the rest."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import shell_harness as h  # noqa: E402

ROUNDS = int(os.environ.get("QUARVELIN_BENCH_ROUNDS", "5"))
POLL = 0.002


def time_minimal(program, folder):
    marker = folder / "minimal.marker"
    if marker.exists():
        marker.unlink()
    started = time.monotonic()
    process = subprocess.Popen([h.wine_run(), str(program), h.windows_path(marker)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not marker.exists():
        if time.monotonic() - started > 60:
            process.kill()
            raise AssertionError("the minimal window program did not show its window")
        time.sleep(POLL)
    elapsed = time.monotonic() - started
    process.wait(timeout=30)
    return elapsed


# No scripted waits: what is measured is code, not sleeps.
SCENARIO = {"delays_ms": {"completion": 0}}


def standin_share_ms(run):
    """Milliseconds the stand-in spent between being asked for the environment
    and the controller and reporting each one ready."""
    spans = [("Factory", "EnvironmentCompleted"),
             ("ICoreWebView2Environment::CreateCoreWebView2Controller", "ControllerCompleted")]
    total = 0.0
    for call, event in spans:
        calls, events = run.calls(call), run.events(event)
        if not calls or not events:
            raise AssertionError(f"the journal lacks {call} or {event}")
        total += events[0]["t_ms"] - calls[0]["t_ms"]
    return total


def build_type(build):
    cache = (build / "CMakeCache.txt").read_text(errors="replace")
    for line in cache.splitlines():
        if line.startswith("CMAKE_BUILD_TYPE:"):
            return line.split("=", 1)[1] or "(none)"
    return "(unknown)"


UPDATE_POLICY_KEY = r"HKCU\Software\Policies\Tavrilo\Quarvelin"


def set_updates(on):
    """Updates on as a player has them (no policy), or off by the
    administrator's policy (an empty UpdateUrl)."""
    if on:
        h.reg("delete", UPDATE_POLICY_KEY, "/v", "UpdateUrl", "/f")
    else:
        done = h.reg("add", UPDATE_POLICY_KEY, "/v", "UpdateUrl", "/t", "REG_SZ", "/d", "", "/f")
        if done.returncode != 0:
            raise AssertionError(f"setting the UpdateUrl policy failed: {done.stdout} {done.stderr}")


def time_quarvelin(round_number, updates_on=True):
    set_updates(updates_on)
    run = h.ShellRun(f"bench_startup_{round_number}_{'updates' if updates_on else 'no_updates'}", SCENARIO)
    run.start()
    try:
        while True:
            if [e for e in run.calls("ICoreWebView2::NavigateToString") if e["args"].get("page") == "loader"]:
                break
            if time.monotonic() - run.started > 60 or run.process.poll() is not None:
                raise AssertionError("the start-up page was not shown")
            time.sleep(POLL)
        elapsed = time.monotonic() - run.started
        private = run.private_bytes()
        info = run.info()["process"]
        return elapsed, private, info, standin_share_ms(run) / 1000
    finally:
        run.stop()


def main():
    build = h.build_dir()
    exe = build / "bin" / "Quarvelin.exe"
    minimal = build / "bench" / "bin" / "minimal_window.exe"
    folder = Path(tempfile.mkdtemp(prefix="quarvelin-bench-"))
    # Warm the prefix and the wineserver so neither side pays for it.
    time_minimal(minimal, folder)
    quarvelin, baseline, privates, probe_private, standin, updates_off = [], [], [], [], [], []
    try:
        for round_number in range(ROUNDS):
            baseline.append(time_minimal(minimal, folder))
            elapsed, private, info, in_standin = time_quarvelin(round_number)
            quarvelin.append(elapsed)
            standin.append(in_standin)
            privates.append(private)
            probe_private.append(info.get("private_bytes", -1))
            updates_off.append(time_quarvelin(round_number, updates_on=False)[0])
    finally:
        set_updates(True)
    shutil.rmtree(folder, ignore_errors=True)

    size = exe.stat().st_size
    stripped = None
    strip = shutil.which("x86_64-w64-mingw32-strip")
    if strip:
        with tempfile.TemporaryDirectory() as scratch:
            copy = Path(scratch) / "Quarvelin.exe"
            shutil.copy(exe, copy)
            subprocess.run([strip, str(copy)], check=True)
            stripped = copy.stat().st_size

    runtime_dll = h.standin_dir() / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"
    q, m = statistics.median(quarvelin), statistics.median(baseline)
    own = statistics.median([total - inside for total, inside in zip(quarvelin, standin)])
    print(f"build measured: {build} ({build_type(build)}); stand-in runtime DLL {runtime_dll.stat().st_size} bytes, "
          f"completion delays 0 ms")
    print(f"start-up, process start to the start-up page's NavigateToString (median of {ROUNDS}): {q * 1000:.0f} ms")
    print(f"  of which inside the stand-in runtime, creating environment and controller (median): "
          f"{statistics.median(standin) * 1000:.0f} ms")
    print(f"  the shell's own share (median of the differences): {own * 1000:.0f} ms")
    print(f"start-up, minimal Win32 window program to its first shown window (median of {ROUNDS}): {m * 1000:.0f} ms")
    print(f"ratio Quarvelin / minimal: {q / m:.2f}; the shell's own share / minimal: {own / m:.2f}")
    print(f"  measured with the crash handler installed at start; dbghelp.dll "
          f"{'imported at start' if imports_dbghelp(exe) else 'not loaded until a crash'}")
    off = statistics.median(updates_off)
    print(f"start-up with updates off by policy (median of {ROUNDS}): {off * 1000:.0f} ms; "
          f"ratio updates on / off: {q / off:.2f} (the check itself starts only once the game's page is shown)")
    print(f"  runs, Quarvelin ms: {[round(x * 1000) for x in quarvelin]}")
    print(f"  runs, updates off ms: {[round(x * 1000) for x in updates_off]}")
    print(f"  runs, inside the stand-in ms: {[round(x * 1000) for x in standin]}")
    print(f"  runs, minimal ms:   {[round(x * 1000) for x in baseline]}")
    print(f"Quarvelin.exe size: {size} bytes" + (f" ({stripped} bytes without debug information)"
                                                  if stripped and stripped != size else " (no debug information)"))
    print(f"private bytes once the start-up page shows (median): {statistics.median(privates) / 1048576:.1f} MiB "
          f"(private resident pages of the Wine process; the in-Wine PrivateUsage query reads "
          f"{statistics.median(probe_private)})")
    return 0


def imports_dbghelp(exe):
    """Whether the program loads dbghelp.dll at start: the crash handler loads
    it only to write a dump, so a start-up never pays for it."""
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if objdump is None:
        raise SystemExit("x86_64-w64-mingw32-objdump is missing (binutils-mingw-w64-x86-64; run scripts/setup)")
    out = subprocess.run([objdump, "-p", str(exe)], capture_output=True, text=True, check=True).stdout
    return "dbghelp.dll" in out.lower()


if __name__ == "__main__":
    sys.exit(main())
