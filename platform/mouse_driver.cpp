// SPDX-License-Identifier: MIT
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/ega_adapter.h"
#include "platform/host.h"
#include "platform/poll_credit.h"

MouseDriver mdrv;
static uint32_t positionReads;

static constexpr int16_t MOUSE_HIDDEN_AFTER_RESET = -1;
static constexpr uint16_t MOUSE_COUNT_MAX = 0xFFFF;

// What function 0 and installation share: pointer at the centre of the
// screen, cursor hidden once, no presses.
static void reset_state() {
    mdrv.x = EGA_WIDTH / 2;
    mdrv.y = EGA_HEIGHT / 2;
    mdrv.hideCount = MOUSE_HIDDEN_AFTER_RESET;
    for (int b = 0; b < MOUSE_BUTTONS; ++b) {
        mdrv.presses[b] = 0;
        mdrv.pressX[b] = mdrv.x;
        mdrv.pressY[b] = mdrv.y;
    }
    ++mdrv.generation;
}

static void set_position(int x, int y) {
    mdrv.x = static_cast<int16_t>(std::clamp(x, 0, EGA_WIDTH - 1));
    mdrv.y = static_cast<int16_t>(std::clamp(y, 0, EGA_HEIGHT - 1));
    ++mdrv.generation;
}

void int33(MouseRegs& regs) {
    if (!mdrv.installed) {
        // No handler answers: only the reset's status says so; every other
        // function leaves the registers as they were passed.
        if (regs.ax == MOUSE_FN_RESET) regs.ax = 0;
        return;
    }
    switch (regs.ax) {
    case MOUSE_FN_RESET:
        reset_state();
        regs.ax = MOUSE_DRIVER_READY;
        regs.bx = MOUSE_BUTTONS;
        break;
    case MOUSE_FN_SHOW:
        if (mdrv.hideCount < 0) {
            ++mdrv.hideCount;
            ++mdrv.generation;
        }
        break;
    case MOUSE_FN_HIDE:
        if (mdrv.hideCount > INT16_MIN) {
            --mdrv.hideCount;
            ++mdrv.generation;
        }
        break;
    case MOUSE_FN_GET_POS:
        ++positionReads;
        // Button state: this model sees presses, not holds, so no button is down.
        regs.bx = 0;
        regs.cx = static_cast<uint16_t>(mdrv.x);
        regs.dx = static_cast<uint16_t>(mdrv.y);
        break;
    case MOUSE_FN_SET_POS:
        set_position(static_cast<int16_t>(regs.cx), static_cast<int16_t>(regs.dx));
        ++mdrv.setPosCount;
        break;
    case MOUSE_FN_PRESSES: {
        // The press-count query is where the explorer looks for the mouse,
        // so the host gets its chance to deliver input first.
        host_poll();
        const uint16_t button = regs.bx;
        regs.ax = 0;
        if (button >= MOUSE_BUTTONS) {
            regs.bx = 0;
            regs.cx = static_cast<uint16_t>(mdrv.x);
            regs.dx = static_cast<uint16_t>(mdrv.y);
            break;
        }
        regs.bx = mdrv.presses[button];
        regs.cx = static_cast<uint16_t>(mdrv.pressX[button]);
        regs.dx = static_cast<uint16_t>(mdrv.pressY[button]);
        mdrv.presses[button] = 0;
        break;
    }
    default:
        break;
    }
}

void mdrv_install(bool installed) {
    mdrv.installed = installed;
    reset_state();
    poll_credit_revoke();
}

void mdrv_move(int x, int y) {
    if (x == mdrv.x && y == mdrv.y) return;
    set_position(x, y);
}

void mdrv_press(int button) {
    // Without a driver nothing counts presses.
    if (!mdrv.installed || button < 0 || button >= MOUSE_BUTTONS) return;
    if (mdrv.presses[button] < MOUSE_COUNT_MAX) ++mdrv.presses[button];
    mdrv.pressX[button] = mdrv.x;
    mdrv.pressY[button] = mdrv.y;
    ++mdrv.pressTotal;
    poll_credit_revoke();
}

bool mdrv_cursor_visible() {
    return mdrv.installed && mdrv.hideCount >= 0;
}

uint32_t mdrv_position_reads() {
    return positionReads;
}
