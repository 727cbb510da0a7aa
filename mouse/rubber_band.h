// SPDX-License-Identifier: MIT
// Rubber-band selection of a rectangle with two presses of the left button.
//
// rubber_band waits for a first press, then, pass by pass, outlines by
// exclusive-or the rectangle from that corner to the pointer while the
// pointer is not left of or above it, until a second press. It returns the
// two corners as pressed (not put in order), leaves no outline behind and
// the cursor shown. It needs a mouse: the ZOOM command calls it only when
// mouse_init found one. Keys are not read; they wait for the command loop.
#pragma once

#include <cstdint>

void rubber_band(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t colour);
