#include "host/common/wait_settle.h"

#include <gtest/gtest.h>

#include <vector>

struct WaitStep {
    HostWait why;
    uint64_t polls, deliveries; // the host's totals at this wait
    bool settled;
};

// A loop has settled once two idle spans in a row brought no input and made
// as many polls; a blocked read is settled at once.
TEST(WaitSettle, SettlesAfterTwoEqualQuietIdleSpans) {
    using enum HostWait;
    const std::vector<std::vector<WaitStep>> cases = {
        // The command loop: two polls a pass.
        {{Idle, 2, 0, false}, {Idle, 4, 0, true}, {Idle, 6, 0, true}},
        // Input handed over unsettles it for two more passes.
        // clang-format off
        {{Idle, 2, 0, false}, {Idle, 4, 0, true}, {Idle, 6, 1, false}, {Idle, 8, 1, false},
         {Idle, 10, 1, true}},
        // Spans that differ (a pass that ended a selection) are no loop yet.
        {{Idle, 1, 0, false}, {Idle, 4, 0, false}, {Idle, 6, 0, false}, {Idle, 8, 0, true}},
        // clang-format on
        // Blocked reads need input, whatever came before.
        {{Blocked, 0, 0, true}, {Blocked, 0, 1, true}, {Idle, 2, 2, false}},
        // Idle waits with no poll between them settle too, so none spins.
        {{Idle, 3, 0, false}, {Idle, 3, 0, false}, {Idle, 3, 0, true}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        WaitSettle settle;
        for (size_t i = 0; i < cases[c].size(); ++i) {
            const WaitStep& step = cases[c][i];
            EXPECT_EQ(wait_settle(settle, step.why, step.polls, step.deliveries).settled,
                      step.settled)
                << "case " << c << " wait " << i;
        }
    }
}
