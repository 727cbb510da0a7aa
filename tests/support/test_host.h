// SPDX-License-Identifier: MIT
// The unit tests' host: counts polls and waits and feeds scripted input.
//
// At each wait (host_wait) the next step queued with test_at_waits runs;
// with none left the wait throws HostStop{TEST_HOST_STARVED}, so a routine
// that would wait for ever ends the test instead of hanging it. A step queued
// with test_at_poll runs at a given poll, even while the explorer is busy.
//
// At the end of each poll the host grants the poll credit (poll_credit.h):
// the polls before the next step's, at most testHost.creditMost. That is
// POLL_CREDIT_DEFAULT_MOST, or the value of the environment variable
// EGABROT_POLL_CREDIT when it is set (0: no credit, every poll is made);
// polls the drawing loop counted off the credit count in `polls` and in
// `skippedPolls`.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host.h"

constexpr int TEST_HOST_STARVED = 77;

struct TestHost {
    uint64_t polls = 0;
    uint64_t skippedPolls = 0;
    uint32_t creditMost = 0;
    uint64_t idleWaits = 0;
    uint64_t blockedWaits = 0;
};
extern TestHost testHost;

// Resets the whole machine (adapter, graphics mode 16, console, mouse driver
// installed or not), the explorer's mouse flags, the counters, the queues and
// the credit's bound.
void test_machine_reset(bool mouse = true);

// The most credit a fresh test host grants: POLL_CREDIT_DEFAULT_MOST, or
// EGABROT_POLL_CREDIT when set.
uint32_t test_credit_most();

void test_at_waits(std::vector<std::function<void()>> steps);
// Runs step at the poll that comes `after` polls from now (1 = the next one).
void test_at_poll(uint64_t after, std::function<void()> step);
// Runs hook at every poll from now on, after the steps due there (none: off).
void test_every_poll(std::function<void()> hook);
// A host of its own in place of the steps (the benchmarks run the feeder's
// so): every poll, report of skipped polls and wait goes to it, and the poll
// credit is its to grant. An empty one (the default after a reset) is off.
struct TestOwnHost {
    std::function<void()> poll;
    std::function<void(uint32_t)> skipped;
    std::function<void(HostWait)> wait;
};
void test_own_host(TestOwnHost host);

// Queues typed characters as keys (scan code 0), and keys without a character.
void test_type(const char* text);
void test_key_scan(uint8_t scan);
