// SPDX-License-Identifier: MIT
// The screen's fixed layout: every place the explorer paints, hit-tests or
// maps to the plane, each number written once.
//
// Pixels run x 0..639 to the right and y 0..349 downward; a rectangle's two
// corners are both included. Text positions are 1-based (row, column) of 8x14
// cells. draw_screen paints this layout; the command table and the STOP test
// hit its buttons and field rows; the renderer, the zoom and the grid work on
// the plot area. Hosts may read it too.
#pragma once

#include <cstdint>

#include "platform/ega_adapter.h"
#include "platform/gfx.h"

struct ScreenRect {
    int16_t x1, y1, x2, y2;
};

struct TextPos {
    int16_t row, column;
};

// The plot area, where the set is drawn. Its border lines are the inner frame.
constexpr int16_t PLOT_LEFT = 28;
constexpr int16_t PLOT_TOP = 22;
constexpr int16_t PLOT_RIGHT = 428;
constexpr int16_t PLOT_BOTTOM = 322;
constexpr int16_t PLOT_WIDTH = PLOT_RIGHT - PLOT_LEFT;  // 400
constexpr int16_t PLOT_HEIGHT = PLOT_BOTTOM - PLOT_TOP; // 300
// The outer frame: 4 pixels outside the plot area's sides, 3 above and below.
constexpr ScreenRect PLOT_FRAME = {24, 19, 432, 325};

// The renderer's pixel grid: sample column j at RENDER_ORIGIN_X + j * (SPAN_X
// / numX), sample row i at RENDER_ORIGIN_Y - i * (SPAN_Y / numY). Column 0 is
// one pixel right of the left edge, which the zoom maps to xMin; row 0 is the
// bottom edge, which it maps to yMin.
constexpr int16_t RENDER_ORIGIN_X = PLOT_LEFT + 1;
constexpr int16_t RENDER_ORIGIN_Y = PLOT_BOTTOM;
constexpr int16_t RENDER_SPAN_X = PLOT_WIDTH;
constexpr int16_t RENDER_SPAN_Y = PLOT_HEIGHT;

// Where the mouse cursor is parked after a zoom selection: the plot area's
// bottom-right corner, clear of the ZOOM caption.
constexpr int16_t PARK_X = PLOT_RIGHT;
constexpr int16_t PARK_Y = PLOT_BOTTOM;

// The keyboard cross-hair starts at the plot area's centre, (228, 172), and
// may roam the whole screen but its first row and column.
constexpr int16_t CROSS_START_X = (PLOT_LEFT + PLOT_RIGHT) / 2;
constexpr int16_t CROSS_START_Y = (PLOT_TOP + PLOT_BOTTOM) / 2;
constexpr int16_t CROSS_MIN = 1;
constexpr int16_t CROSS_MAX_X = EGA_WIDTH - 1;
constexpr int16_t CROSS_MAX_Y = EGA_HEIGHT - 1;

// The control panel; the button block fills its bottom, edge to edge.
constexpr ScreenRect PANEL = {460, 35, 628, 315};

// The button block's grid lines: three columns and three rows of cells.
constexpr int16_t BUTTON_LINE_X[] = {PANEL.x1, 516, 572, PANEL.x2};
constexpr int16_t BUTTON_LINE_Y[] = {231, 259, 287, PANEL.y2};
// The text cell where each column's and each row's captions begin: the
// middle text row of a button row, four pixels into a button column.
constexpr int16_t CAPTION_ROW[] = {18, 20, 22};
constexpr int16_t CAPTION_COLUMN[] = {59, 66, 73};

struct ButtonPlace {
    ScreenRect cell; // the mouse hit rectangle
    TextPos caption; // first cell of the caption text
};

constexpr ButtonPlace button_at(int column, int row) {
    return {{BUTTON_LINE_X[column], BUTTON_LINE_Y[row], BUTTON_LINE_X[column + 1],
             BUTTON_LINE_Y[row + 1]},
            {CAPTION_ROW[row], CAPTION_COLUMN[column]}};
}

// Seven of the nine cells hold a button; (1, 0) and (0, 1) stay empty.
constexpr ButtonPlace START_BUTTON = button_at(0, 0);
constexpr ButtonPlace CLR_BUTTON = button_at(2, 0);
constexpr ButtonPlace GRID_BUTTON = button_at(1, 1);
constexpr ButtonPlace RESET_BUTTON = button_at(2, 1);
constexpr ButtonPlace STOP_BUTTON = button_at(0, 2);
constexpr ButtonPlace ZOOM_BUTTON = button_at(1, 2);
constexpr ButtonPlace EXIT_BUTTON = button_at(2, 2);

constexpr TextPos TITLE_POS = {5, 61};

// Text rows of the seven fields, their labels' column and their value
// columns: the integers' values from column 70, the reals' from 65.
constexpr int16_t ROW_NUM_X = 10;
constexpr int16_t ROW_NUM_Y = 11;
constexpr int16_t ROW_ITERATIONS = 12;
constexpr int16_t ROW_X_MIN = 13;
constexpr int16_t ROW_X_MAX = 14;
constexpr int16_t ROW_Y_MIN = 15;
constexpr int16_t ROW_Y_MAX = 16;
constexpr int16_t LABEL_COLUMN = 59;
constexpr int16_t INT_VALUE_COLUMN = 70;
constexpr int16_t REAL_VALUE_COLUMN = 65;

constexpr int16_t value_column(int16_t row) {
    return row <= ROW_ITERATIONS ? INT_VALUE_COLUMN : REAL_VALUE_COLUMN;
}

// The first pixel row of a text row. The field separators lie on those of
// rows 11 to 17: between each pair of field rows and under the last.
constexpr int16_t text_row_top(int16_t row) {
    return static_cast<int16_t>((row - 1) * GFX_CELL_HEIGHT);
}

// YMIN's hit rectangle reaches y 212, two pixels into text row 16, and YMAX
// keeps the remaining 12; every other field's is its text row and the
// separator below it.
constexpr int16_t Y_MIN_FIELD_BOTTOM = 212;

constexpr ScreenRect field_rect(int16_t row) {
    const int16_t top = row == ROW_Y_MAX ? Y_MIN_FIELD_BOTTOM : text_row_top(row);
    const int16_t bottom =
        row == ROW_Y_MIN ? Y_MIN_FIELD_BOTTOM : text_row_top(static_cast<int16_t>(row + 1));
    return {PANEL.x1, top, PANEL.x2, bottom};
}
