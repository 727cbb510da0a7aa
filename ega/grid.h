// SPDX-License-Identifier: MIT
// The reference grid and the keyboard cross-hair, drawn by exclusive-or.
//
// Both are fixed pixel sets laid over the picture with ega_xor_pixel in
// colour terms (old XOR colour), so a second call with the same arguments
// takes them off again; nothing records whether either is shown. The GRID
// command calls draw_grid(15); zoom_by_keys draws draw_cross at the centre,
// and again at the same centre to erase it before it moves.
#pragma once

#include <cstdint>

void draw_grid(int16_t colour);
void draw_cross(int16_t x, int16_t y);
