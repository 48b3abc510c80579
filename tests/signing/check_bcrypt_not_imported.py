#!/usr/bin/env python3
"""Neither built program imports bcrypt.dll: the signer loads it on the first
signing, so a start of the shell does not pay for it. (That signing still
works is shown by the doctor's signatures matching Python's HMAC.)"""
import re
import subprocess
import sys


def main():
    objdump, programs = sys.argv[1], sys.argv[2:]
    failures = 0
    for program in programs:
        output = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True).stdout
        dlls = [d.lower() for d in re.findall(r"DLL Name:\s*(\S+)", output)]
        if not dlls:
            print(f"FAIL: {program}: no imports found")
            failures += 1
        elif "bcrypt.dll" in dlls:
            print(f"FAIL: {program} imports bcrypt.dll")
            failures += 1
        else:
            print(f"{program}: imports {', '.join(dlls)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
