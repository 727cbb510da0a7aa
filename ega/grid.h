// The reference grid and the keyboard cross-hair, drawn by exclusive-or.
#pragma once

#include <cstdint>

void draw_grid(int16_t colour);
void draw_cross(int16_t x, int16_t y);
