"""Install and uninstall time of this build's installer under Wine, silent, in
a fresh Wine prefix of its own: from starting the installer to its exit, and
from starting the uninstaller to the install folder being gone (the
uninstaller hands its work to a copy of itself and returns at once). Prints
figures; asserts only that each run worked."""

import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "installer"))
import installer_support as s  # noqa: E402

ROUNDS = int(os.environ.get("QUARVELIN_BENCH_ROUNDS", "5"))


def main():
    installer = Path(s.config()["installer"])
    machine = s.PlayerMachine("bench")
    folder = machine.local_appdata / "Programs" / "Quarvelin"
    installs, uninstalls = [], []
    try:
        for _ in range(ROUNDS):
            started = time.monotonic()
            result = machine.run([installer, "/S"])
            installs.append(time.monotonic() - started)
            if result.returncode != 0 or not (folder / "Quarvelin.exe").exists():
                raise AssertionError(f"the install failed ({result.returncode})")
            started = time.monotonic()
            machine.run([folder / "uninstall.exe", "/S"])
            while folder.exists():
                if time.monotonic() - started > 60:
                    raise AssertionError("the uninstall did not finish")
                time.sleep(0.01)
            uninstalls.append(time.monotonic() - started)
    finally:
        machine.stop()
    size = installer.stat().st_size
    print(f"installer: {installer.name}, {size:,} bytes ({size / 1024:.1f} KiB)")
    print(f"silent install under Wine (median of {ROUNDS}): {statistics.median(installs) * 1000:.0f} ms"
          f"   runs: {[round(x * 1000) for x in installs]}")
    print(f"silent uninstall under Wine (median of {ROUNDS}): {statistics.median(uninstalls) * 1000:.0f} ms"
          f"   runs: {[round(x * 1000) for x in uninstalls]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
