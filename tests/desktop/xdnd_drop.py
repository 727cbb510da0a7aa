#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Drops a file (or a line of text) on an X11 window, as a file manager's
drag and drop does: the XDND protocol from the source's side, through libX11.
Usage: xdnd_drop.py WINDOW_ID file PATH | text TEXT
Exit 0 once the window said it finished with the drop, 1 otherwise."""
import ctypes
import sys
import time

from x11lib import CLIENT_MESSAGE, NO_EVENT_MASK, XEvent, load_x11, open_display, \
    send_client_message

SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
PROP_MODE_REPLACE = 0
CURRENT_TIME = 0
XDND_VERSION = 5
TIMEOUT_S = 10


def load_xdnd_calls():
    x11 = load_x11()
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_ulong]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                    ctypes.c_int]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    return x11


def main():
    target = int(sys.argv[1], 0)
    kind, payload = sys.argv[2], sys.argv[3]
    x11 = load_xdnd_calls()
    display = open_display(x11, "xdnd_drop.py")
    atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
    source = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    offered = atom("text/uri-list" if kind == "file" else "text/plain")
    data = ("file://" + payload + "\r\n" if kind == "file" else payload).encode()
    x11.XSetSelectionOwner(display, atom("XdndSelection"), source, CURRENT_TIME)

    def send(message, *values):
        send_client_message(x11, display, target, atom(message), (source,) + values)
        x11.XFlush(display)

    send("XdndEnter", XDND_VERSION << 24, offered, 0, 0)
    send("XdndPosition", 0, (10 << 16) | 10, CURRENT_TIME, atom("XdndActionCopy"))
    deadline = time.monotonic() + TIMEOUT_S
    event = XEvent()
    while time.monotonic() < deadline:
        if not x11.XPending(display):
            time.sleep(0.02)
            continue
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type == CLIENT_MESSAGE and event.xclient.message_type == atom("XdndStatus"):
            if not event.xclient.l[1] & 1:
                print("xdnd_drop.py: the window refused the drop", file=sys.stderr)
                return 1
            send("XdndDrop", 0, CURRENT_TIME)
        elif event.type == SELECTION_REQUEST:
            request = event.xselectionrequest
            x11.XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                PROP_MODE_REPLACE, data, len(data))
            reply = XEvent()
            reply.xselection.type = SELECTION_NOTIFY
            reply.xselection.requestor = request.requestor
            reply.xselection.selection = request.selection
            reply.xselection.target = request.target
            reply.xselection.property = request.property
            reply.xselection.time = request.time
            x11.XSendEvent(display, request.requestor, 0, NO_EVENT_MASK, ctypes.byref(reply))
            x11.XFlush(display)
        elif event.type == CLIENT_MESSAGE and event.xclient.message_type == atom("XdndFinished"):
            return 0
    print("xdnd_drop.py: the window did not finish the drop", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
