#!/usr/bin/env python3
"""Writes the program's Windows icon from the PNG pictures of the desktop icon.

Each picture goes into the .ico whole, as a PNG-compressed image, which every Windows since Vista
reads at any size; the pictures are already drawn for their sizes, so nothing is scaled here.

Usage: make-ico.py <output.ico> <picture.png>...
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Colour type 6 is RGBA: the 32-bit images with an alpha channel that icons are made of.
RGBA = 6


def picture_size(data, path):
    """Width and height from the PNG's header chunk, which must come first."""
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        sys.exit(f"{path}: not a PNG picture")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"{path}: an icon image is square and at most 256 pixels, not {width}x{height}")
    if depth != 8 or colour_type != RGBA:
        sys.exit(f"{path}: an icon image is 8-bit RGBA (depth {depth}, colour type {colour_type})")
    return width


def icon_file(pictures):
    """The ICONDIR header, one ICONDIRENTRY per image, smallest first, then the images."""
    pictures = sorted(pictures)
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for size, data in pictures:
        # A size of 256 does not fit the entry's byte and is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data),
                               offset)
        images += data
        offset += len(data)
    return header + entries + images


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pictures = []
    for path in sys.argv[2:]:
        with open(path, "rb") as file:
            data = file.read()
        size = picture_size(data, path)
        if any(size == seen for seen, _ in pictures):
            sys.exit(f"{path}: a second picture of {size} pixels")
        pictures.append((size, data))
    with open(sys.argv[1], "wb") as file:
        file.write(icon_file(pictures))


if __name__ == "__main__":
    main()
