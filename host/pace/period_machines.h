// SPDX-License-Identifier: MIT
// The period machines: what a drawing cost on the PCs the explorer was made
// for. The window's pacing (pacer.h) and the headless movies (movie.h) run
// on it.
//
// Each machine is a clock rate and three costs in its cycles: a sample (the
// loop, the sample's coordinates, the two polls), an iteration step, and a
// pixel set through the graphics library. A drawing's period time is the sum
// of its samples' costs, from renderProgress (core/render.h): its samples,
// their escape counts (steps) and the pixels set. The table and its sources
// are in period_machines.cpp. `max` is this machine: no pacing at all.
//
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/render.h"

struct PeriodMachine {
    const char* name;    // as --speed, the keys and the page name it: "486dx2-66"
    const char* machine; // what it was: "486DX2, 66 MHz"
    uint32_t clockHz;
    uint32_t cyclesPerSample, cyclesPerStep, cyclesPerPixel;
};

constexpr int PERIOD_MACHINES = 8;
// The last entry, `max`: no pacing. Slower machines come first.
constexpr int PERIOD_MAX = PERIOD_MACHINES - 1;
// The machine a movie is made at when none is chosen (or `max` is).
constexpr int PERIOD_MOVIE_DEFAULT = PERIOD_MAX - 1;
extern const PeriodMachine periodMachines[PERIOD_MACHINES];

// The machine of this name, -1 for none.
int period_find(std::string_view name);
// "xt, at6, ..., max", for messages and help; without max, the period
// machines alone.
std::string period_names(bool withMax = true);

// The machine's cycles for these counts; 0 for `max`.
int64_t period_cycles(int machine, const RenderCounts& counts);
// Those cycles as nanoseconds of the machine's clock, at most about 290
// years (a drawing of 32767 x 32767 samples at 32767 steps would be more).
int64_t period_nanoseconds(int machine, const RenderCounts& counts);
