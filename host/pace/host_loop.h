// SPDX-License-Identifier: MIT
// The loop a host with a clock runs at the explorer's polls and waits: the
// window (host/desktop) and the page (host/web) both.
//
// A host defines a struct of static functions and constants, `Host` below,
// and calls host_loop_poll, host_loop_polls_skipped and host_loop_wait from
// its host_poll, host_polls_skipped and host_wait. Everything is inline and
// called directly: the page's loop sleeps in the browser through Asyncify,
// which unwinds no indirect call.
//
// What Host provides:
//   MIN_POLLS_PER_LOOK                       the fewest polls between looks
//   int64_t now_ns()                         the host's monotonic clock
//   void look()                              at a look: the host's events, frames, turns
//   Pacer& pacer()                           the machine it draws at (pacer.h)
//   int64_t pace_piece_ns()                  the longest piece of a paced sleep
//   void pace_sleep(int64_t ns)              one piece of it
//   bool pace_frame()                        between pieces: true when input waits
//   void wait_busy()                         a wait that handed something over, or had
//                                            to go on: the explorer goes on at once
//   void wait_settled()                      a settled wait with nothing to hand over:
//                                            sleeps until input comes or a frame is due
//
// The clock costs some tens (the window) to some hundreds (the page) of
// nanoseconds, while a poll in the drawing loop costs a few. So the polls
// between two looks follow the polls' pace: their count doubles while looks
// come sooner than HOST_LOOP_LOOK_NS / 2 and halves while they come later
// than twice that. The ceiling bounds how late a look can come when the
// pace drops at once (from samples that escape at once to samples of 32767
// steps): 512 polls are 256 samples, some milliseconds at the worst.
//
// After every feeder_poll and feeder_wait the loop carries out a Back or
// Forward asked for (history_apply, session/history.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/pace/pacer.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "platform/host.h"
#include "platform/poll_credit.h"

constexpr int HOST_LOOP_MAX_POLLS_PER_LOOK = 512;
constexpr int64_t HOST_LOOP_LOOK_NS = 500'000;

struct HostLoop {
    int pollCountdown = 0;  // polls to the next look
    int pollsPerLook = 0;   // polls from one look at the clock to the next
    int64_t lastLookNs = 0; // the clock at that look
};

template <class Host> inline HostLoop host_loop_start() {
    return HostLoop{Host::MIN_POLLS_PER_LOOK, Host::MIN_POLLS_PER_LOOK, 0};
}

// A look: the count of polls to the next one, the host's turn, and a paced
// drawing's sleep. A paced drawing looks at every poll: its polls come
// slowly, and each may have to wait.
template <class Host> inline void host_loop_look(HostLoop& loop) {
    const int64_t now = Host::now_ns();
    const int64_t since = now - loop.lastLookNs;
    loop.lastLookNs = now;
    if (since < HOST_LOOP_LOOK_NS / 2)
        loop.pollsPerLook = std::min(loop.pollsPerLook * 2, HOST_LOOP_MAX_POLLS_PER_LOOK);
    else if (since > HOST_LOOP_LOOK_NS * 2)
        loop.pollsPerLook = std::max(loop.pollsPerLook / 2, Host::MIN_POLLS_PER_LOOK);
    loop.pollCountdown = loop.pollsPerLook;
    Host::look();
    if (pacer_paced(Host::pacer())) {
        loop.pollCountdown = 1;
        pacer_pace<Host>(Host::pacer());
    }
}

template <class Host> inline void host_loop_poll(HostLoop& loop) {
    feeder_poll();
    history_apply();
    if (--loop.pollCountdown <= 0) host_loop_look<Host>(loop);
    // The credit the feeder granted ends before the next look at the clock.
    poll_credit_cap(static_cast<uint32_t>(loop.pollCountdown - 1));
}

// Polls the drawing loop counted off the credit: made, for the feeder and
// for the countdown alike.
inline void host_loop_polls_skipped(HostLoop& loop, uint32_t polls) {
    feeder_count_polls(polls);
    loop.pollCountdown -= static_cast<int>(polls);
}

// Input is handed over only at a wait where the explorer has settled, by the
// feeder's rules, as the headless host does, so that the record replays at
// the same waits. Before that, or once something was handed over, the
// explorer goes on at once. With nothing left the host sleeps until input
// comes, which is then handed over in this same wait.
template <class Host> inline void host_loop_wait(HostWait why) {
    const FeederWait fed = feeder_wait(why);
    history_apply();
    if (fed != FeederWait::Empty) {
        Host::wait_busy();
        return;
    }
    Host::wait_settled();
    feeder_wait_more(why);
    history_apply();
}
