// SPDX-License-Identifier: MIT
#include "platform/gfx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ega_adapter.h"
#include "platform/font.h"

GfxState gfx;

// Fills the physical rectangle (x1, y1)-(x2, y2), corners included and in
// any order, clipped to the screen. Works a byte (eight pixels) at a time on
// each plane: the filled areas of the screen are large.
static void fill_rect(int x1, int y1, int x2, int y2, int16_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 < 0 || y2 < 0 || x1 >= EGA_WIDTH || y1 >= EGA_HEIGHT) return;
    x1 = std::clamp(x1, 0, EGA_WIDTH - 1);
    x2 = std::clamp(x2, 0, EGA_WIDTH - 1);
    y1 = std::clamp(y1, 0, EGA_HEIGHT - 1);
    y2 = std::clamp(y2, 0, EGA_HEIGHT - 1);

    const int firstByte = x1 / 8, lastByte = x2 / 8;
    const uint8_t firstMask = static_cast<uint8_t>(0xFFu >> (x1 % 8));
    const uint8_t lastMask = static_cast<uint8_t>(0xFFu << (7 - x2 % 8));
    for (int p = 0; p < EGA_PLANES; ++p) {
        const uint8_t fill = (colour & (1 << p)) ? 0xFF : 0x00;
        for (int y = y1; y <= y2; ++y) {
            uint8_t* row = ega.plane[p] + y * EGA_BYTES_PER_ROW;
            if (firstByte == lastByte) {
                const uint8_t mask = firstMask & lastMask;
                row[firstByte] = static_cast<uint8_t>((row[firstByte] & ~mask) | (fill & mask));
                continue;
            }
            row[firstByte] =
                static_cast<uint8_t>((row[firstByte] & ~firstMask) | (fill & firstMask));
            if (lastByte - firstByte > 1)
                std::memset(row + firstByte + 1, fill, lastByte - firstByte - 1);
            row[lastByte] = static_cast<uint8_t>((row[lastByte] & ~lastMask) | (fill & lastMask));
        }
    }
    ++ega.generation;
}

void gfx_set_mode(int16_t mode) {
    if (mode == GFX_MODE_EGA_HIRES) {
        ega_reset();
        gfx = GfxState{};
        gfx.mode = GFX_MODE_EGA_HIRES;
        gfx.colour = 15;
        gfx.textColour = 15;
        gfx.textRow = 1;
        gfx.textColumn = 1;
    } else if (mode == GFX_MODE_RESTORE) {
        // The planes are left alone: a host keeps showing the last screen.
        gfx.mode = GFX_MODE_RESTORE;
    }
    // Any other mode is not offered by this adapter; the request goes unnoticed.
}

void gfx_set_origin(int16_t x, int16_t y) {
    gfx.originX = x;
    gfx.originY = y;
}

void gfx_rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (kind != GFX_BORDER && kind != GFX_FILL) return;
    const int left = x1 + gfx.originX, right = x2 + gfx.originX;
    const int top = y1 + gfx.originY, bottom = y2 + gfx.originY;
    const int16_t colour = gfx_clamp_colour(gfx.colour);
    if (kind == GFX_FILL) {
        fill_rect(left, top, right, bottom, colour);
        return;
    }
    fill_rect(left, top, right, top, colour);
    fill_rect(left, bottom, right, bottom, colour);
    fill_rect(left, top, left, bottom, colour);
    fill_rect(right, top, right, bottom, colour);
}

void gfx_moveto(int16_t x, int16_t y) {
    gfx.curX = x;
    gfx.curY = y;
}

void gfx_lineto(int16_t x, int16_t y) {
    const int16_t colour = gfx_clamp_colour(gfx.colour);
    int x0 = gfx.curX + gfx.originX, y0 = gfx.curY + gfx.originY;
    const int x1 = x + gfx.originX, y1 = y + gfx.originY;
    gfx.curX = x;
    gfx.curY = y;
    if (x0 == x1 || y0 == y1) {
        fill_rect(x0, y0, x1, y1, colour);
        return;
    }
    // Bresenham over the whole line, each pixel clipped on its own.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        ega_put_pixel(x0, y0, static_cast<uint8_t>(colour));
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void gfx_set_text_color(int16_t colour) {
    gfx.textColour = gfx_clamp_colour(colour);
}

void gfx_set_text_pos(int16_t row, int16_t column) {
    gfx.textRow = std::clamp(row, int16_t{1}, GFX_TEXT_ROWS);
    gfx.textColumn = std::clamp(column, int16_t{1}, GFX_TEXT_COLUMNS);
}

// Moves every plane up one text row and clears the new bottom row to colour 0.
static void scroll_up() {
    constexpr int rowBytes = GFX_CELL_HEIGHT * EGA_BYTES_PER_ROW;
    for (int p = 0; p < EGA_PLANES; ++p) {
        std::memmove(ega.plane[p], ega.plane[p] + rowBytes, EGA_PLANE_BYTES - rowBytes);
        std::memset(ega.plane[p] + EGA_PLANE_BYTES - rowBytes, 0, rowBytes);
    }
    ++ega.generation;
}

// The text position goes down one row; from row 25 the screen scrolls instead.
static void next_text_row() {
    if (gfx.textRow >= GFX_TEXT_ROWS) {
        gfx.textRow = GFX_TEXT_ROWS;
        scroll_up();
    } else {
        gfx.textRow = static_cast<int16_t>(gfx.textRow + 1);
    }
}

// A column past 80 is the wrap left by a character in the last cell of row
// 25: the text goes on at column 1 of a row that exists only once the screen
// has scrolled, which the next character or new line does.
static bool wrap_pending() {
    return gfx.textColumn > GFX_TEXT_COLUMNS;
}

void gfx_new_line() {
    if (wrap_pending()) next_text_row();
    gfx.textColumn = 1;
    next_text_row();
}

void gfx_put_char(uint8_t ch, int16_t colour) {
    if (wrap_pending()) {
        gfx.textColumn = 1;
        next_text_row();
    }
    // The position is kept valid by gfx_set_text_pos; clamp anyway, since a
    // caller may have written the shared state directly.
    const int row = std::clamp(gfx.textRow, int16_t{1}, GFX_TEXT_ROWS);
    const int column = std::clamp(gfx.textColumn, int16_t{1}, GFX_TEXT_COLUMNS);
    const int16_t c = gfx_clamp_colour(colour);
    // A cell is 8 pixels wide and starts on a byte boundary: one byte per
    // plane and pixel row, the glyph where the colour has the plane's bit.
    const int top = (row - 1) * GFX_CELL_HEIGHT;
    for (int p = 0; p < EGA_PLANES; ++p) {
        const bool on = c & (1 << p);
        for (int line = 0; line < GFX_CELL_HEIGHT; ++line)
            ega.plane[p][(top + line) * EGA_BYTES_PER_ROW + column - 1] =
                on ? font_8x14[ch][line] : 0;
    }
    ++ega.generation;

    gfx.textRow = static_cast<int16_t>(row);
    gfx.textColumn = static_cast<int16_t>(column + 1);
    // Past column 80 the text goes on in column 1 of the next row; on row 25
    // that waits for the next character, so filling the last cell does not
    // scroll the screen.
    if (wrap_pending() && row < GFX_TEXT_ROWS) {
        gfx.textColumn = 1;
        next_text_row();
    }
}

void gfx_out_text(const char* text) {
    if (!text) return;
    for (; *text; ++text)
        gfx_put_char(static_cast<uint8_t>(*text), gfx.textColour);
}
