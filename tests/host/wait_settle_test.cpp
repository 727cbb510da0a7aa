// SPDX-License-Identifier: MIT
#include "host/session/wait_settle.h"

#include <gtest/gtest.h>

#include <vector>

struct WaitStep {
    HostWait why;
    uint64_t polls, deliveries; // the host's totals at this wait
    bool settled, steady;
};

// A loop has settled once two idle spans in a row brought no input, and is
// steady when they also made as many polls; a blocked read is settled at once.
TEST(WaitSettle, SettledAfterTwoQuietIdleSpansSteadyWhenTheyMatch) {
    using enum HostWait;
    // clang-format off
    const std::vector<std::vector<WaitStep>> cases = {
        // The command loop: two polls a pass.
        {{Idle, 2, 0, false, false}, {Idle, 4, 0, true, true}, {Idle, 6, 0, true, true}},
        // Input handed over unsettles it for two more spans.
        {{Idle, 2, 0, false, false}, {Idle, 4, 0, true, true}, {Idle, 6, 1, false, false},
         {Idle, 8, 1, false, false}, {Idle, 10, 1, true, true}},
        // Spans that differ settle, so no loop can hold input back for ever,
        // but are not counted ahead until they repeat.
        {{Idle, 1, 0, false, false}, {Idle, 4, 0, true, false}, {Idle, 5, 0, true, false},
         {Idle, 6, 0, true, true}},
        // Blocked reads need input, whatever came before; they are no loop.
        {{Blocked, 0, 0, true, false}, {Blocked, 0, 1, true, false}, {Idle, 2, 2, false, false}},
        // Idle waits with no poll between them settle too, so none spins.
        {{Idle, 3, 0, false, false}, {Idle, 3, 0, true, false}, {Idle, 3, 0, true, true}},
    };
    // clang-format on
    for (size_t c = 0; c < cases.size(); ++c) {
        WaitSettle settle;
        for (size_t i = 0; i < cases[c].size(); ++i) {
            const WaitStep& step = cases[c][i];
            const WaitView view = wait_settle(settle, step.why, step.polls, step.deliveries);
            EXPECT_EQ(view.settled, step.settled) << "case " << c << " wait " << i;
            EXPECT_EQ(view.steady, step.steady) << "case " << c << " wait " << i;
        }
    }
}
