"""Soak: 2,000 cycles of the overlay over a load of the game that fails, the
error page, and its "retry", through the stand-in runtime, with a successful
load at the end. The shell's handle count, GDI objects (from the system, or
counted in the process's GDI handle table where the system reports none, as
under Wine) and private bytes must stay flat, and the stand-in's reference
ledger must balance at exit. (Each cycle asks for the game again from the
error page; the game's own page never asks in this run.)"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shell_harness as h  # noqa: E402

CYCLES = 2000
EARLY = 200
HANDLE_TOLERANCE = 16          # handles
GDI_TOLERANCE = 16             # objects
# A leak grows memory in every stretch of the run; a heap that extends once by
# a few MiB is a step. So each half of the run may grow by a little, and the
# whole run by one heap extension at most.
PRIVATE_HALF_TOLERANCE = 2 << 20   # bytes
PRIVATE_TOTAL_TOLERANCE = 8 << 20  # bytes


def main():
    home = h.home_url()
    scenario = {
        "delays_ms": {"completion": 1, "navigation": 1},
        "messages": [
            {"when": "page_string", "page": "loader", "post": "startGame", "delay_ms": 1, "times": 1},
            {"when": "page_string", "page": "error", "post": "retry", "delay_ms": 1, "times": -1},
        ],
        "navigations": [{"uri_prefix": home, "outcomes": ["fail"] * CYCLES + ["succeed"], "repeat": "last",
                         "delay_ms": 2}],
    }
    failures = []
    samples = {}
    with h.ShellRun("soak", scenario) as run:
        counted = {"success": 0, "failure": 0, "error_pages": 0, "index": 0}

        def count(lines):
            for entry in lines[counted["index"]:]:
                args = entry.get("args", {})
                if entry.get("name") == "NavigationCompleted" and args.get("uri", "").startswith(home):
                    counted["success" if args.get("is_success") else "failure"] += 1
                elif entry.get("name") == "ICoreWebView2::NavigateToString" and args.get("page") == "error":
                    counted["error_pages"] += 1
            counted["index"] = len(lines)
            return counted["failure"]

        def sample(label):
            info = run.probe("info")[-1]["process"]
            # GetGuiResources reads 0 under Wine: then the shell's GDI handle
            # table is counted instead.
            samples[label] = {"handles": info["system_handle_count"] if info["handle_count"] <= 0
                              else info["handle_count"],
                              "gdi": info["gdi_objects"] if info["gdi_objects"] > 0 else info["gdi_table_objects"],
                              "private_bytes": run.private_bytes(), "cycles": counted["failure"]}
            print(f"{label}: {samples[label]}", flush=True)

        started = time.monotonic()
        run.wait_for(lambda j: count(j) >= EARLY, 600, f"{EARLY} cycles")
        sample("early")
        last_report = time.monotonic()
        deadline = time.monotonic() + 1200
        midpoint = (EARLY + CYCLES) // 2
        while count(run.journal()) < CYCLES:
            if "mid" not in samples and counted["failure"] >= midpoint:
                sample("mid")
            if run.process.poll() is not None:
                raise AssertionError(f"the shell exited with {run.process.returncode} during the soak")
            if time.monotonic() > deadline:
                raise AssertionError(f"only {counted['failure']} cycles within the time allowed")
            if time.monotonic() - last_report > 20:
                print(f"  {counted['failure']} cycles", flush=True)
                last_report = time.monotonic()
            time.sleep(0.5)
        elapsed = time.monotonic() - started
        run.wait_for(lambda j: count(j) >= CYCLES and counted["success"] >= 1, 60, "the game after the last retry")
        time.sleep(1.0)  # the last page load settles
        count(run.journal())
        sample("late")
        print(f"{counted['failure']} cycles in {elapsed:.1f} s ({elapsed / counted['failure'] * 1000:.1f} ms each); "
              f"{counted['error_pages']} error pages, {counted['success']} successful load", flush=True)
        if counted["success"] != 1 or counted["failure"] != CYCLES or counted["error_pages"] != CYCLES:
            failures.append(f"expected {CYCLES} failed loads and error pages and one success: {counted}")

        early, late = samples["early"], samples["late"]
        if late["handles"] - early["handles"] > HANDLE_TOLERANCE:
            failures.append(f"handle count grew: {early['handles']} -> {late['handles']}")
        if early["gdi"] <= 0 or late["gdi"] <= 0:
            print("GDI objects flat: NOT CHECKED, the platform reported no count (GetGuiResources and the GDI "
                  f"handle table): {early['gdi']} -> {late['gdi']}")
        else:
            print(f"GDI objects: {early['gdi']} -> {late['gdi']}")
            if late["gdi"] - early["gdi"] > GDI_TOLERANCE:
                failures.append(f"GDI objects grew: {early['gdi']} -> {late['gdi']}")
        mid = samples.get("mid", early)
        first_half = mid["private_bytes"] - early["private_bytes"]
        second_half = late["private_bytes"] - mid["private_bytes"]
        if (first_half > PRIVATE_HALF_TOLERANCE and second_half > PRIVATE_HALF_TOLERANCE) or \
                late["private_bytes"] - early["private_bytes"] > PRIVATE_TOTAL_TOLERANCE:
            failures.append(f"private bytes grew: {early['private_bytes']} -> {mid['private_bytes']} -> "
                            f"{late['private_bytes']}")

        exit_code = run.close_and_wait(timeout=60)
        if exit_code != 0:
            failures.append(f"exit code {exit_code}")
        ledger = run.wait_for(lambda j: [e for e in j if e.get("kind") == "ledger"], 20, "the ledger")[-1]
        print(f"ledger: balanced={ledger.get('balanced')} outstanding_object_refs={ledger.get('outstanding_object_refs')}")
        if not ledger.get("balanced"):
            failures.append(f"the reference ledger does not balance: {ledger}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
