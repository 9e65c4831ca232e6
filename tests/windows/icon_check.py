#!/usr/bin/env python3
"""The Windows icon as dist/windows/make-ico.py writes it from the desktop icon's pictures.

Reads the .ico back as Windows does: the header, one entry per image with its size, colour depth
and place in the file, and the images, each of which must be the PNG picture of its size, byte
for byte. Also checks that make-ico.py refuses pictures an icon can't hold.

Usage: icon_check.py <source folder> <scratch .ico path>
"""

import os
import struct
import subprocess
import sys
import tempfile

SIZES = (16, 24, 32, 48, 64, 128, 256)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, icon = sys.argv[1], sys.argv[2]
    make_ico = os.path.join(source, "dist", "windows", "make-ico.py")
    pictures = {size: os.path.join(source, "dist", "icons", "hicolor", f"{size}x{size}", "apps",
                                   "org.corvalin.Corvalin.png") for size in SIZES}
    # Given largest first, to show the entries are sorted whatever the order of the arguments.
    subprocess.run([sys.executable, make_ico, icon, *reversed(pictures.values())], check=True)
    data = open(icon, "rb").read()

    failures = []
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind, count) != (0, 1, len(SIZES)):
        sys.exit(f"FAIL: header {(reserved, kind, count)}, expected (0, 1, {len(SIZES)})")
    end = 6 + 16 * count
    for index, size in enumerate(SIZES):
        width, height, colours, _, planes, bits, length, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * index)
        # 256 does not fit the byte and is written as 0.
        if (width or 256, height or 256, colours, planes, bits) != (size, size, 0, 1, 32):
            failures.append(f"entry {index}: {(width, height, colours, planes, bits)} for {size} px")
        if offset != end:
            failures.append(f"entry {index}: image at {offset}, expected right after the last, {end}")
        end = offset + length
        if data[offset:offset + length] != open(pictures[size], "rb").read():
            failures.append(f"entry {index}: the image is not the {size} px picture")
    if end != len(data):
        failures.append(f"{len(data) - end} bytes after the last image")

    # Pictures an icon can't hold are refused, not written.
    with tempfile.TemporaryDirectory() as scratch:
        not_square = os.path.join(scratch, "wide.png")
        picture = bytearray(open(pictures[16], "rb").read())
        struct.pack_into(">I", picture, 16, 17)
        open(not_square, "wb").write(picture)
        for case, arguments in (("a picture that is not square", [not_square]),
                                ("two pictures of one size", [pictures[16], pictures[16]]),
                                ("a file that is not a PNG", [make_ico])):
            refused = os.path.join(scratch, "refused.ico")
            done = subprocess.run([sys.executable, make_ico, refused, *arguments],
                                  capture_output=True, text=True)
            if done.returncode == 0 or os.path.exists(refused):
                failures.append(f"make-ico.py accepted {case}")

    if failures:
        sys.exit("FAIL:\n  " + "\n  ".join(failures))
    print(f"{icon}: {count} PNG images, {', '.join(map(str, SIZES))} px")


if __name__ == "__main__":
    main()
