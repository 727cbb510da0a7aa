#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Generates host/desktop/icons/egabrot.ico, the Windows program's icon, from
the PNGs tools/make_icon.py makes: one entry a size, each the PNG itself (an
icon file may hold PNG images whole, as Windows has read them since Vista).

    tools/make_windows_icon.py [--icons DIR]
"""

import argparse
import os
import struct

SIZES = [16, 32, 48, 64, 128, 256]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--icons", default=os.path.join(here, "..", "host", "desktop", "icons"))
    args = parser.parse_args()
    images = []
    for size in SIZES:
        with open(os.path.join(args.icons, "%dx%d.png" % (size, size)), "rb") as f:
            images.append((size, f.read()))
    # ICONDIR, then one ICONDIRENTRY an image (a size of 256 is written 0),
    # then the images.
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, png in images:
        side = size % 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    for _, png in images:
        out += png
    with open(os.path.join(args.icons, "egabrot.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
