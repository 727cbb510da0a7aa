// SPDX-License-Identifier: MIT
// The poll credit: granted only while nothing waits for the drawing loop to
// read, and taken back by any input that reaches the machine.
#include "platform/poll_credit.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "platform/system.h"
#include "tests/support/test_host.h"

namespace {

TEST(PollCredit, NoneWhileInputWaitsAndInputTakesItBack) {
    struct Case {
        const char* what;
        std::function<void()> input;
        bool revokes; // pushing it takes back a credit already granted
        bool blocks;  // while it waits nothing is granted
    };
    const Case cases[] = {
        {"a key", [] { con_push_key(0x1F, 's'); }, true, true},
        {"a key's second byte",
         [] {
             con_push_key(0x48, 0);
             con_get_key();
         },
         true, true},
        {"a left press", [] { mdrv_press(0); }, true, true},
        {"a right press", [] { mdrv_press(1); }, true, false},
        {"a move", [] { mdrv_move(10, 10); }, false, false},
    };
    for (const Case& c : cases) {
        test_machine_reset();
        poll_credit_grant(100);
        c.input();
        EXPECT_EQ(pollCredit, c.revokes ? 0u : 100u) << c.what;
        poll_credit_grant(100);
        EXPECT_EQ(pollCredit, c.blocks ? 0u : 100u) << c.what;
    }
}

// A new run starts with no credit left from the one before.
TEST(PollCredit, ResetsTakeItBack) {
    test_machine_reset();
    poll_credit_grant(50);
    mdrv_install(true);
    EXPECT_EQ(pollCredit, 0u) << "the driver's reset";
    poll_credit_grant(50);
    con_reset();
    EXPECT_EQ(pollCredit, 0u) << "the console's reset";
}

} // namespace
