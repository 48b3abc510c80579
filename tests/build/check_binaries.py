#!/usr/bin/env python3
"""Checks the built Windows programs:
- Quarvelin.exe and quarvelin-doctor.exe import only Windows system DLLs (the
  C++ runtime is linked in statically, so no libstdc++, libgcc or
  libwinpthread DLL is needed beside them);
- from the COM library Quarvelin.exe calls only CoInitializeEx and
  CoUninitialize (its GUI thread's apartment) and CoTaskMemFree;
- Quarvelin.exe carries icon group 101 with six 32-bit PNG images of 16, 32,
  48, 64, 128 and 256 pixels, and a manifest that requests asInvoker with
  uiAccess false and declares nothing else."""
import argparse
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dbghelp.dll",
    "dwmapi.dll", "gdi32.dll", "gdiplus.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll",
    "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "secur32.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "ucrtbase.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll",
    "winhttp.dll", "winmm.dll", "ws2_32.dll", "tdh.dll", "combase.dll",
}
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
ICON_GROUP_ID = 101
ICON_SIZES = [16, 32, 48, 64, 128, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def imported_dlls(objdump, exe):
    output = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    return re.findall(r"DLL Name:\s*(\S+)", output)


def check_imports(objdump, exe):
    dlls = imported_dlls(objdump, exe)
    if not dlls:
        fail(f"{exe}: no imports found; is it a Windows program?")
    for dll in dlls:
        lower = dll.lower()
        if lower not in SYSTEM_DLLS and not lower.startswith(("api-ms-win-", "ext-ms-win-")):
            fail(f"{exe}: imports {dll}, which is not a Windows system DLL")
    print(f"{exe}: imports {', '.join(dlls)}")


# The shell's whole use of the COM library: its GUI thread's single-threaded
# apartment, entered and left once, and freeing the strings the web view
# hands back. Anything more would be COM work nobody planned for.
SHELL_COM_FUNCTIONS = {"CoInitializeEx", "CoUninitialize", "CoTaskMemFree"}


def imported_functions(objdump, exe, dll):
    output = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    functions, inside = [], False
    for line in output.splitlines():
        if "DLL Name:" in line:
            inside = line.split("DLL Name:")[1].strip().lower() == dll
            continue
        match = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\w+)$", line) if inside else None
        if match:
            functions.append(match.group(1))
    return functions


def check_shell_com_use(objdump, exe):
    functions = set(imported_functions(objdump, exe, "ole32.dll"))
    if functions != SHELL_COM_FUNCTIONS:
        fail(f"{exe}: calls {sorted(functions)} from ole32.dll; expected exactly {sorted(SHELL_COM_FUNCTIONS)}")
    print(f"{exe}: from ole32.dll {', '.join(sorted(functions))}")


class PeResources:
    """Just enough of the PE format to walk the resource tree."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.rsrc_rva, self.rsrc_size = struct.unpack_from("<II", self.data, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", self.data, table + i * 40 + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))
        self.root = self.offset(self.rsrc_rva) if self.rsrc_rva else None

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} outside every section")

    def entries(self, directory_offset):
        named, numbered = struct.unpack_from("<12xHH", self.data, directory_offset)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, directory_offset + 16 + i * 8)
            key = None if name & 0x80000000 else name
            yield key, target

    def resources(self, type_id):
        """{id: bytes} of every resource of a numeric type (first language)."""
        found = {}
        if self.root is None:
            return found
        for key, target in self.entries(self.root):
            if key != type_id or not target & 0x80000000:
                continue
            for name, language_dir in self.entries(self.root + (target & 0x7FFFFFFF)):
                for _, data_entry in self.entries(self.root + (language_dir & 0x7FFFFFFF)):
                    rva, size = struct.unpack_from("<II", self.data, self.root + data_entry)
                    start = self.offset(rva)
                    found[name] = self.data[start:start + size]
                    break
        return found


def check_icon_group(pe):
    groups = pe.resources(RT_GROUP_ICON)
    icons = pe.resources(RT_ICON)
    if ICON_GROUP_ID not in groups:
        fail(f"no icon group {ICON_GROUP_ID} (groups: {sorted(k for k in groups if k is not None)})")
        return
    group = groups[ICON_GROUP_ID]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if (reserved, kind) != (0, 1):
        fail(f"icon group {ICON_GROUP_ID} has a bad header")
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, length, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + i * 14)
        width, height = width or 256, height or 256
        sizes.append(width)
        image = icons.get(icon_id)
        if bits != 32:
            fail(f"icon {width}px is {bits}-bit, expected 32")
        if image is None:
            fail(f"icon {width}px: image {icon_id} is missing")
            continue
        if len(image) != length:
            fail(f"icon {width}px: image size {len(image)} differs from the group's {length}")
        if image[:8] != PNG_SIGNATURE or image[12:16] != b"IHDR":
            fail(f"icon {width}px is not stored as PNG")
            continue
        png_width, png_height, depth, colour_type = struct.unpack_from(">IIBB", image, 16)
        if (png_width, png_height) != (width, height):
            fail(f"icon {width}px: the PNG is {png_width}x{png_height}")
        if (depth, colour_type) != (8, 6):
            fail(f"icon {width}px: the PNG is not 8-bit RGBA (depth {depth}, colour type {colour_type})")
    if sorted(sizes) != ICON_SIZES:
        fail(f"icon group {ICON_GROUP_ID} holds sizes {sorted(sizes)}, expected {ICON_SIZES}")
    print(f"icon group {ICON_GROUP_ID}: sizes {sorted(sizes)}")


def check_manifest(pe):
    manifests = pe.resources(RT_MANIFEST)
    if list(manifests) != [1]:
        fail(f"expected one manifest with id 1, found ids {list(manifests)}")
    if 1 not in manifests:
        return
    root = ElementTree.fromstring(manifests[1])
    elements = [element.tag.split("}")[-1] for element in root.iter()]
    expected = ["assembly", "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"]
    if elements != expected:
        fail(f"the manifest declares {elements}, expected exactly {expected}")
    levels = [e for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
    if not levels or levels[0].get("level") != "asInvoker" or levels[0].get("uiAccess") != "false":
        fail("the manifest does not request level asInvoker with uiAccess false")
    print("manifest:", " > ".join(elements), dict(levels[0].attrib) if levels else {})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--shell", required=True)
    parser.add_argument("--doctor", required=True)
    args = parser.parse_args()
    check_imports(args.objdump, args.shell)
    check_imports(args.objdump, args.doctor)
    check_shell_com_use(args.objdump, args.shell)
    pe = PeResources(args.shell)
    check_icon_group(pe)
    check_manifest(pe)
    print("build checks:", "ok" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
