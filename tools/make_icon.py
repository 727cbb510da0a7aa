#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Generates the program's icons for the desktop, in host/desktop/icons/.

A picture of the whole set in the screen's own palette and colour cycle
(escape steps mod 7 through colours 9 to 15, the set itself black), in a
yellow frame on the screen's blue: NxN.png, 8-bit indexed, for each
size N the icon theme asks for, each rendered at its own size so that small
icons stay sharp, and egabrot.svg, the 64-pixel picture as one path per
colour, which scales to any size with the pixels kept square.

    tools/make_icon.py [--out-dir DIR]
"""

import argparse
import os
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
# The hicolor theme's fixed-size folders that desktops look in.
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SVG_SIZE = 64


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


def write_svg(path, rows):
    """One path per colour; each horizontal run of a colour is one unit-high rectangle."""
    size = len(rows)
    runs = {}
    for y, row in enumerate(rows):
        x = 0
        while x < size:
            end = x
            while end < size and row[end] == row[x]:
                end += 1
            runs.setdefault(row[x], []).append(f"M{x} {y}h{end - x}v1h-{end - x}z")
            x = end
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">',
    ]
    for colour in sorted(runs):
        r, g, b = PALETTE[colour]
        lines.append(f'<path fill="#{r:02x}{g:02x}{b:02x}" d="{"".join(runs[colour])}"/>')
    lines.append("</svg>")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", default="host/desktop/icons")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    for size in PNG_SIZES:
        write_png(os.path.join(args.out_dir, f"{size}x{size}.png"), render(size))
    write_svg(os.path.join(args.out_dir, "egabrot.svg"), render(SVG_SIZE))


if __name__ == "__main__":
    main()
