// SPDX-License-Identifier: MIT
// Whether the explorer, at a host_wait, is settled in a wait for input.
//
// An idle wait is not always a wait for input: the rubber band's last pass
// pauses once more after it has seen the second press, and the first pass of
// a loop after a command follows work that is still settling. The explorer's
// idle loops change nothing while no input comes, so a loop has settled once
// two idle spans in a row (from one wait to the next) brought no input. A
// blocked read is always settled: it cannot go on without input. A settled
// loop whose last two spans also made as many polls is steady: each further
// pass will make that many again, so a host may count passes instead of
// running them.
//
// The feeder (feeder.h) hands input over at a wait only when it is settled,
// and the headless host ends its run only there, so a script recorded in the
// window is delivered at the same waits when it is replayed, and a script's
// last command is carried through to the wait that follows it.
#pragma once

#include <cstdint>

#include "platform/host.h"

struct WaitSettle {
    uint64_t pollsAtLastWait = 0;
    uint64_t deliveriesAtLastWait = 0;
    bool lastQuiet = false; // the span ending at the last wait was idle and brought no input
    uint64_t lastSpan = 0;  // its polls
};

struct WaitView {
    bool settled;
    bool steady;   // settled idle loop with passes of `span` polls
    uint64_t span; // polls since the last wait
};

// Takes note of a wait, given the host's count of polls and of inputs handed
// over (deliveries) so far in the run.
WaitView wait_settle(WaitSettle& settle, HostWait why, uint64_t polls, uint64_t deliveries);
