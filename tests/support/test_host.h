// SPDX-License-Identifier: MIT
// The unit tests' host: counts polls and waits and feeds scripted input.
//
// At each wait (host_wait) the next step queued with test_at_waits runs;
// with none left the wait throws HostStop{TEST_HOST_STARVED}, so a routine
// that would wait for ever ends the test instead of hanging it. A step queued
// with test_at_poll runs at a given poll, even while the explorer is busy.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host.h"

constexpr int TEST_HOST_STARVED = 77;

struct TestHost {
    uint64_t polls = 0;
    uint64_t idleWaits = 0;
    uint64_t blockedWaits = 0;
};
extern TestHost testHost;

// Resets the whole machine (adapter, graphics mode 16, console, mouse driver
// installed or not), the explorer's mouse flags, the counters and the queues.
void test_machine_reset(bool mouse = true);

void test_at_waits(std::vector<std::function<void()>> steps);
// Runs step at the poll that comes `after` polls from now (1 = the next one).
void test_at_poll(uint64_t after, std::function<void()> step);
// Runs hook at every poll from now on, after the steps due there (none: off).
void test_every_poll(std::function<void()> hook);
// Runs hook at every wait in place of the queued steps (none: off): a host
// of its own, for instance the feeder's, for the benchmarks.
void test_every_wait(std::function<void(HostWait)> hook);

// Queues typed characters as keys (scan code 0), and keys without a character.
void test_type(const char* text);
void test_key_scan(uint8_t scan);
