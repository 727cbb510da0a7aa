// SPDX-License-Identifier: MIT
#include "ega/grid.h"

#include "ega/xor.h"
#include "panel/layout.h"

// The lattice splits the plot area into 20 x 20 cells of 20 x 15 pixels; its
// outermost dots lie on the plot area's border lines.
static constexpr int LATTICE_CELLS = 20;
static constexpr int CELL_WIDTH = PLOT_WIDTH / LATTICE_CELLS;
static constexpr int CELL_HEIGHT = PLOT_HEIGHT / LATTICE_CELLS;

// The quarter points of the plot area, which are lattice lines too.
static constexpr int QUARTER_COLUMNS[] = {PLOT_LEFT + PLOT_WIDTH / 4, PLOT_LEFT + PLOT_WIDTH / 2,
                                          PLOT_LEFT + PLOT_WIDTH * 3 / 4};
static constexpr int QUARTER_ROWS[] = {PLOT_TOP + PLOT_HEIGHT / 4, PLOT_TOP + PLOT_HEIGHT / 2,
                                       PLOT_TOP + PLOT_HEIGHT * 3 / 4};
// Top ticks (4 pixels) start just below the top border; bottom ticks (4) stop
// one row above the bottom border, so row 321 is never touched. Side ticks
// (5) touch the left and right borders. Bottom and right ticks are drawn
// from the inside out.
static constexpr int TOP_TICK_FIRST = PLOT_TOP + 1, TOP_TICK_LAST = PLOT_TOP + 4;
static constexpr int BOTTOM_TICK_FIRST = PLOT_BOTTOM - 2, BOTTOM_TICK_LAST = PLOT_BOTTOM - 5;
static constexpr int LEFT_TICK_FIRST = PLOT_LEFT + 1, LEFT_TICK_LAST = PLOT_LEFT + 5;
static constexpr int RIGHT_TICK_FIRST = PLOT_RIGHT - 1, RIGHT_TICK_LAST = PLOT_RIGHT - 5;

static constexpr int16_t CROSS_COLOUR = 15;
static constexpr int CROSS_HALF_WIDTH = 8;
static constexpr int CROSS_HALF_HEIGHT = 6;

static void dot(int x, int y, int16_t colour) {
    ega_xor_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour, GC_FUNCTION_XOR);
}

void draw_grid(int16_t colour) {
    for (int x = PLOT_LEFT; x <= PLOT_RIGHT; x += CELL_WIDTH)
        for (int y = PLOT_TOP; y <= PLOT_BOTTOM; y += CELL_HEIGHT)
            dot(x, y, colour);
    for (int x : QUARTER_COLUMNS) {
        for (int y = TOP_TICK_FIRST; y <= TOP_TICK_LAST; ++y)
            dot(x, y, colour);
        for (int y = BOTTOM_TICK_FIRST; y >= BOTTOM_TICK_LAST; --y)
            dot(x, y, colour);
    }
    for (int y : QUARTER_ROWS) {
        for (int x = LEFT_TICK_FIRST; x <= LEFT_TICK_LAST; ++x)
            dot(x, y, colour);
        for (int x = RIGHT_TICK_FIRST; x >= RIGHT_TICK_LAST; --x)
            dot(x, y, colour);
    }
}

// The centre is addressed by both arms and so keeps its colour: a one-pixel
// hole that shows the point being marked. Pixels off the screen are skipped
// by ega_xor_pixel, which cuts the arms short at the edges.
void draw_cross(int16_t x, int16_t y) {
    for (int i = x - CROSS_HALF_WIDTH; i <= x + CROSS_HALF_WIDTH; ++i)
        dot(i, y, CROSS_COLOUR);
    for (int j = y - CROSS_HALF_HEIGHT; j <= y + CROSS_HALF_HEIGHT; ++j)
        dot(x, j, CROSS_COLOUR);
}
