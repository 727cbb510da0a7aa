#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts the white pixels in the bottom rows of a window as the X server
shows it (XGetImage): the window's messages are white text drawn over the
picture there.

    x11_white.py WINDOW ROWS
"""
import ctypes
import sys

from x11lib import load_x11, open_display

Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("pad", ctypes.c_long * 32)]


def main():
    window, rows = int(sys.argv[1], 0), int(sys.argv[2])
    x11 = load_x11()
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(XWindowAttributes)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    display = open_display(x11, "x11_white.py")
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        sys.exit("x11_white.py: no such window")
    rows = min(rows, attributes.height)
    image = x11.XGetImage(display, window, 0, attributes.height - rows, attributes.width, rows,
                          ALL_PLANES, Z_PIXMAP)
    if not image or image.contents.bits_per_pixel != 32:
        sys.exit("x11_white.py: no 32-bit image of the window")
    img = image.contents
    white = 0
    for y in range(img.height):
        line = y * img.bytes_per_line
        for x in range(img.width):
            at = line + 4 * x
            if img.data[at] == 255 and img.data[at + 1] == 255 and img.data[at + 2] == 255:
                white += 1
    print(white)
    x11.XCloseDisplay(display)


main()
