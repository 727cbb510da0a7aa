// SPDX-License-Identifier: MIT
// Exclusive-or drawing straight into the EGA planes: one pixel, one outline.
//
// Both start from the register state the graphics library leaves (write mode
// 0, Map Mask 0Fh, Enable Set/Reset 0, Function Select 0, Bit Mask FFh).
// `function` is the Data Rotate / Function Select value; every caller passes
// GC_FUNCTION_XOR (24), and the frame XORs whatever it is given.
#pragma once

#include <cstdint>

#include "platform/ega_adapter.h"

void ega_xor_pixel(int16_t x, int16_t y, int16_t colour, int16_t function);
void ega_xor_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
                   int16_t function);
