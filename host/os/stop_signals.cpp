// SPDX-License-Identifier: MIT
#include "host/os/stop_signals.h"

#include <sys/time.h>

// Signal handlers and a real-time timer that report through flags the caller owns. Begin stores
// the flag before installing handlers; end undoes both. Hang-up has its own flag and pair of
// calls.
const int STOP_TIMEOUT = SIGALRM;

static constexpr long RING_MICROS = 50000;

static volatile std::sig_atomic_t* stopFlag = nullptr;
static volatile std::sig_atomic_t* hangUpFlag = nullptr;
static struct sigaction savedInt {
}, savedTerm{}, savedAlarm{};

static void request_stop(int signal) {
    if (stopFlag && !*stopFlag) *stopFlag = signal;
}

static void on_hang_up(int) {
    if (hangUpFlag) *hangUpFlag = 1;
}

// 1500000 becomes 1 s and 500000 µs, as tv_usec must stay below a million. Zero would disarm the
// timer instead of ringing at once.
static void arm_timer(long long micros) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    timer.it_interval.tv_usec = RING_MICROS;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void stop_signals_begin(volatile std::sig_atomic_t* flag, double timeout) {
    stopFlag = flag;
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // Right for SIGINT and SIGTERM only: with this flag SIGALRM's second ring would meet the
    // default action and end the process.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &savedInt);
    sigaction(SIGTERM, &action, &savedTerm);
    // No SA_RESTART: the ring interrupts a blocking call.
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, &savedAlarm);
    if (timeout > 0) arm_timer(static_cast<long long>(timeout * 1e6));
}

void stop_signals_rearm(long long micros) {
    arm_timer(micros);
}

void stop_signals_end() {
    const itimerval off{};
    // Off before SIGALRM's old handler returns, or a late ring would reach that one.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &savedAlarm, nullptr);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    stopFlag = nullptr;
}

void stop_hang_up_begin(volatile std::sig_atomic_t* flag) {
    hangUpFlag = flag;
    std::signal(SIGHUP, on_hang_up);
}

void stop_hang_up_end() {
    std::signal(SIGHUP, SIG_DFL);
    hangUpFlag = nullptr;
}
