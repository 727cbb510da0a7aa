// SPDX-License-Identifier: MIT
// Every test finds the machine fresh, without calling test_machine_reset:
// the first test leaves it dirty in every part, the second looks. Run as
// one binary (the way a developer runs one folder's tests), they share a
// process, and the second sees the first's state unless each test starts
// on a reset machine.
#include <gtest/gtest.h>

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"
#include "tests/support/test_host.h"

namespace {

TEST(MachineReset, ATestLeavesTheMachineDirty) {
    ega.plane[0][0] = 0xFF;
    gfx_set_mode(GFX_MODE_RESTORE);
    con_push_key(0, 'k');
    mdrv_install(false);
    mousePresent = 1;
    test_at_waits({[] {}});
    testHost.polls = 12;
    SUCCEED();
}

TEST(MachineReset, TheNextFindsItFresh) {
    EXPECT_EQ(ega.plane[0][0], 0);
    EXPECT_EQ(gfx.mode, GFX_MODE_EGA_HIRES);
    EXPECT_EQ(con_keys_queued(), 0);
    EXPECT_TRUE(mdrv.installed);
    EXPECT_EQ(mousePresent, 0);
    EXPECT_EQ(testHost.polls, 0u);
    // No step left over: the first wait starves.
    EXPECT_THROW(host_wait(HostWait::Idle), HostStop);
}

} // namespace
