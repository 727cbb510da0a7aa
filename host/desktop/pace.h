// SPDX-License-Identifier: MIT
// The window's pace: the period machine it draws at (host/pace/period.h),
// chosen by --speed and stepped live with Ctrl+F11 (slower) and Ctrl+F12
// (faster); turbo (Ctrl+F10) runs at max until pressed again. The title
// names the machine. These are the window's own keys: the explorer never
// sees them and the record never holds them, and pacing only makes polls
// wait, so the record replays to the same screen at any pace.
//
// desktop_poll looks at the clock at every poll while pace_active(), and
// calls pace_poll, which sleeps off the drawing's lead over the machine in
// pieces of at most a frame, handing each frame to `frame` (events in, the
// screen out) and returning as soon as it says input waits.
#pragma once

#include <cstdint>

// Starts at this machine (periodMachines index; -1 for none chosen: max).
void pace_start(int machine);
// One machine slower (-1) or faster (+1), as far as the table goes.
void pace_step(int by);
void pace_toggle_turbo();
// The machine chosen (turbo aside).
int pace_machine();
// While held (an opened session catching up, to the end of the drawing its
// last input began), nothing is paced, whatever the machine.
void pace_hold(bool held);
// A drawing is under way at a period machine's pace.
bool pace_active();
void pace_poll(int64_t frameNs, bool (*frame)());
