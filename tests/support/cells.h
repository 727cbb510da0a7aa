// SPDX-License-Identifier: MIT
// Reads text cells back from the screen, for the panel and console tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ega_adapter.h"
#include "platform/font.h"
#include "platform/gfx.h"

// True when the 8x14 cell at (row, column) shows character ch exactly as the
// font draws it: glyph pixels in `colour`, every other pixel 0.
inline bool cell_shows(int row, int column, char ch, uint8_t colour) {
    const uint8_t* glyph = font_8x14[static_cast<uint8_t>(ch)];
    int x0 = (column - 1) * GFX_CELL_WIDTH, y0 = (row - 1) * GFX_CELL_HEIGHT;
    for (int dy = 0; dy < GFX_CELL_HEIGHT; ++dy)
        for (int dx = 0; dx < GFX_CELL_WIDTH; ++dx) {
            bool on = (glyph[dy] >> (7 - dx)) & 1;
            if (ega_pixel(x0 + dx, y0 + dy) != (on ? colour : 0)) return false;
        }
    return true;
}

// The first column from `column` on whose cell does not show its character of
// `text`, or 0 when the whole text stands there (wrapping past column 80).
inline int text_mismatch(int row, int column, const std::string& text, uint8_t colour) {
    for (char ch : text) {
        if (!cell_shows(row, column, ch, colour)) return column;
        if (++column > GFX_TEXT_COLUMNS) {
            column = 1;
            ++row;
        }
    }
    return 0;
}
