// SPDX-License-Identifier: MIT
// The window's speed: the period machine it draws at (pace/period_machines.h),
// chosen by --speed and stepped live with Ctrl+F11 (slower) and Ctrl+F12
// (faster); turbo (Ctrl+F10) runs at max until pressed again. The title
// names the machine. These are the window's own keys: the explorer never
// sees them and the record never holds them, and pacing only makes polls
// wait, so the record replays to the same screen at any pace.
//
// The window's host loop (host/pace/host_loop.h) looks at the clock at
// every poll of a paced drawing and sleeps off its lead over the machine
// there (pacer_pace), in pieces of at most a frame.
#pragma once

#include <cstdint>

#include "host/pace/pacer.h"

// Starts at this machine (periodMachines index; -1 for none chosen: max).
void speed_start(int machine);
// One machine slower (-1) or faster (+1), as far as the table goes.
void speed_step(int by);
void speed_toggle_turbo();
// The machine chosen (turbo aside).
int speed_machine();
// While held (an opened session catching up, to the end of the drawing its
// last input began), nothing is paced, whatever the machine.
void speed_hold(bool held);
// The window's pacer, for its host loop.
Pacer& speed_pacer();
// The window's monotonic clock, in nanoseconds.
int64_t speed_now_ns();
// Sleeps ns nanoseconds.
void speed_sleep_ns(int64_t ns);
