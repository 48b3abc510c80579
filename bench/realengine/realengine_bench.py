"""Figures of the shell on the stand-in's Chromium engine (a benchmark: it
prints, it never fails on speed): time from starting Quarvelin.exe to the
first painted frame of the start-up page; from the page's "startGame" to the
game's first frame; frames per second painted while the loading bar runs and
while the game runs; memory of the shell and of Chromium. Beside them the same
loads in Chromium alone, in the same run, so the share of Wine, the shell and
the stand-in shows as a ratio."""
import json
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "realengine"))
import real_engine as r  # noqa: E402

h = r.h


def browser_memory(pid):
    """Proportional set size of the browser and every process below it, in bytes."""
    children = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [pid]
    while todo:
        current = todo.pop()
        todo.extend(children.get(current, []))
        try:
            for line in Path(f"/proc/{current}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


def frames_per_second(notes, start_ms, end_ms):
    """Frames painted per second in the counting windows that end within [start, end]."""
    inside = [n for n in notes if start_ms <= n["t_ms"] <= end_ms]
    count = sum(n["details"]["count"] for n in inside)
    ms = sum(n["details"]["ms"] for n in inside)
    return count / (ms / 1000) if ms else float("nan")


def decoding_ms_per_frame(notes, start_ms, end_ms):
    """Mean time the stand-in spent turning a frame into pixels, in the same windows."""
    inside = [n for n in notes if start_ms <= n["t_ms"] <= end_ms]
    count = sum(n["details"]["count"] for n in inside)
    return sum(n["details"].get("decoding_ms", 0) for n in inside) / count if count else float("nan")


def main():
    if not r.chromium_available():
        print("Chromium or Node is missing: no real-engine figures")
        return 0
    with r.GameServer(h.build_dir() / "e2e-runs" / "bench-realengine-server") as server:
        run = r.RealRun("bench-realengine", server)
        began_wall = time.time() * 1000
        run.start()
        try:
            started = run.wait_for(lambda j: r.browser_started(run), 60, "the browser")
            loader = run.first_frame_after("ICoreWebView2::NavigateToString", page="loader")
            start_game = run.wait_count("WebMessageReceived", 1, timeout=60, message="startGame")[0]
            game = run.first_frame_after("ICoreWebView2::Navigate", uri=h.home_url())
            time.sleep(3.5)
            frame_notes = r.notes(run, "frames")
            loader_fps = frames_per_second(frame_notes, start_game["t_ms"] - 700, start_game["t_ms"] + 1000)
            game_fps = frames_per_second(frame_notes, game["t_ms"] + 500, game["t_ms"] + 3500)
            game_decoding = decoding_ms_per_frame(frame_notes, game["t_ms"] + 500, game["t_ms"] + 3500)
            shell_bytes = run.private_bytes()
            chromium_bytes = browser_memory(started["pid"])
            info = run.info()
            width, height = h.client_size(info)
        finally:
            run.stop()
        page = h.build_dir() / "e2e-runs" / "bench-realengine" / "loader.html"
        with open(page, "wb") as out:
            subprocess.run([h.wine_run(), str(h.build_dir() / "bin" / "quarvelin-doctor.exe"), "page", "loader"],
                           stdout=out, stderr=subprocess.DEVNULL, check=True)
        alone = json.loads(subprocess.run(
            ["node", str(Path(__file__).with_name("chromium_alone.mjs")), str(page), json.dumps(server.ready),
             str(width), str(height)], capture_output=True, text=True, check=True, cwd=SOURCE).stdout)

    to_first_frame = loader["details"]["wall_ms"] - began_wall
    to_game = game["t_ms"] - start_game["t_ms"]
    print("Real engine (Quarvelin.exe under Wine, stand-in on Debian's Chromium), window "
          f"{width}x{height}")
    print(f"  browser start (inside environment creation):        {started['start_ms']:8.0f} ms")
    print(f"  process start -> first frame of the start-up page:   {to_first_frame:8.0f} ms"
          f"   Chromium alone {alone['start_to_first_frame_ms']:6.0f} ms"
          f"   ratio {to_first_frame / alone['start_to_first_frame_ms']:.1f}x")
    print(f"  \"startGame\" -> the game's first frame:               {to_game:8.0f} ms"
          f"   Chromium alone {alone['ask_to_game_frame_ms']:6.0f} ms"
          f"   ratio {to_game / alone['ask_to_game_frame_ms']:.1f}x")
    print(f"  frames per second while the loading bar runs:        {loader_fps:8.1f}")
    print(f"  frames per second while the game runs:               {game_fps:8.1f}"
          f"   Chromium alone {alone['game_fps']:6.1f}")
    print(f"    of each game frame, decoding it (base64, JPEG):    {game_decoding:8.1f} ms")
    print(f"  memory: shell (private bytes)                        {shell_bytes / 2**20:8.1f} MiB")
    print(f"  memory: Chromium (all its processes, PSS)            {chromium_bytes / 2**20:8.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
