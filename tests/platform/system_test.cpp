// SPDX-License-Identifier: MIT
// Ending the program and the idle wait.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "platform/system.h"
#include "tests/support/test_host.h"

namespace {

TEST(System, ExitThrowsHostStopWithTheStatus) {
    test_machine_reset();
    try {
        sys_exit(1);
        FAIL() << "sys_exit returned";
    } catch (const HostStop& stop) {
        EXPECT_EQ(stop.status, 1);
    }
}

TEST(System, IdleReturnsAtOnceForNewInputAndWaitsOtherwise) {
    test_machine_reset();
    test_at_waits({[] {}, [] {}, [] {}, [] {}, [] {}});
    sys_idle();
    EXPECT_EQ(testHost.idleWaits, 1u) << "nothing pending";

    test_type("k");
    sys_idle();
    EXPECT_EQ(testHost.idleWaits, 1u) << "a new key";

    mdrv_press(0);
    sys_idle();
    EXPECT_EQ(testHost.idleWaits, 1u) << "a new press";

    // Input already seen but left unread (a key during a rubber band, a
    // right-button press nobody queries) must not turn the wait into a spin.
    mdrv_press(1);
    sys_idle();
    sys_idle();
    EXPECT_EQ(testHost.idleWaits, 2u);
    EXPECT_EQ(testHost.blockedWaits, 0u);
}

// Keys and presses queued before a machine's reset (the console's, then the
// idle wait's) belong to the run before: the first idle wait of the new run
// sleeps.
TEST(System, ConsoleResetLeavesNothingFresh) {
    test_machine_reset();
    test_at_waits({[] {}});
    test_type("k");
    mdrv_press(0);
    con_reset();
    sys_idle_reset();
    sys_idle();
    EXPECT_EQ(testHost.idleWaits, 1u);
}

} // namespace
