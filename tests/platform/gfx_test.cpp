// SPDX-License-Identifier: MIT
// The graphics library: rectangles, lines and pixels with clipping and origin,
// text cells, wrapping and scrolling, mode sets.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "platform/ega_adapter.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "tests/support/test_host.h"

namespace {

// Compares every pixel of the screen with the colour expected there and
// reports the first few that differ.
void expect_screen(const std::function<int(int, int)>& expected) {
    // The counter rises only for a differing pixel, because && skips it otherwise. Five are
    // described in full and the final check gives the total.
    int wrong = 0;
    for (int y = 0; y < EGA_HEIGHT; ++y)
        for (int x = 0; x < EGA_WIDTH; ++x)
            if (ega_pixel(x, y) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(ega_pixel(x, y))
                              << ", expected " << expected(x, y);
    EXPECT_EQ(wrong, 0);
}

// The edges belong to the rectangle. Corners in reversed order contain no point, so callers pass
// them sorted.
bool inside(int x, int y, int x1, int y1, int x2, int y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// The colour a cell's pixel must have when ch was painted there in colour.
int glyph_pixel(uint8_t ch, int colour, int dx, int dy) {
    // The highest bit of a font row is the leftmost pixel, dx = 0. Pixels outside the glyph are 0,
    // not the old background.
    return (font_8x14[ch][dy] & (0x80 >> dx)) ? colour : 0;
}

// Rows and columns count from 1, so cell (10, 70) starts at pixel (552, 126). A failed assertion
// leaves only this helper; the calling test goes on.
void expect_cell(int row, int column, uint8_t ch, int colour) {
    for (int dy = 0; dy < GFX_CELL_HEIGHT; ++dy)
        for (int dx = 0; dx < GFX_CELL_WIDTH; ++dx) {
            const int x = (column - 1) * 8 + dx, y = (row - 1) * 14 + dy;
            ASSERT_EQ(ega_pixel(x, y), glyph_pixel(ch, colour, dx, dy))
                << "cell (" << row << ", " << column << ") pixel (" << dx << ", " << dy << ")";
        }
}

// The first five values go to gfx_rectangle unchanged; the last four are the corners once sorted
// and clipped, both inclusive.
struct RectCase {
    int16_t kind, x1, y1, x2, y2;
    int left, top, right, bottom; // the visible rectangle that results
};

TEST(Gfx, FilledRectanglesCoverCornersInclusiveAndClip) {
    const RectCase cases[] = {
        {GFX_FILL, 10, 20, 17, 25, 10, 20, 17, 25},         // one byte wide
        {GFX_FILL, 3, 0, 4, 0, 3, 0, 4, 0},                 // inside one byte
        {GFX_FILL, 5, 5, 20, 6, 5, 5, 20, 6},               // across three bytes
        {GFX_FILL, 7, 9, 8, 9, 7, 9, 8, 9},                 // across a byte boundary
        {GFX_FILL, 17, 25, 10, 20, 10, 20, 17, 25},         // reversed corners
        {GFX_FILL, -5, -5, 3, 3, 0, 0, 3, 3},               // clipped top left
        {GFX_FILL, 630, 340, 700, 400, 630, 340, 639, 349}, // clipped bottom right
        {GFX_FILL, INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX, 0, 0, 639, 349},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // Clears the screen between cases, as expect_screen also demands 0 everywhere outside the
        // rectangle.
        test_machine_reset();
        gfx_set_color(6);
        gfx_rectangle(c.kind, c.x1, c.y1, c.x2, c.y2);
        expect_screen(
            [&](int x, int y) { return inside(x, y, c.left, c.top, c.right, c.bottom) ? 6 : 0; });
    }
}

TEST(Gfx, OutlineDrawsOnlyTheBoundaryAndClipsItsEdges) {
    test_machine_reset();
    gfx_set_color(14);
    gfx_rectangle(GFX_BORDER, 460, 35, 628, 315);
    expect_screen([](int x, int y) {
        // The boundary is the full rectangle less the same one shrunk by a pixel on each side.
        return inside(x, y, 460, 35, 628, 315) && !inside(x, y, 461, 36, 627, 314) ? 14 : 0;
    });

    test_machine_reset();
    // The colour is 15 again after the reset. The vertical edges must vanish, not be pulled in to
    // columns 0 and 639, so between rows 100 and 200 the screen stays empty.
    gfx_rectangle(GFX_BORDER, -10, 100, 700, 200); // left and right edges off screen
    expect_screen([](int, int y) { return (y == 100 || y == 200) ? 15 : 0; });
}

TEST(Gfx, UnknownKindsAndOffScreenShapesDrawNothing) {
    test_machine_reset();
    for (int16_t kind : {0, 1, 4, -1})
        gfx_rectangle(kind, 0, 0, 100, 100);
    // Clamping the corners without first rejecting the shape would turn 640..700 into 639..639 and
    // light the last column.
    gfx_rectangle(GFX_FILL, 640, 0, 700, 10);
    gfx_rectangle(GFX_FILL, -20, -20, -1, -1);
    gfx_set_pixel(-1, 0);
    gfx_set_pixel(0, 350);
    expect_screen([](int, int) { return 0; });
}

TEST(Gfx, DrawingHonoursOriginAndColourLimitsAndLeavesRegistersAlone) {
    test_machine_reset();
    // Registers as ega/ code might leave them mid-sequence: the library
    // draws past them.
    port_out(EGA_GC_INDEX, GC_BIT_MASK);
    port_out(EGA_GC_DATA, 0x01);
    port_out(EGA_SEQ_INDEX, SEQ_MAP_MASK);
    port_out(EGA_SEQ_DATA, 0x02);
    // Copied after the port writes above, so the closing comparisons prove that drawing neither
    // alters a register nor goes through a port.
    const EgaAdapter before = ega;

    // From here (0, 0) means screen pixel (10, 5), for pixels, rectangles and lines alike.
    gfx_set_origin(10, 5);
    gfx_set_color(99); // counts as 15
    gfx_set_pixel(0, 0);
    // Negative colours count as 0, so screen pixel (11, 5) must stay 0. Keeping just the low four
    // bits of -3 would paint it 13.
    gfx_set_color(-3);
    gfx_set_pixel(1, 0);
    gfx_set_color(9);
    gfx_rectangle(GFX_FILL, 0, 1, 1, 1);
    gfx_moveto(0, 2);
    gfx_lineto(1, 2);
    expect_screen([](int x, int y) {
        if (x == 10 && y == 5) return 15;
        // Two shapes make up this block: the rectangle fills row 6 and the line fills row 7, both
        // across columns 10 and 11.
        if (inside(x, y, 10, 6, 11, 7)) return 9;
        return 0;
    });
    EXPECT_EQ(0, std::memcmp(ega.gc, before.gc, sizeof ega.gc));
    EXPECT_EQ(0, std::memcmp(ega.seq, before.seq, sizeof ega.seq));
    EXPECT_EQ(ega.portWrites, before.portWrites);
}

TEST(Gfx, LinesIncludeBothEndsAndMoveThePosition) {
    test_machine_reset();
    gfx_set_color(12);
    gfx_moveto(28, 22);
    gfx_lineto(428, 22); // horizontal
    gfx_lineto(428, 30); // vertical, from the new position
    gfx_moveto(0, 100);
    gfx_lineto(4, 104); // diagonal
    gfx_moveto(630, 340);
    gfx_lineto(650, 340); // clipped
    // The position keeps the end point as it was asked for, 650, although the drawn part stops at
    // column 639.
    EXPECT_EQ(gfx.curX, 650);
    EXPECT_EQ(gfx.curY, 340);
    expect_screen([](int x, int y) {
        if (y == 22 && x >= 28 && x <= 428) return 12;
        if (x == 428 && y >= 22 && y <= 30) return 12;
        if (y >= 100 && y <= 104 && x == y - 100) return 12;
        if (y == 340 && x >= 630) return 12;
        return 0;
    });
}

TEST(Gfx, ModeSixteenClearsAndResetsModeRestoreKeepsThePlanes) {
    test_machine_reset();
    gfx_set_color(4);
    gfx_rectangle(GFX_FILL, 0, 0, 639, 349);
    gfx_set_mode(GFX_MODE_RESTORE);
    EXPECT_EQ(gfx.mode, GFX_MODE_RESTORE);
    EXPECT_EQ(ega_pixel(639, 349), 4) << "the host shows the last screen";

    // Moves the origin and the text position off their defaults, so the checks after the mode set
    // can tell a reset from values that never changed.
    gfx_set_origin(3, 3);
    gfx_set_text_pos(7, 7);
    gfx_set_mode(GFX_MODE_EGA_HIRES);
    EXPECT_EQ(gfx.mode, GFX_MODE_EGA_HIRES);
    EXPECT_EQ(ega_pixel(639, 349), 0);
    EXPECT_EQ(gfx.originX, 0);
    EXPECT_EQ(gfx.colour, 15);
    EXPECT_EQ(gfx.textColour, 15);
    EXPECT_EQ(gfx.textRow, 1);
    EXPECT_EQ(gfx.textColumn, 1);
}

TEST(Gfx, TextPaintsWholeCellsOverAnyBackground) {
    test_machine_reset();
    gfx_set_color(3);
    gfx_rectangle(GFX_FILL, 0, 0, 639, 349);
    gfx_set_text_color(14);
    gfx_set_text_pos(10, 70);
    gfx_out_text("A g");
    EXPECT_EQ(gfx.textRow, 10);
    // The position ends one column past the last character: three characters from column 70 give
    // 73.
    EXPECT_EQ(gfx.textColumn, 73);
    expect_cell(10, 70, 'A', 14);
    expect_cell(10, 71, ' ', 14); // a space blanks its cell to colour 0
    expect_cell(10, 72, 'g', 14);
    // Column 70 starts at x = 69 * 8 = 552, so this looks at x = 551, the last pixel of column 69.
    EXPECT_EQ(ega_pixel(69 * 8 - 1, 9 * 14), 3) << "the cell before is untouched";
    EXPECT_EQ(ega_pixel(72 * 8, 9 * 14), 3) << "the cell after is untouched";
    EXPECT_EQ(ega_pixel(69 * 8, 9 * 14 - 1), 3) << "the row above is untouched";
}

TEST(Gfx, TextPositionIsClampedToTheScreen) {
    const struct {
        // Each coordinate is limited by itself, rows to 1..25 and columns to 1..80: (-5, 90)
        // becomes (1, 80).
        int16_t row, column, wantRow, wantColumn;
    } cases[] = {{0, 0, 1, 1}, {-5, 90, 1, 80}, {26, 81, 25, 80}, {INT16_MAX, INT16_MIN, 25, 1}};
    for (auto& c : cases) {
        test_machine_reset();
        gfx_set_text_pos(c.row, c.column);
        EXPECT_EQ(gfx.textRow, c.wantRow);
        EXPECT_EQ(gfx.textColumn, c.wantColumn);
    }
}

TEST(Gfx, TextWrapsPastColumnEighty) {
    test_machine_reset();
    gfx_set_text_pos(3, 79);
    gfx_out_text("ABC");
    expect_cell(3, 79, 'A', 15);
    expect_cell(3, 80, 'B', 15);
    expect_cell(4, 1, 'C', 15);
    EXPECT_EQ(gfx.textRow, 4);
    EXPECT_EQ(gfx.textColumn, 2);
}

TEST(Gfx, TextPastRowTwentyFiveScrollsTheScreenUpOneRow) {
    test_machine_reset();
    gfx_set_color(5);
    // A text row is 14 pixels high, so row 2 covers y = 14 to 27 and lands on y = 0 to 13 after
    // one scroll.
    gfx_rectangle(GFX_FILL, 0, 14, 639, 27);   // text row 2
    gfx_rectangle(GFX_FILL, 0, 336, 100, 349); // part of text row 25
    gfx_set_text_pos(25, 80);
    // X fills the last cell. Y has no row 26 to go to, so the screen moves up, carrying X to row
    // 24, and Y is painted at the start of the cleared row.
    gfx_out_text("XY");
    EXPECT_EQ(gfx.textRow, 25);
    EXPECT_EQ(gfx.textColumn, 2);
    expect_cell(24, 80, 'X', 15);
    expect_cell(25, 1, 'Y', 15);
    expect_screen([](int x, int y) {
        const int row = y / 14 + 1, column = x / 8 + 1;
        // The two glyph cells are tested before the general rules, which would otherwise expect
        // plain 0 in them.
        if (row == 24 && column == 80) return glyph_pixel('X', 15, x % 8, y % 14);
        if (row == 25 && column == 1) return glyph_pixel('Y', 15, x % 8, y % 14);
        if (row == 1) return 5;              // row 2 moved up
        if (row == 24 && x <= 100) return 5; // row 25 moved up
        return 0;                            // the new bottom row is cleared
    });
}

TEST(Gfx, NewLineGoesToColumnOneAndScrollsOnlyFromTheLastRow) {
    test_machine_reset();
    gfx_set_text_pos(4, 30);
    gfx_new_line();
    EXPECT_EQ(gfx.textRow, 5);
    EXPECT_EQ(gfx.textColumn, 1);

    // The top left pixel of text row 2. One scroll of 14 pixels brings it to (0, 0), which shows
    // that the screen moved by exactly one row.
    ega_put_pixel(0, 14, 7);
    gfx_set_text_pos(25, 10);
    gfx_new_line();
    EXPECT_EQ(gfx.textRow, 25);
    EXPECT_EQ(ega_pixel(0, 0), 7);
}

} // namespace
