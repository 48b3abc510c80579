#!/usr/bin/env python3
"""The doctor players install cannot sign. Builds quarvelin-doctor as
scripts/package does (the release preset, a production secret and a studio
update key made up here, a studio origin) in a scratch tree, then runs it under Wine: `sign` and
`sign --at SECONDS` are refused with a message that says why, its command list
leaves sign out, and it still has --version, page and runtime. The secret lies
in it in no form, plain or scrambled."""
import os
import secrets
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUARVELIN_SOURCE_DIR"]
WINE_RUN = os.environ["QUARVELIN_WINE_RUN"]
STUDIO_ORIGIN = "https://play.quarvelin-studio.test"
REFUSAL = "sign is not available: this is a players' build, which carries no signing secret"

failures = []


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", **kwargs)


def build_players_doctor(scratch):
    secret = secrets.token_bytes(64)
    secret_file = os.path.join(scratch, "production-secret.hex")
    with open(secret_file, "w", encoding="ascii") as f:
        f.write(secret.hex() + "\n")
    # A Release refuses the development update key, as it refuses the secret.
    update_key = os.path.join(scratch, "update-key.pem")
    update_public_key = os.path.join(scratch, "update-public-key.pem")
    for command in (["openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", update_key],
                    ["openssl", "ec", "-in", update_key, "-pubout", "-out", update_public_key]):
        made = run(command)
        if made.returncode != 0:
            sys.exit(f"FAIL: making a studio update key with openssl (Debian package openssl) failed: {made.stderr}")
    build = os.path.join(scratch, "build")
    configure = run(["cmake", "--preset", "release", "-B", build,
                     f"-DQUARVELIN_SIGNING_SECRET_FILE={secret_file}", f"-DQUARVELIN_HOME_URL={STUDIO_ORIGIN}",
                     f"-DQUARVELIN_UPDATE_PUBLIC_KEY_FILE={update_public_key}"],
                    cwd=SOURCE, timeout=600)
    if configure.returncode != 0:
        sys.exit(f"FAIL: configuring the release preset failed:\n{configure.stdout}{configure.stderr}")
    made = run(["cmake", "--build", build, "--target", "quarvelin-doctor"], timeout=1800)
    if made.returncode != 0:
        sys.exit(f"FAIL: building the players' doctor failed:\n{made.stdout[-4000:]}{made.stderr[-4000:]}")
    return secret, os.path.join(build, "bin", "quarvelin-doctor.exe")


def doctor(program, *args):
    result = run([WINE_RUN, program, *args], timeout=120)
    return result.returncode, result.stdout, result.stderr


def expect(case, outcome, code, *, out=(), err=(), not_err=()):
    got_code, got_out, got_err = outcome
    if got_code != code:
        failures.append(f"{case}: exit code {got_code}, expected {code}; stderr: {got_err.strip()[:600]}")
    for text in out:
        if text not in got_out:
            failures.append(f"{case}: standard output lacks {text!r}: {got_out[:600]!r}")
    for text in err:
        if text not in got_err:
            failures.append(f"{case}: standard error lacks {text!r}: {got_err[:600]!r}")
    for text in not_err:
        if text in got_err:
            failures.append(f"{case}: standard error holds {text!r}: {got_err[:600]!r}")


def main():
    scratch = tempfile.mkdtemp(prefix="quarvelin-players-doctor-")
    try:
        secret, program = build_players_doctor(scratch)
        data = open(program, "rb").read()
        scrambled = bytes(b ^ 0x5A for b in secret)
        for what, pattern in (("plain", secret), ("scrambled", scrambled), ("hex", secret.hex().encode("ascii"))):
            if pattern in data:
                failures.append(f"the players' doctor carries the production secret ({what})")

        expect("sign", doctor(program, "sign"), 2, err=[REFUSAL])
        expect("sign --at", doctor(program, "sign", "--at", "1700000000"), 2, err=[REFUSAL])
        code, out, _ = doctor(program, "sign")
        if out.strip():
            failures.append(f"sign printed on standard output: {out[:300]!r}")
        expect("no command", doctor(program), 2,
               err=["page loader", "page error", "runtime [--create]", "--version"], not_err=["sign ["])
        expect("--version", doctor(program, "--version"), 0, out=["Quarvelin"])
        # Its update check runs unsigned (the studio's host does not resolve here).
        expect("update", doctor(program, "update", "--folder", os.path.join(scratch, "updates")), 1,
               out=["Signed requests: none", "URL: " + STUDIO_ORIGIN + "/desktop/update.json", "Decision: refused"])
        code, out, err = doctor(program, "page", "error")
        if code != 0 or "<html" not in out.lower():
            failures.append(f"page error: exit code {code}, no page written; stderr: {err.strip()[:600]}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("players' doctor:", "cannot sign" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
