// SPDX-License-Identifier: MIT
#include "mouse/mouse.h"

#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"
#include "platform/system.h"

// Turns each mouse operation into register values that mouse_call passes to int33 and copies back,
// so results come out of the same variables that carried the arguments. Callers run mouse_init
// first, since it opens the mousePresent gate the later operations test. Hit tests build on the
// position query, in pixels or converted to text cells.
int16_t mousePresent = 0;
int16_t cursorShown = 0;

void mouse_call(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    // The registers are plain 16-bit words: the same bits either way round.
    MouseRegs regs{static_cast<uint16_t>(ax), static_cast<uint16_t>(bx), static_cast<uint16_t>(cx),
                   static_cast<uint16_t>(dx)};
    int33(regs);
    ax = static_cast<int16_t>(regs.ax);
    bx = static_cast<int16_t>(regs.bx);
    cx = static_cast<int16_t>(regs.cx);
    dx = static_cast<int16_t>(regs.dx);
}

static void call_function(uint16_t function) {
    int16_t ax = static_cast<int16_t>(function), bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

int16_t mouse_detect(int16_t required) {
    if (mouse_reset() != 0) return 1;
    if (required != 0) {
        con_print("\n Mouse driver NOT installed ");
        sys_exit(1);
    }
    return 0;
}

int16_t mouse_reset() {
    int16_t ax = MOUSE_FN_RESET, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    return ax;
}

int16_t mouse_init(int16_t required) {
    // Cleared first, so an initialisation that fails after an earlier success leaves the gated
    // operations off.
    mousePresent = 0;
    if (mouse_detect(required) == 0) return 0;
    // The driver is reset a second time here, as a check that it is ready.
    if (mouse_reset() == 0) {
        if (required != 0) {
            con_print("ERROR activating mouse ... \n");
            sys_exit(1);
        }
        return 0;
    }
    // Must precede the next two calls, which return at once while this is 0.
    mousePresent = 1;
    mouse_set_pos(0, 0);
    mouse_show(0);
    return 1;
}

void mouse_show(int16_t onlyIfShown) {
    if (mousePresent == 0) return;
    if (onlyIfShown != 0 && cursorShown == 0) return;
    call_function(MOUSE_FN_SHOW);
    cursorShown = 1;
}

void mouse_hide(int16_t temporary) {
    // A temporary hide keeps cursorShown at 1, so a second hide in a row still reaches the driver.
    if (mousePresent == 0 || cursorShown == 0) return;
    call_function(MOUSE_FN_HIDE);
    if (temporary == 0) cursorShown = 0;
}

void mouse_set_pos(int16_t x, int16_t y) {
    if (mousePresent == 0) return;
    int16_t ax = MOUSE_FN_SET_POS, bx = 0;
    // x and y are by-value copies, so what the driver writes back never reaches the caller.
    mouse_call(ax, bx, x, y);
}

void mouse_get_pos(int16_t& x, int16_t& y) {
    if (mousePresent == 0) {
        x = 0;
        y = 0;
        return;
    }
    int16_t ax = MOUSE_FN_GET_POS, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    x = cx;
    y = dx;
}

void mouse_get_cell(int16_t& column, int16_t& row) {
    int16_t x, y;
    mouse_get_pos(x, y);
    // Integer division drops the offset within a cell: with 8-pixel cells, x 639 gives 79 + 1 =
    // column 80.
    column = static_cast<int16_t>(x / GFX_CELL_WIDTH + 1);
    row = static_cast<int16_t>(y / GFX_CELL_HEIGHT + 1);
}

int16_t mouse_hit(int16_t inPixels, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Without this, the fixed no-mouse position could fall inside a rectangle and count as a hit.
    if (mousePresent == 0) return 0;
    // The position now, not where a press happened: a press judged by where
    // the pointer is when the test runs.
    int16_t x, y;
    if (inPixels != 0)
        mouse_get_pos(x, y);
    else
        mouse_get_cell(x, y);
    return (y1 <= y && y <= y2 && x1 <= x && x <= x2) ? 1 : 0;
}

int16_t mouse_presses(int16_t button) {
    if (mousePresent == 0) return 0;
    // BX carries the button number in and the press count out.
    int16_t ax = MOUSE_FN_PRESSES, bx = button, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    return bx;
}
