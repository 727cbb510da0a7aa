#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints what a dock reads of an X11 window: its WM_CLASS (instance and
class) and the size of each icon in its _NET_WM_ICON, one line each:
    class egabrot egabrot
    icon 64x64
Usage: x11_props.py WINDOW_ID"""
import ctypes
import sys

from x11lib import load_x11, open_display

ANY_PROPERTY_TYPE = 0
SUCCESS = 0


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


def main():
    window = int(sys.argv[1], 0)
    x11 = load_x11()
    x11.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XClassHint)]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    display = open_display(x11, "x11_props.py")
    hint = XClassHint()
    if x11.XGetClassHint(display, window, ctypes.byref(hint)):
        print("class", hint.res_name.decode(), hint.res_class.decode())
    kind, form = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    atom = x11.XInternAtom(display, b"_NET_WM_ICON", 0)
    if x11.XGetWindowProperty(display, window, atom, 0, 1 << 20, 0, ANY_PROPERTY_TYPE,
                              ctypes.byref(kind), ctypes.byref(form), ctypes.byref(count),
                              ctypes.byref(after), ctypes.byref(data)) == SUCCESS and data:
        # Format 32 comes as C longs: width, height, then width * height pixels.
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        at = 0
        while at + 2 <= count.value:
            width, height = values[at], values[at + 1]
            print(f"icon {width}x{height}")
            at += 2 + width * height
        x11.XFree(data)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
