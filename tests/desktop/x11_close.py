#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Asks an X11 window to close, as a window manager's close button does:
a WM_DELETE_WINDOW client message. Usage: x11_close.py WINDOW_ID"""
import sys

from x11lib import load_x11, open_display, send_client_message


def main():
    window = int(sys.argv[1], 0)
    x11 = load_x11()
    display = open_display(x11, "x11_close.py")
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    if not send_client_message(x11, display, window, protocols, (delete,)):
        sys.exit("x11_close.py: the message could not be sent")
    x11.XFlush(display)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
