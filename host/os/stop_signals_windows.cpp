// SPDX-License-Identifier: MIT
// Windows: the C library's signal() for SIGINT (Ctrl+C), SIGBREAK
// (Ctrl+Break) and SIGTERM; its handlers run on a thread of the system's and
// are reset before they run, so a second one ends the program. The timer is
// a thread of its own; its ring cancels the I/O the explorer's thread is
// blocked in (a pipe whose other end neither reads nor writes).
#include "host/os/stop_signals.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <windows.h>

const int STOP_TIMEOUT = 14; // SIGALRM's number elsewhere

static constexpr auto RING = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

static volatile std::sig_atomic_t* stopFlag = nullptr;
using Handler = void (*)(int);
static Handler savedInt = SIG_DFL, savedBreak = SIG_DFL, savedTerm = SIG_DFL;

static struct {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    bool armed = false;
    bool quit = false;
    Clock::time_point due;
    HANDLE target = nullptr; // the explorer's thread
} timer;

static void request_stop(int signal) {
    if (stopFlag && !*stopFlag) *stopFlag = signal;
}

static void run_timer() {
    std::unique_lock<std::mutex> hold(timer.lock);
    while (!timer.quit) {
        if (!timer.armed) {
            timer.changed.wait(hold);
            continue;
        }
        if (timer.changed.wait_until(hold, timer.due) != std::cv_status::timeout) continue;
        if (stopFlag && !*stopFlag) *stopFlag = STOP_TIMEOUT;
        CancelSynchronousIo(timer.target);
        timer.due = Clock::now() + RING;
    }
}

static void arm_timer(long long micros) {
    {
        std::lock_guard<std::mutex> hold(timer.lock);
        timer.armed = true;
        timer.due = Clock::now() + std::chrono::microseconds(micros);
    }
    timer.changed.notify_all();
}

void stop_signals_begin(volatile std::sig_atomic_t* flag, double timeout) {
    stopFlag = flag;
    savedInt = std::signal(SIGINT, request_stop);
    savedBreak = std::signal(SIGBREAK, request_stop);
    savedTerm = std::signal(SIGTERM, request_stop);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &timer.target, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    timer.quit = false;
    timer.armed = false;
    timer.thread = std::thread(run_timer);
    if (timeout > 0) arm_timer(static_cast<long long>(timeout * 1e6));
}

void stop_signals_rearm(long long micros) {
    arm_timer(micros);
}

void stop_signals_end() {
    {
        std::lock_guard<std::mutex> hold(timer.lock);
        timer.quit = true;
    }
    timer.changed.notify_all();
    if (timer.thread.joinable()) timer.thread.join();
    CloseHandle(timer.target);
    timer.target = nullptr;
    std::signal(SIGINT, savedInt);
    std::signal(SIGBREAK, savedBreak);
    std::signal(SIGTERM, savedTerm);
    stopFlag = nullptr;
}

// A window's program has no terminal to lose: closing it, logging off and
// shutting down reach SDL as a quit.
void stop_hang_up_begin(volatile std::sig_atomic_t*) {}
void stop_hang_up_end() {}
