// SPDX-License-Identifier: MIT
#include "tests/support/test_host.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/poll_credit.h"
#include "platform/system.h"
#include "state/machine_state.h"

// Plays the host for the code under test: counts its polls and waits and runs scripted steps at
// them. Wait steps run one per host_wait, poll steps once testHost.polls reaches their number, and
// the poll hook after those. Callbacks given to test_own_host replace this scripting, though the
// counters still advance. test_machine_reset clears all of this state.
TestHost testHost;

static std::deque<std::function<void()>> waitSteps;
// Keyed by absolute poll number; steps due at the same poll run in the order they were queued.
static std::multimap<uint64_t, std::function<void()>> pollSteps;
static std::function<void()> pollHook;
// A host of its own (test_own_host): every call goes to it.
static TestOwnHost ownHost;

void test_machine_reset(bool mouse) {
    testHost = TestHost{};
    testHost.creditMost = test_credit_most();
    waitSteps.clear();
    pollSteps.clear();
    pollHook = nullptr;
    ownHost = TestOwnHost{};
    machine_state_reset(mouse);
    gfx_set_mode(GFX_MODE_EGA_HIRES);
}

uint32_t test_credit_most() {
    const char* text = std::getenv("EGABROT_POLL_CREDIT");
    return text == nullptr ? POLL_CREDIT_DEFAULT_MOST : static_cast<uint32_t>(std::atol(text));
}

void test_at_waits(std::vector<std::function<void()>> steps) {
    for (auto& step : steps)
        waitSteps.push_back(std::move(step));
}

void test_at_poll(uint64_t after, std::function<void()> step) {
    pollSteps.emplace(testHost.polls + after, std::move(step));
    // A credit granted before this step was known may run past it.
    poll_credit_revoke();
}

void test_every_poll(std::function<void()> hook) {
    pollHook = std::move(hook);
}

void test_own_host(TestOwnHost host) {
    ownHost = std::move(host);
}

void test_type(const char* text) {
    for (; *text; ++text)
        con_push_key(0, static_cast<uint8_t>(*text));
}

void test_key_scan(uint8_t scan) {
    con_push_key(scan, 0);
}

void host_poll() {
    // Counted first, so a step queued with after = 1 is due at the very next poll.
    ++testHost.polls;
    if (ownHost.poll) {
        ownHost.poll();
        return;
    }
    while (!pollSteps.empty() && pollSteps.begin()->first <= testHost.polls) {
        // Taken out of the queue before it runs, since a step may itself queue more steps.
        auto step = std::move(pollSteps.begin()->second);
        pollSteps.erase(pollSteps.begin());
        step();
    }
    if (pollHook) pollHook();
    // A hook runs at every poll: none may be skipped then.
    uint64_t free = pollHook ? 0 : testHost.creditMost;
    // With polls at 10 and the next step at 15, at most 4 are granted: 11 to 14 may be skipped,
    // and 15 is made.
    if (!pollSteps.empty()) free = std::min(free, pollSteps.begin()->first - testHost.polls - 1);
    poll_credit_grant(static_cast<uint32_t>(free));
}

void host_polls_skipped(uint32_t polls) {
    // Skipped polls advance the count too, or the steps keyed by poll number would come due late.
    testHost.polls += polls;
    testHost.skippedPolls += polls;
    if (ownHost.skipped) ownHost.skipped(polls);
}

void host_wait(HostWait why) {
    if (why == HostWait::Idle)
        ++testHost.idleWaits;
    else
        ++testHost.blockedWaits;
    if (ownHost.wait) {
        ownHost.wait(why);
        return;
    }
    if (waitSteps.empty()) throw HostStop{TEST_HOST_STARVED};
    auto step = std::move(waitSteps.front());
    waitSteps.pop_front();
    step();
}
