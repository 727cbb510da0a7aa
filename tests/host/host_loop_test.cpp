// SPDX-License-Identifier: MIT
// The host loop of the window and the page, on a clock the test owns: a
// real drawing with the poll credit, its looks counted by the polls made and
// skipped between them.
#include "host/pace/host_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/explorer.h"
#include "core/render.h"
#include "host/session/feeder.h"
#include "tests/support/test_host.h"

namespace {

// The fake clock, the polls so far (made and skipped) and the looks.
struct Fake {
    int64_t now = 0;
    int64_t nsPerPoll = 0;
    uint64_t slowFrom = 0; // from this poll on each takes SLOW_NS (0: never)
    uint64_t polls = 0;
    std::vector<uint64_t> looks; // the poll count at each look
    int64_t slept = 0;
    Pacer pacer;
};
Fake fake;
constexpr int64_t SLOW_NS = 100'000;

// n polls made or skipped, on the clock.
void advance(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        ++fake.polls;
        fake.now += fake.slowFrom && fake.polls >= fake.slowFrom ? SLOW_NS : fake.nsPerPoll;
    }
}

struct FakeLoop {
    static constexpr int MIN_POLLS_PER_LOOK = 16;
    static int64_t now_ns() { return fake.now; }
    static void look() { fake.looks.push_back(fake.polls); }
    static Pacer& pacer() { return fake.pacer; }
    static int64_t pace_piece_ns() { return 16'000'000; }
    static void pace_sleep(int64_t ns) {
        fake.now += ns;
        fake.slept += ns;
    }
    static bool pace_frame() { return false; }
    static void wait_busy() {}
    static void wait_settled() {}
};

HostLoop loop;

// Draws the default view through the host loop; the polls from one look to
// the next.
std::vector<uint64_t> look_gaps(int64_t nsPerPoll, uint64_t slowFrom, int machine) {
    test_machine_reset();
    feeder_reset();
    fake = Fake{};
    fake.nsPerPoll = nsPerPoll;
    fake.slowFrom = slowFrom;
    fake.pacer.machine = machine;
    loop = host_loop_start<FakeLoop>();
    test_own_host(TestOwnHost{[] {
                                  advance(1);
                                  host_loop_poll<FakeLoop>(loop);
                              },
                              [](uint32_t polls) {
                                  advance(polls);
                                  host_loop_polls_skipped(loop, polls);
                              },
                              [](HostWait) {}});
    ExplorerState state{};
    init_explorer(state);
    render_set(state);
    test_own_host({});
    feeder_reset();
    std::vector<uint64_t> gaps;
    for (size_t n = 0; n < fake.looks.size(); ++n)
        gaps.push_back(fake.looks[n] - (n ? fake.looks[n - 1] : 0));
    return gaps;
}

} // namespace

// Looks land on exact poll counts whatever the credit let the drawing skip:
// the count doubles while looks come soon, halves while they come late, and
// a paced drawing looks at every poll.
TEST(HostLoop, LooksComeAtTheirPollCountsAcrossTheCredit) {
    const struct {
        const char* what;
        int64_t nsPerPoll;
        uint64_t slowFrom;
        int machine;
        std::vector<uint64_t> first; // then the last of them, to the end
    } cases[] = {
        {"a fast poll", 1, 0, PERIOD_MAX, {16, 32, 64, 128, 256, 512}},
        {"a slow poll", SLOW_NS, 0, PERIOD_MAX, {16}},
        // The look at poll 2032 finds 32 slow polls behind it: 3.2 ms.
        {"a poll that slows down at poll 2001",
         1,
         2001,
         PERIOD_MAX,
         {16, 32, 64, 128, 256, 512, 512, 512, 256, 128, 64, 32, 16}},
        {"a paced drawing", 1, 0, 0, {16, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint64_t> gaps = look_gaps(c.nsPerPoll, c.slowFrom, c.machine);
        ASSERT_GT(gaps.size(), c.first.size() + 100);
        for (size_t n = 0; n < gaps.size(); ++n) {
            const uint64_t want = c.first[std::min(n, c.first.size() - 1)];
            ASSERT_EQ(gaps[n], want) << "look " << n;
        }
        EXPECT_EQ(fake.slept > 0, c.machine != PERIOD_MAX);
    }
}
