// SPDX-License-Identifier: MIT
// The period machines: what a drawing cost on the PCs the explorer was made
// for, and the pacing that lets a window draw at that speed.
//
// Each machine is a clock rate and three costs in its cycles: a sample (the
// loop, the sample's coordinates, the two polls), an iteration step, and a
// pixel set through the graphics library. A drawing's period time is the sum
// of its samples' costs, from renderProgress (core/render.h): its samples,
// their escape counts (steps) and the pixels set. The table and its sources
// are in period.cpp. `max` is this machine: no pacing at all.
//
// Pacing is the host's alone: it only decides how long a poll waits. At a
// poll during a drawing, period_pacer_lead says how far the wall clock is
// behind the period clock since the drawing began (or since the machine was
// last changed), and period_pace sleeps that off in pieces of at most a
// display frame, handing the host each frame (events in, the screen out) and
// ending early when input waits. No poll is added or removed and no input
// moves, so a paced session's record replays unpaced to the same screen.
// The waits outside a drawing are not paced.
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

// A window's pacing: the machine chosen, turbo, and the point its period
// clock and the wall clock were last set equal.
struct PeriodPacer {
    int machine = PERIOD_MAX;
    bool turbo = false;    // runs at `max` while set
    uint32_t drawing = 0;  // renderProgress.drawings when anchored
    bool anchored = false; // the anchor belongs to the drawing under way
    int64_t anchorNs = 0;  // wall time at the anchor
    RenderCounts anchor{}; // renderProgress.total at the anchor
};

// The machine in effect: `max` while turbo is on.
int period_pacer_machine(const PeriodPacer& pacer);
// A new machine or turbo state from wall time nowNs on: the period clock
// goes on from where it is, with no jump.
void period_pacer_set(PeriodPacer& pacer, int machine, bool turbo, int64_t nowNs);
// How many nanoseconds the drawing under way is ahead of the machine's pace
// at wall time nowNs; 0 outside a drawing, at `max` and when behind. A
// drawing further behind than PERIOD_MAX_LAG_NS (the process was stopped, a
// window dragged) is anchored afresh rather than let run unpaced to catch up.
int64_t period_pacer_lead(PeriodPacer& pacer, int64_t nowNs);
constexpr int64_t PERIOD_MAX_LAG_NS = 100'000'000;
// A lead shorter than this is not slept off yet: sleeps that short cost more
// than they wait, and the next polls add to it.
constexpr int64_t PERIOD_MIN_SLEEP_NS = 1'000'000;

// What period_pace needs of the host.
struct PeriodHost {
    int64_t (*nowNs)();
    void (*sleepNs)(int64_t ns);
    // Between pieces of a sleep: takes the window's events and presents a
    // due frame; true when input waits for the explorer.
    bool (*frame)();
    int64_t frameNs; // the longest piece
};

// At a poll: sleeps off the drawing's lead, if it is at least
// PERIOD_MIN_SLEEP_NS, in pieces of at most a frame; returns early when the
// host's frame says input waits, so that STOP answers within a frame.
void period_pace(PeriodPacer& pacer, const PeriodHost& host);
