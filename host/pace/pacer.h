// SPDX-License-Identifier: MIT
// The pacing that lets a window draw at a period machine's speed
// (period_machines.h).
//
// Pacing is the host's alone: it only decides how long a poll waits. At a
// poll during a drawing, pacer_lead says how far the wall clock is
// behind the period clock since the drawing began (or since the machine was
// last changed), and pacer_pace sleeps that off in pieces of at most a
// display frame, handing the host each frame (events in, the screen out) and
// ending early when input waits. No poll is added or removed and no input
// moves, so a paced session's record replays unpaced to the same screen.
// The waits outside a drawing are not paced.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/render.h"
#include "host/pace/period_machines.h"

// A window's pacing: the machine chosen, turbo, and the point its period
// clock and the wall clock were last set equal.
struct Pacer {
    int machine = PERIOD_MAX;
    bool turbo = false;          // runs at `max` while set
    uint32_t drawing = 0;        // renderProgress.drawings when anchored
    bool anchored = false;       // the anchor belongs to the drawing under way
    int64_t anchorNs = 0;        // wall time at the anchor
    RenderCounts anchor{};       // renderProgress.total at the anchor
    uint64_t deliveriesSeen = 0; // feeder_deliveries() at the last poll paced
    bool held = false;           // nothing paced (a window's opened session catching up)
};

// The machine in effect: `max` while turbo is on.
int pacer_machine(const Pacer& pacer);
// A new machine or turbo state from wall time nowNs on: the period clock
// goes on from where it is, with no jump.
void pacer_set(Pacer& pacer, int machine, bool turbo, int64_t nowNs);
// How many nanoseconds the drawing under way is ahead of the machine's pace
// at wall time nowNs; 0 outside a drawing, at `max` and when behind. A
// drawing further behind than PACER_MAX_LAG_NS (the process was stopped, a
// window dragged) is anchored afresh rather than let run unpaced to catch up.
int64_t pacer_lead(Pacer& pacer, int64_t nowNs);
constexpr int64_t PACER_MAX_LAG_NS = 100'000'000;
// A lead shorter than this is not slept off yet: sleeps that short cost more
// than they wait, and the next polls add to it.
constexpr int64_t PACER_MIN_SLEEP_NS = 1'000'000;

// True when the feeder has handed input over since the last call: the poll
// that did so must not sleep, for the explorer reads the input right after
// it (a press on STOP, t), and a sample's lead can be many seconds.
bool pacer_input_came(Pacer& pacer);
// A drawing is under way at a period machine's pace. A session being
// replayed (an opened file, a played link) runs at full speed: it is the
// session so far, caught up; while held, the drawing its last input began
// too.
bool pacer_paced(const Pacer& pacer);

// At a poll: sleeps off the drawing's lead, if it is at least
// PACER_MIN_SLEEP_NS, in pieces of at most Host::pace_piece_ns(); returns
// early when Host::pace_frame() (between pieces: the host's events in, a
// due frame out) says input waits, and sleeps not at all in a poll that has
// just handed input over, so that STOP answers within a frame. Host gives
// static functions (host_loop.h), called directly: the page sleeps through
// Asyncify, which unwinds no indirect call.
template <class Host> inline void pacer_pace(Pacer& pacer) {
    if (pacer_input_came(pacer)) return;
    int64_t lead = pacer_lead(pacer, Host::now_ns());
    if (lead < PACER_MIN_SLEEP_NS) return;
    while (lead > 0) {
        Host::pace_sleep(std::min(lead, Host::pace_piece_ns()));
        if (Host::pace_frame()) return;
        lead = pacer_lead(pacer, Host::now_ns());
    }
}
