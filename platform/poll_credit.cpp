// SPDX-License-Identifier: MIT
#include "platform/poll_credit.h"

#include "platform/console.h"
#include "platform/mouse_driver.h"

uint32_t pollCredit = 0;

void poll_credit_grant(uint32_t polls) {
    // The drawing loop asks for left-button presses and keys only.
    const bool waiting = con_key_waiting() || mdrv.presses[0] != 0;
    pollCredit = waiting ? 0 : polls;
}
