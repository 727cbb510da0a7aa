// The desktop host: the explorer in an SDL2 window.
//
//   egabrot [--no-mouse] [--square-pixels] [--scale N] [--fullscreen] [--record FILE]
//
// What it does:
// - shows the 640x350 screen at the 4:3 shape of its monitors (or with square
//   pixels), sharply scaled, centred with black bars in any window shape;
// - keys to BIOS key words (keymap), the pointer and the left and right
//   buttons to the mouse driver, the driver's own cursor drawn into the frame
//   (frame), the host pointer moved where the program puts the driver's;
// - its own keys: Alt+Enter full screen, Ctrl+F5 screenshot (screenshot);
// - --record writes the input as a headless script that replays the session
//   to the same screen (input);
// - closing the window ends the run with status 0.
//
// The explorer runs on the main thread and calls desktop_poll at every key or
// press-count query: a counter, and every few dozen calls a look at the clock;
// when a display frame is due it takes the window's events and presents the
// screen if it changed. desktop_wait sleeps until an event or the next frame.
// Input reaches the explorer only at those two calls, one item per call.
#pragma once

#include "platform/host.h"

int desktop_main(int argc, char** argv);
void desktop_poll();
void desktop_wait(HostWait why);
