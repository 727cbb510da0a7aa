// SPDX-License-Identifier: MIT
// Graphics library: the drawing operations the explorer calls, over the EGA model.
//
// Draws straight into the adapter's planes (a byte per plane at a time where
// it can), never through the Graphics Controller, so the registers stay as
// ega/ code left them; every operation clips to the 640x350 screen and adds
// the origin to its coordinates. Colours above 15 count as 15, below 0 as 0.
// Rectangle corners may come in either order. Mode 16 clears the screen and
// resets this state; mode -1 only records that the display was given back,
// leaving the planes for the host to show; other modes are ignored.
// Text is painted from the 8x14 font:
// each character replaces its whole cell, glyph pixels in the text colour and
// the rest colour 0. Text past column 80 wraps to column 1 of the next row;
// past row 25 the screen scrolls up one text row (14 pixel rows). Filling the
// last cell of row 25 does not scroll yet: the position stands at column 81
// of row 25 until the next character or new line scrolls and goes on below.
//
// The text position is shared with the console (con_print and the echo of
// typed input land at the cell set last), as the BIOS cursor is.
#pragma once

#include <cstdint>

#include "platform/ega_adapter.h"

constexpr int16_t GFX_MODE_EGA_HIRES = 16; // 640x350, 16 colours
constexpr int16_t GFX_MODE_RESTORE = -1;   // the mode in force at start-up
constexpr int16_t GFX_BORDER = 2;          // gfx_rectangle kinds
constexpr int16_t GFX_FILL = 3;
constexpr int16_t GFX_TEXT_ROWS = 25;
constexpr int16_t GFX_TEXT_COLUMNS = 80;
constexpr int GFX_CELL_WIDTH = 8;
constexpr int GFX_CELL_HEIGHT = 14;

struct GfxState {
    int16_t mode; // last mode set; GFX_MODE_RESTORE once the display was given back
    int16_t originX, originY;
    int16_t colour; // drawing colour, 0..15
    int16_t textColour;
    int16_t curX, curY; // current position of moveto/lineto
    // 1-based; also the console's cursor. textColumn is 81 only after the
    // last cell of row 25 was filled, until the wrap that scrolls.
    int16_t textRow, textColumn;
};

extern GfxState gfx;

void gfx_set_mode(int16_t mode);
void gfx_set_origin(int16_t x, int16_t y);
// Colours above 15 count as 15; below 0 as 0.
inline int16_t gfx_clamp_colour(int16_t colour) {
    return colour < 0 ? int16_t{0} : colour > 15 ? int16_t{15} : colour;
}

// The drawing colour and the single pixel are inline, as ega_put_pixel is:
// the drawing loop sets both at every sample it draws.
inline void gfx_set_color(int16_t colour) {
    gfx.colour = gfx_clamp_colour(colour);
}
void gfx_rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void gfx_moveto(int16_t x, int16_t y);
void gfx_lineto(int16_t x, int16_t y);
inline void gfx_set_pixel(int16_t x, int16_t y) {
    ega_put_pixel(x + gfx.originX, y + gfx.originY,
                  static_cast<uint8_t>(gfx_clamp_colour(gfx.colour)));
}
void gfx_set_text_color(int16_t colour);
void gfx_set_text_pos(int16_t row, int16_t column);
void gfx_out_text(const char* text);

// One character at the text position in the given colour, then the position
// moves on (wrapping and scrolling as gfx_out_text does). Shared with the console.
void gfx_put_char(uint8_t ch, int16_t colour);
// Moves the text position to column 1 of the next row, scrolling past row 25;
// after the last cell of row 25 that is the row after the pending wrap's.
void gfx_new_line();
