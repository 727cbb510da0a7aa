// SPDX-License-Identifier: MIT
// Interrupt 33h mouse driver model, functions 0 to 5.
//
// Tracks a pointer in screen pixels (x 0..639, y 0..349, clamped), a hide
// nesting count (the cursor shows while the count is 0; reset leaves it at
// -1, function 1 raises it up to 0, function 2 lowers it) and per-button
// press counts that each function 5 query reports and clears. The cursor
// image itself is the host's: hosts read mdrv to draw it over the screen,
// never into display memory.
//
// Function 0 with no driver installed (mdrv_install(false)) returns AX 0,
// as a machine without a mouse driver does.
#pragma once

#include <cstdint>

struct MouseRegs {
    uint16_t ax, bx, cx, dx;
};

constexpr uint16_t MOUSE_FN_RESET = 0;
constexpr uint16_t MOUSE_FN_SHOW = 1;
constexpr uint16_t MOUSE_FN_HIDE = 2;
constexpr uint16_t MOUSE_FN_GET_POS = 3;
constexpr uint16_t MOUSE_FN_SET_POS = 4;
constexpr uint16_t MOUSE_FN_PRESSES = 5;
constexpr uint16_t MOUSE_DRIVER_READY = 0xFFFF; // AX after a successful reset
constexpr int MOUSE_BUTTONS = 2;                // 0 left, 1 right

struct MouseDriver {
    bool installed;
    int16_t x, y;
    int16_t hideCount; // cursor visible while 0
    uint16_t presses[MOUSE_BUTTONS];
    // Where each button was last pressed (function 5 reports it).
    int16_t pressX[MOUSE_BUTTONS], pressY[MOUSE_BUTTONS];
    // Every press ever counted, never cleared: lets sys_idle tell new
    // presses from ones that nobody will ever query.
    uint32_t pressTotal;
    // Bumped whenever the program sets the position (function 4), so the
    // desktop host can move the real pointer there too.
    uint32_t setPosCount;
    // Bumped when position or visibility change, so a host can redraw the cursor.
    uint32_t generation;
};

extern MouseDriver mdrv;

// The software interrupt: function in AX, registers in and out.
void int33(MouseRegs& regs);

// Host side.
void mdrv_install(bool installed); // also resets the driver state
void mdrv_move(int x, int y);      // clamped to the screen
void mdrv_press(int button);       // counts one press of button 0 or 1
bool mdrv_cursor_visible();
// Function 3 calls so far. Observation only: a host tells the rubber band's
// second wait, which reads the pointer every pass, from its first.
uint32_t mdrv_position_reads();
