// SPDX-License-Identifier: MIT
// The desktop host: the explorer in an SDL2 window.
//
//   egabrot [--no-mouse] [--square-pixels] [--scale N] [--fullscreen] [--record FILE]
//           [--screenshot-dir DIR] [FILE]
//
// What it does, file by file:
// - desktop: the window's life, the clock, and the two host calls;
// - events: keys (keymap) and the pointer and buttons as live input for the
//   feeder (host/session/feeder.h), the host's own keys Alt+Enter (full
//   screen) and Ctrl+F5 (screenshot), the host pointer following the
//   program's;
// - present, frame, view: the 640x350 screen at the 4:3 shape of its
//   monitors (or with square pixels), sharply scaled, centred with black
//   bars in any window shape, the driver's own cursor drawn into the frame;
// - --record writes what the feeder handed over as a headless script that
//   replays the session to the same screen; Alt+Left, Alt+Right and the
//   mouse's back and forward buttons walk the session's history
//   (host/session/history.h), the title telling the view, the record cut back
//   with it;
// - FILE, or a file dropped on the window, opens a session
//   (host/session/session_file.h): the explorer starts afresh, its record is
//   replayed without presenting until caught up, then the input is the
//   user's; every screenshot carries the record that led to its screen;
// - closing the window ends the run with status 0.
//
// The explorer runs on the main thread and calls desktop_poll at every key or
// press-count query: the feeder counts it, and every 64 to 512 calls (by the
// pace of the polls, about every half millisecond) the clock is read; when a
// display frame is due the window's events are taken
// and the screen presented if it changed. desktop_wait hands input over
// where the explorer has settled; with none, it sleeps until an event or
// the next frame.
#pragma once

#include "host/cli/options.h"
#include "platform/host.h"

int desktop_main(const HostOptions& options);
void desktop_poll();
// Polls the drawing loop counted off the credit (platform/poll_credit.h),
// which desktop_poll caps so that the clock is still read at its poll.
void desktop_polls_skipped(uint32_t polls);
void desktop_wait(HostWait why);
