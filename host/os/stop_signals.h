// SPDX-License-Identifier: MIT
// What ends a run from outside: SIGINT and SIGTERM (Ctrl+C, Ctrl+Break on
// Windows), --timeout's timer, and for the window the terminal hanging up.
//
// The handlers only store the signal's number in the flag the caller names
// (the first one counts; STOP_TIMEOUT when the timer ran out): the run ends
// at its next poll or wait. A second SIGINT or SIGTERM ends the program at
// once, for a user who will not wait for the outputs. Once the timer has run
// out it goes on ringing every 50 ms, so that a blocking read or write that
// began after one ring is still interrupted by the next (POSIX: the ring's
// signal interrupts it with EINTR; Windows: the ring cancels the main
// thread's blocked I/O, CancelSynchronousIo, where the device allows it).
#pragma once

#include <csignal>

// The number stored when --timeout ran out (SIGALRM's).
extern const int STOP_TIMEOUT;

// From here on the signals and the timer (seconds, none when 0 or less)
// set `*flag`. Called from the thread that runs the explorer, which the
// timer's ring interrupts.
void stop_signals_begin(volatile std::sig_atomic_t* flag, double timeout);
// The timer armed afresh to run out in `micros` (the grace a stopped run's
// outputs get), ringing as before once it has.
void stop_signals_rearm(long long micros);
// The handlers back to what they were before stop_signals_begin, the timer
// off: a process that runs a host in-process (the fuzz target) keeps its own.
void stop_signals_end();

// The window: a hang-up (SIGHUP: the terminal or the session gone) sets
// `*flag` until stop_hang_up_end. SDL turns SIGINT and SIGTERM into a quit
// itself.
void stop_hang_up_begin(volatile std::sig_atomic_t* flag);
void stop_hang_up_end();
