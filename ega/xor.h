// Exclusive-or drawing straight into the EGA planes: one pixel, one outline.
//
// Both start from the register state the graphics library leaves (write mode
// 0, Map Mask 0Fh, Enable Set/Reset 0, Function Select 0, Bit Mask FFh).
#pragma once

#include <cstdint>

constexpr int16_t EGA_FUNCTION_XOR = 24; // Data Rotate value: XOR with the latches

void ega_xor_pixel(int16_t x, int16_t y, int16_t colour, int16_t function);
void ega_xor_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
                   int16_t function);
