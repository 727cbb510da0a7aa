#include "ega/grid.h"

#include "ega/xor.h"

// The lattice splits the plot area (28, 22)-(428, 322) into 20 x 20 cells of
// 20 x 15 pixels; its outermost dots lie on the plot area's border lines.
static constexpr int GRID_LEFT = 28;
static constexpr int GRID_RIGHT = 428;
static constexpr int GRID_TOP = 22;
static constexpr int GRID_BOTTOM = 322;
static constexpr int CELL_WIDTH = 20;
static constexpr int CELL_HEIGHT = 15;

// The quarter points of the plot area, which are lattice lines too.
static constexpr int QUARTER_COLUMNS[] = {128, 228, 328};
static constexpr int QUARTER_ROWS[] = {97, 172, 247};
// Top ticks start just below the top border; bottom ticks stop one row above
// the bottom border, so row 321 is never touched.
static constexpr int TOP_TICK_FIRST = 23, TOP_TICK_LAST = 26;
static constexpr int BOTTOM_TICK_FIRST = 320, BOTTOM_TICK_LAST = 317;
// Side ticks touch the left and right borders.
static constexpr int LEFT_TICK_FIRST = 29, LEFT_TICK_LAST = 33;
static constexpr int RIGHT_TICK_FIRST = 427, RIGHT_TICK_LAST = 423;

static constexpr int16_t CROSS_COLOUR = 15;
static constexpr int CROSS_HALF_WIDTH = 8;
static constexpr int CROSS_HALF_HEIGHT = 6;

static void dot(int x, int y, int16_t colour) {
    ega_xor_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour, EGA_FUNCTION_XOR);
}

void draw_grid(int16_t colour) {
    for (int x = GRID_LEFT; x <= GRID_RIGHT; x += CELL_WIDTH)
        for (int y = GRID_TOP; y <= GRID_BOTTOM; y += CELL_HEIGHT)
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
