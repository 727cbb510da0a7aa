#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares two 8-bit indexed PNG images by their decoded palette indexes.

  png_indexes.py A.png B.png     exit 0 when every index matches, 1 otherwise
  png_indexes.py --phys A.png    prints the pHYs chunk as "X Y UNIT"
  png_indexes.py --text A.png    prints the first tEXt chunk
  png_indexes.py --4x3 A.png B.png
                                 exit 0 when B is A's 4:3 copy: 1400x1050, row y
                                 of B is row y // 3 of A, column c column
                                 c * 640 // 1400
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, chunks, idat = 8, {}, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks.setdefault(kind, body)
        if kind == b"IEND":
            break
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    if depth != 8 or colour != 3:
        raise ValueError(path + ": not an 8-bit indexed image")
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(width)
    for y in range(height):
        start = y * (width + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + width])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = prev[x]
            c = prev[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, chunks


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--phys":
        _, _, _, chunks = read_png(sys.argv[2])
        x, y, unit = struct.unpack(">IIB", chunks[b"pHYs"])
        print(x, y, unit)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "--text":
        _, _, _, chunks = read_png(sys.argv[2])
        print(chunks.get(b"tEXt", b"").replace(b"\0", b": ").decode("latin-1"))
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "--4x3":
        wa, ha, ra, _ = read_png(sys.argv[2])
        wb, hb, rb, _ = read_png(sys.argv[3])
        if (wa, ha, wb, hb) != (640, 350, 1400, 1050):
            print("sizes: %dx%d and %dx%d" % (wa, ha, wb, hb))
            return 1
        for y in range(hb):
            want = bytes(ra[y // 3][c * 640 // 1400] for c in range(wb))
            if rb[y] != want:
                print("row %d of the copy is not row %d of the screen" % (y, y // 3))
                return 1
        return 0
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    wa, ha, ra, _ = read_png(sys.argv[1])
    wb, hb, rb, _ = read_png(sys.argv[2])
    if (wa, ha) != (wb, hb):
        print("sizes differ: %dx%d and %dx%d" % (wa, ha, wb, hb))
        return 1
    differ = [(x, y) for y in range(ha) if ra[y] != rb[y] for x in range(wa) if ra[y][x] != rb[y][x]]
    if differ:
        x, y = differ[0]
        print("%d pixels differ, the first at (%d, %d): %d and %d"
              % (len(differ), x, y, ra[y][x], rb[y][x]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
