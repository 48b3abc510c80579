#!/usr/bin/env python3
"""Assembles an .ico file whose entries are the given PNG files, stored as PNG.

Windows reads PNG-compressed icon entries of any size; keeping every entry a
32-bit RGBA PNG keeps the alpha edges of small sizes intact.

usage: make-ico.py OUTPUT.ico IMAGE.png...
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_header(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"make-ico: {name} is not a PNG")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if depth != 8 or colour_type != 6:
        sys.exit(f"make-ico: {name} is not 32-bit RGBA (depth {depth}, colour type {colour_type})")
    if width != height or not 1 <= width <= 256:
        sys.exit(f"make-ico: {name} is {width}x{height}; icon entries are square, at most 256")
    return width


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    output, names = argv[1], argv[2:]
    images = []
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_header(data, name), data))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        # A size byte of 0 means 256.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    with open(output, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    main(sys.argv)
