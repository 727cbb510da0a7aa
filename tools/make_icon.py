#!/usr/bin/env python3
"""Generates host/desktop/egabrot.png, the program's icon for the desktop.

A 64x64 picture of the whole set in the screen's own palette and colour
cycle (escape steps mod 7 through colours 9 to 15, the set itself black), in
a yellow frame on the screen's blue, written as an 8-bit indexed PNG.

    tools/make_icon.py [--out PNG] [--size N]
"""

import argparse
import struct
import zlib

# The adapter's default palette, colour numbers 0 to 15.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
BACKGROUND, FRAME, INSIDE = 1, 14, 0
ITERATIONS = 60
# The plane shown: the whole set, a little left of centre, as the explorer opens.
RE_MIN, RE_MAX, IM_MIN, IM_MAX = -2.2, 0.9, -1.55, 1.55


def colour_at(c):
    z = 0j
    for step in range(1, ITERATIONS + 1):
        z = z * z + c
        if abs(z) > 2.0:
            return step % 7 + 9
    return INSIDE


def render(size):
    border = max(2, size // 16)  # blue margin, then a one-pixel frame
    inner = size - 2 * (border + 1)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            ix, iy = x - border - 1, y - border - 1
            if 0 <= ix < inner and 0 <= iy < inner:
                re = RE_MIN + (ix + 0.5) * (RE_MAX - RE_MIN) / inner
                im = IM_MAX - (iy + 0.5) * (IM_MAX - IM_MIN) / inner
                row.append(colour_at(complex(re, im)))
            elif -1 <= ix <= inner and -1 <= iy <= inner:
                row.append(FRAME)
            else:
                row.append(BACKGROUND)
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(rgb) for rgb in PALETTE))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="host/desktop/egabrot.png")
    parser.add_argument("--size", type=int, default=64)
    args = parser.parse_args()
    if not 16 <= args.size <= 1024:
        parser.error("--size must be from 16 to 1024")
    write_png(args.out, render(args.size))


if __name__ == "__main__":
    main()
