// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "ega/grid.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

// The plot area as the explorer paints it: colour 0 inside a colour 14 border.
void paint_plot_area() {
    // The filled box and the border share the corners (28, 22) and (428, 322), so the border has
    // to be drawn second or the fill would paint over it.
    gfx_set_color(0);
    gfx_rectangle(GFX_FILL, 28, 22, 428, 322);
    gfx_set_color(14);
    gfx_rectangle(GFX_BORDER, 28, 22, 428, 322);
}

// The grid's pixels, listed from the layout rather than from the drawing order.
PixelSet grid_pixels() {
    PixelSet s;
    // Both ends count, so this is 21 columns by 21 rows, 441 dots; the outermost ones lie on the
    // border itself.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j)
            s.insert({28 + 20 * i, 22 + 15 * j});
    // Ticks sit on dot columns 5, 10 and 15 (28 + 20 * 5 = 128) but share no pixel with a dot, so
    // the set gains 3 * 8 = 24 here and 3 * 10 = 30 below, 495 in all.
    for (int x : {128, 228, 328})
        for (int y : {23, 24, 25, 26, 317, 318, 319, 320})
            s.insert({x, y});
    for (int y : {97, 172, 247})
        for (int x : {29, 30, 31, 32, 33, 423, 424, 425, 426, 427})
            s.insert({x, y});
    return s;
}

// Tests each coordinate on its own, so the answer holds only for points within the plot area,
// which is where the grid's pixels lie.
bool on_border(int x, int y) {
    return x == 28 || x == 428 || y == 22 || y == 322;
}

class GridTest : public ::testing::Test {
  protected:
    // The screen and the registers are global, so each test starts from a reset machine rather
    // than from what the test before it drew.
    void SetUp() override { test_machine_reset(); }
};

TEST_F(GridTest, DotsAndTicksComplementThePlotArea) {
    paint_plot_area();
    const Screen before = take_screen();
    draw_grid(15);
    const Screen after = take_screen();
    const PixelSet changed = changed_pixels(before, after);
    EXPECT_EQ(changed.size(), 495u);
    EXPECT_EQ(changed, grid_pixels());
    // The grid is XORed on: a border dot becomes 14 ^ 15 = 1, and a dot or tick on the black
    // inside becomes 0 ^ 15 = 15.
    for (const auto& [x, y] : changed)
        ASSERT_EQ(after.at(x, y), on_border(x, y) ? 1 : 15) << x << "," << y;
}

TEST_F(GridTest, TicksStopShortOfTheirEnds) {
    paint_plot_area();
    const Screen before = take_screen();
    draw_grid(15);
    const Screen after = take_screen();
    struct Case {
        int x, y;
        bool changes;
    };
    // Pairs the end of a tick with the pixel just beyond it. The bottom tick covers 317 to 320, so
    // 321, next to the border, must stay as it was, while the top tick begins right at the border,
    // at 23.
    for (const Case c : {Case{128, 26, true}, Case{128, 27, false}, Case{128, 317, true},
                         Case{128, 316, false}, Case{128, 321, false}, Case{33, 97, true},
                         Case{34, 97, false}, Case{423, 247, true}, Case{422, 247, false}})
        EXPECT_EQ(after.at(c.x, c.y) != before.at(c.x, c.y), c.changes) << c.x << "," << c.y;
}

TEST_F(GridTest, SecondGridRestoresAnyPicture) {
    fill_pattern();
    const Screen before = take_screen();
    draw_grid(15);
    draw_grid(15);
    EXPECT_TRUE(changed_pixels(before, take_screen()).empty());
}

// The grid passes its colour on: with 6 the dots on black become 6.
TEST_F(GridTest, UsesTheColourItIsGiven) {
    paint_plot_area();
    draw_grid(6);
    EXPECT_EQ(ega_pixel(48, 37), 6);
    // The corner dot falls on the border, so it shows the XOR with a colour other than black: 14 ^
    // 6 = 8.
    EXPECT_EQ(ega_pixel(28, 22), 14 ^ 6);
}

// The cross-hair's pixels: both arms but the centre, kept to the screen.
PixelSet cross_pixels(int cx, int cy) {
    // The bounds are checked pixel by pixel. For (5, 345) the horizontal arm keeps x 0 to 4 and 6
    // to 13, 13 pixels, and the vertical one y 339 to 344 and 346 to 349, 10 pixels.
    PixelSet s;
    for (int x = cx - 8; x <= cx + 8; ++x)
        if (x != cx && x >= 0 && x < EGA_WIDTH) s.insert({x, cy});
    for (int y = cy - 6; y <= cy + 6; ++y)
        if (y != cy && y >= 0 && y < EGA_HEIGHT) s.insert({cx, y});
    return s;
}

TEST_F(GridTest, CrossHasAHoleAndIsCutAtTheEdges) {
    struct Case {
        int16_t x, y;
        size_t changed;
    };
    // Centre, and the two corners the keyboard zoom can reach: 9 + 7 and 8 + 6.
    for (const Case c : {Case{228, 172, 16 + 12}, Case{1, 1, 9 + 7}, Case{639, 349, 8 + 6},
                         Case{5, 345, 13 + 10}}) {
        test_machine_reset();
        const Screen before = take_screen();
        draw_cross(c.x, c.y);
        const Screen after = take_screen();
        const PixelSet changed = changed_pixels(before, after);
        EXPECT_EQ(changed.size(), c.changed) << c.x << "," << c.y;
        EXPECT_EQ(changed, cross_pixels(c.x, c.y)) << c.x << "," << c.y;
        for (const auto& [x, y] : changed)
            ASSERT_EQ(after.at(x, y), 15);
        draw_cross(c.x, c.y);
        EXPECT_TRUE(changed_pixels(before, take_screen()).empty()) << c.x << "," << c.y;
    }
}

// Centres far off the screen draw nothing and wrap no coordinate onto it.
TEST_F(GridTest, CrossFarOffScreenDrawsNothing) {
    const Screen before = take_screen();
    // The last two centres miss by one pixel: -9 + 8 and -7 + 6 both end at -1, while 648 - 8 =
    // 640 and 356 - 6 = 350 are the first positions past the right and bottom edges.
    for (const auto& [x, y] : {Pixel{32767, 100}, Pixel{-32768, 100}, Pixel{100, 32767},
                               Pixel{100, -32768}, Pixel{-9, -7}, Pixel{648, 356}})
        draw_cross(static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_TRUE(changed_pixels(before, take_screen()).empty());
}

} // namespace
