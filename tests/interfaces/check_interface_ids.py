#!/usr/bin/env python3
"""The interface identifiers in webview_interfaces.h are written twice: in
MIDL_INTERFACE("..."), which gives MSVC its __uuidof, and in
QUARVELIN_UUID_DECL(type, 0x..., ...), which gives MinGW its. The tests run
only in the MinGW build, so a slip in the MSVC copy would ship unseen in a
Visual Studio build: QueryInterface for that interface would fail on a
player's machine. Checks that every interface has both copies, that they
name the same identifier, and that no two interfaces share one.

usage: check_interface_ids.py webview_interfaces.h"""
import re
import sys
import uuid


def declared_ids(header):
    """{interface: identifier} from each of the two forms, and any interface
    declared twice in one form."""
    text = re.sub(r"//[^\n]*", "", header)
    msvc, mingw, doubled = {}, {}, []
    for match in re.finditer(r'MIDL_INTERFACE\(\s*"([0-9a-fA-F-]+)"\s*\)\s*(\w+)', text):
        name = match.group(2)
        doubled += [name] if name in msvc else []
        msvc[name] = uuid.UUID(match.group(1))
    for match in re.finditer(r"QUARVELIN_UUID_DECL\(\s*(\w+)\s*,([^)]*)\)", text):
        name, numbers = match.group(1), [int(n, 16) for n in re.findall(r"0x([0-9a-fA-F]+)", match.group(2))]
        if name == "type":  # the macro's own definition
            continue
        if len(numbers) != 11:
            raise ValueError(f"QUARVELIN_UUID_DECL({name}, ...) has {len(numbers)} numbers, not 11")
        doubled += [name] if name in mingw else []
        mingw[name] = uuid.UUID(fields=(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
                                        int.from_bytes(bytes(numbers[5:]), "big")))
    return msvc, mingw, doubled


def problems(header):
    msvc, mingw, doubled = declared_ids(header)
    found = [f"{name} is declared twice" for name in doubled]
    for name in sorted(set(msvc) | set(mingw)):
        if name not in mingw:
            found.append(f"{name}: MIDL_INTERFACE {msvc[name]} but no QUARVELIN_UUID_DECL (MinGW has no identifier)")
        elif name not in msvc:
            found.append(f"{name}: QUARVELIN_UUID_DECL {mingw[name]} but no MIDL_INTERFACE (MSVC has no identifier)")
        elif msvc[name] != mingw[name]:
            found.append(f"{name}: MSVC gets {msvc[name]}, MinGW gets {mingw[name]}")
    owners = {}
    for name, iid in msvc.items():
        owners.setdefault(iid, []).append(name)
    found += [f"{', '.join(sorted(names))} share {iid}" for iid, names in owners.items() if len(names) > 1]
    if not msvc:
        found.append("no interface identifiers found")
    return found, len(msvc)


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        found, count = problems(handle.read())
    for problem in found:
        print("FAIL:", problem)
    print(f"{count} interfaces: " + ("both compilers get the same identifiers" if not found else
                                     f"{len(found)} problem(s)"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
