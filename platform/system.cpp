// SPDX-License-Identifier: MIT
#include "platform/system.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "platform/poll_credit.h"

// What sys_idle has already let the explorer see: the console's count of
// keys queued and the driver's count of presses, as they were at its last call.
static uint32_t keysSeen;
static uint32_t pressesSeen;

void sys_exit(int status) {
    throw HostStop{status};
}

void sys_idle() {
    // Only input that came since the last idle wait returns at once. A key
    // that the waiting loop does not read (the rubber band reads none) or a
    // right-button press (nothing queries it) would otherwise stay pending
    // and turn every idle wait into a spin.
    const bool fresh = con_keys_pushed() != keysSeen || mdrv.pressTotal != pressesSeen;
    if (!fresh) host_wait(HostWait::Idle);
    keysSeen = con_keys_pushed();
    pressesSeen = mdrv.pressTotal;
}

void sys_idle_reset() {
    keysSeen = con_keys_pushed();
    pressesSeen = mdrv.pressTotal;
}

void poll_credit_grant(uint32_t polls) {
    // The drawing loop asks for left-button presses and keys only.
    const bool waiting = con_key_waiting() || mdrv.presses[0] != 0;
    pollCredit = waiting ? 0 : polls;
}
