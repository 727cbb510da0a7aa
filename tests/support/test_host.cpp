// SPDX-License-Identifier: MIT
#include "tests/support/test_host.h"

#include <deque>
#include <map>
#include <utility>

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"

TestHost testHost;

static std::deque<std::function<void()>> waitSteps;
static std::multimap<uint64_t, std::function<void()>> pollSteps;
static std::function<void()> pollHook;
static std::function<void(HostWait)> waitHook;

void test_machine_reset(bool mouse) {
    testHost = TestHost{};
    waitSteps.clear();
    pollSteps.clear();
    pollHook = nullptr;
    waitHook = nullptr;
    ega_reset();
    gfx_set_mode(GFX_MODE_EGA_HIRES);
    con_reset();
    mdrv_install(mouse);
    mousePresent = 0;
    cursorShown = 0;
}

void test_at_waits(std::vector<std::function<void()>> steps) {
    for (auto& step : steps)
        waitSteps.push_back(std::move(step));
}

void test_at_poll(uint64_t after, std::function<void()> step) {
    pollSteps.emplace(testHost.polls + after, std::move(step));
}

void test_every_poll(std::function<void()> hook) {
    pollHook = std::move(hook);
}

void test_every_wait(std::function<void(HostWait)> hook) {
    waitHook = std::move(hook);
}

void test_type(const char* text) {
    for (; *text; ++text)
        con_push_key(0, static_cast<uint8_t>(*text));
}

void test_key_scan(uint8_t scan) {
    con_push_key(scan, 0);
}

void host_poll() {
    ++testHost.polls;
    while (!pollSteps.empty() && pollSteps.begin()->first <= testHost.polls) {
        auto step = std::move(pollSteps.begin()->second);
        pollSteps.erase(pollSteps.begin());
        step();
    }
    if (pollHook) pollHook();
}

void host_wait(HostWait why) {
    if (why == HostWait::Idle)
        ++testHost.idleWaits;
    else
        ++testHost.blockedWaits;
    if (waitHook) {
        waitHook(why);
        return;
    }
    if (waitSteps.empty()) throw HostStop{TEST_HOST_STARVED};
    auto step = std::move(waitSteps.front());
    waitSteps.pop_front();
    step();
}
