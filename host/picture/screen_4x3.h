// SPDX-License-Identifier: MIT
// The screen's 4:3 copy: the 640x350 screen at the shape of the monitors
// it was made for, in square pixels, so that it looks right in a viewer
// that ignores pHYs.
//
// 1400x1050: each screen row becomes exactly three rows (350 * 3), and each
// column two or three columns by nearest neighbour, 1400 / 640 = 2.1875 on
// average: column c of the copy shows screen column floor(c * 640 / 1400).
// The copy keeps the palette indexes; nothing is blended.
#pragma once

#include <cstdint>

constexpr int SCREEN_4X3_WIDTH = 1400;
constexpr int SCREEN_4X3_HEIGHT = 1050;

// The screen column that column c (0 to 1399) of the copy shows.
int screen_4x3_source_column(int c);
// Scales a 640x350 screen of palette indexes into `copy`, 1400x1050 of them.
void screen_4x3(const uint8_t* screen, uint8_t* copy);
