// SPDX-License-Identifier: MIT
// What a host provides to the machine model, and how a run is stopped.
//
// The explorer and the machine model call these; exactly one host defines
// them at link time: the program (host/host_switch.cpp, which hands each call
// to the headless or the desktop host by a plain switch) or the unit tests'
// host (tests/support). Nothing here is a table of functions.
//
// host_poll() runs at every key-status query (con_key_ready) and every
// press-count query (interrupt 33h function 5). It is on the drawing loop's
// path once per sample, so it must cost a few nanoseconds: a counter and a
// compare, now and then a pump of the host's events and a frame.
//
// At the end of host_poll a host may grant a poll credit (poll_credit.h): the
// polls ahead that have nothing due. The drawing loop then counts those polls
// instead of making them, and reports them with host_polls_skipped(n) before
// its next host call; the host counts them as made (it must not throw).
//
// host_wait() runs when the explorer has nothing to do until input comes:
// HostWait::Idle from sys_idle (the caller polls again when it returns) and
// HostWait::Blocked from a read that cannot return without input (con_get_key
// or con_getc with nothing queued). A host blocks here until input arrives or
// the next display frame is due; it may return without input.
//
// A host ends a run from inside the explorer by throwing HostStop: at the
// end of a script, when the window is closed, or from sys_exit.
#pragma once

#include <cstdint>

enum class HostWait { Idle, Blocked };

void host_poll();
void host_polls_skipped(uint32_t polls);
void host_wait(HostWait why);

// Thrown to unwind the explorer and end the run with this exit status.
struct HostStop {
    int status;
};
