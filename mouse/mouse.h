// SPDX-License-Identifier: MIT
// The explorer's only access to the mouse: the interrupt 33h driver interface.
//
// mousePresent and cursorShown are the module's two flags. mousePresent is
// set only by mouse_init (1 when a driver answered and reset); while it is 0
// every operation but mouse_call, mouse_detect, mouse_reset and mouse_init
// does nothing or gives a fixed no-mouse result. cursorShown is 1 while the
// cursor is meant to be visible: a temporary hide leaves it set, so that
// mouse_hide(1) ... mouse_show(1) brings the cursor back only if it was shown.
// No operation waits; each makes at most one driver call, except mouse_init.
#pragma once

#include <cstdint>

extern int16_t mousePresent;
extern int16_t cursorShown;

constexpr int16_t MOUSE_LEFT_BUTTON = 0;

// AX..DX in, interrupt 33h, AX..DX back as the driver left them.
void mouse_call(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);
// 1 when a driver answers function 0; with required non-zero a missing
// driver prints a message and ends the program with status 1.
int16_t mouse_detect(int16_t required);
// The driver's AX after function 0: non-zero when it is ready.
int16_t mouse_reset();
// Finds and resets the driver, puts the cursor at (0,0) and shows it.
// Returns the new mousePresent. May be called again at any time.
int16_t mouse_init(int16_t required);
void mouse_show(int16_t onlyIfShown);
void mouse_hide(int16_t temporary);
void mouse_set_pos(int16_t x, int16_t y);
// Pointer position in pixels; (0,0) without a mouse.
void mouse_get_pos(int16_t& x, int16_t& y);
// 1-based text cell under the pointer; (1,1) without a mouse.
void mouse_get_cell(int16_t& column, int16_t& row);
// 1 when the pointer now lies in the rectangle, all four bounds included.
int16_t mouse_hit(int16_t inPixels, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Presses of the button since the last query for it; the query clears them.
int16_t mouse_presses(int16_t button);
