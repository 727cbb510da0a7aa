// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "panel/screen.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "tests/support/cells.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

// Checks the picture that draw_screen paints, and the caption changes made by caption_busy and
// caption_idle, by reading the screen back. SetUp resets the machine, and the test body then draws
// with the colours it needs. Lines and fills are probed as single pixels and labels as character
// cells, while whole screens are compared where a later step must bring back an earlier picture.
// Pixels count from 0, but text rows and columns count from 1, in cells 8 pixels wide and 14 high.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { test_machine_reset(); }
};

TEST_F(ScreenTest, BackgroundLeavesTopRowAndLeftColumn) {
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    for (int x = 0; x < EGA_WIDTH; ++x)
        ASSERT_EQ(ega_pixel(x, 0), 0) << "x " << x;
    for (int y = 0; y < EGA_HEIGHT; ++y)
        ASSERT_EQ(ega_pixel(0, y), 0) << "y " << y;
    // The background starts at (1,1) and reaches the last pixel (639,349). The point (450,20) lies
    // in the strip between the outer frame, which ends at x 432, and the panel, which starts at x
    // 460.
    EXPECT_EQ(ega_pixel(1, 1), 1);
    EXPECT_EQ(ega_pixel(639, 349), 1);
    EXPECT_EQ(ega_pixel(450, 20), 1);
}

// Distinct colours for the four parameters show which step paints what.
TEST_F(ScreenTest, EachColourParameterPaintsItsPart) {
    // The four values also differ from the 14 and 1 expected for the outer frame and the
    // background, so those two prove to be fixed and not taken from a parameter.
    const uint8_t plot = 5, panel = 6, frame = 7, rule = 8;
    draw_screen(plot, panel, frame, rule);
    struct Probe {
        int x, y;
        uint8_t colour;
        const char* what;
    } probes[] = {
        {24, 19, 14, "outer frame corner"},
        {432, 325, 14, "outer frame corner"},
        {200, 19, 14, "outer frame top"},
        {26, 20, 1, "gap between the frames"},
        {430, 324, 1, "gap between the frames"},
        {28, 22, frame, "inner frame corner"},
        {428, 322, frame, "inner frame corner"},
        {28, 200, frame, "inner frame side"},
        {29, 23, plot, "plot area"},
        {427, 321, plot, "plot area"},
        {460, 35, frame, "panel corner"},
        {628, 315, frame, "panel corner"},
        {460, 140, frame, "panel border over a separator's end"},
        {628, 224, frame, "panel border over the last separator's end"},
        {470, 50, panel, "panel inside"},
        {600, 140, rule, "separator y 140"},
        {600, 154, rule, "separator y 154"},
        {600, 168, rule, "separator y 168"},
        {600, 182, rule, "separator y 182"},
        {600, 196, rule, "separator y 196"},
        {600, 210, rule, "separator y 210"},
        {500, 224, rule, "separator y 224"},
        {600, 147, panel, "between separators"},
        {500, 231, rule, "button grid top"},
        {500, 259, rule, "button grid row line"},
        {500, 287, rule, "button grid row line"},
        {516, 250, rule, "button grid column x 516"},
        {572, 300, rule, "button grid column x 572"},
        {500, 228, panel, "between the separators and the buttons"},
    };
    // Where lines meet, the expected colour fixes the drawing order: (500,224) shows the
    // separator, but (628,224) on the same line shows the panel border, which must therefore end
    // up on top.
    for (const Probe& p : probes)
        EXPECT_EQ(ega_pixel(p.x, p.y), p.colour) << p.what << " (" << p.x << "," << p.y << ")";
}

TEST_F(ScreenTest, EmptyButtonCellsHoldOnlyPanelColour) {
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    struct Cell {
        int x1, y1, x2, y2;
    } cells[] = {{516, 231, 572, 259}, {460, 259, 516, 287}};
    // Both loops stay one pixel inside the cell because its edges are grid or border lines. A
    // caption placed one column off would show here: text column 66 starts at x 520, inside the
    // first cell's x range.
    for (const Cell& c : cells)
        for (int y = c.y1 + 1; y < c.y2; ++y)
            for (int x = c.x1 + 1; x < c.x2; ++x)
                ASSERT_EQ(ega_pixel(x, y), PANEL_COLOUR) << "(" << x << "," << y << ")";
}

// The finished picture of the text: later items replace earlier cells, so each
// hot-key letter stands in colour 14 inside its label or caption.
TEST_F(ScreenTest, TextCellsShowLabelsCaptionsAndHotKeys) {
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    // Labels are split wherever the colour changes, since one comparison takes one colour. "NUM.
    // OF " fills columns 59 to 66, so the X stands in 67 and the colon in 68.
    struct Text {
        int row, column;
        const char* text;
        uint8_t colour;
    } texts[] = {
        {5, 61, "MANDELBROT SET", 14},
        {10, 59, "NUM. OF ", 11},
        {10, 67, "X", 14},
        {10, 68, ":", 11},
        {11, 59, "NUM. OF ", 11},
        {11, 67, "Y", 14},
        {11, 68, ":", 11},
        {12, 59, "I", 14},
        {12, 60, "TERATION:", 11},
        {13, 59, "XMIN:", 11},
        {14, 59, "XMAX:", 11},
        {15, 59, "YMIN:", 11},
        {16, 59, "YMAX:", 11},
        {18, 59, "S", 14},
        {18, 60, "TART", 12},
        {18, 73, "C", 14},
        {18, 74, "LR", 12},
        {20, 66, " ", 12},
        {20, 67, "G", 14},
        {20, 68, "RID", 12},
        {20, 73, " ", 12},
        {20, 74, "R", 14},
        {20, 75, "ESET", 12},
        {22, 59, " S", 12},
        {22, 61, "T", 14},
        {22, 62, "OP", 12},
        {22, 66, " ", 12},
        {22, 67, "Z", 14},
        {22, 68, "OOM", 12},
        {22, 73, " ", 12},
        {22, 74, "E", 14},
        {22, 75, "XIT", 12},
    };
    for (const Text& t : texts)
        EXPECT_EQ(text_mismatch(t.row, t.column, t.text, t.colour), 0)
            << "\"" << t.text << "\" at (" << t.row << "," << t.column << ")";
    // Glyphs are really there: the hot-key cell is not just black.
    int lit = 0;
    // The cell at row 18, column 59 holds the S of START: y 238 to 251, x 464 to 471.
    for (int y = 17 * 14; y < 18 * 14; ++y)
        for (int x = 58 * 8; x < 59 * 8; ++x)
            lit += ega_pixel(x, y) == 14;
    EXPECT_GT(lit, 0);
}

TEST_F(ScreenTest, SecondDrawGivesTheSamePicture) {
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    const Screen first = take_screen();
    // What a run paints between two draws: a picture, an echo, a value.
    for (int y = 22; y <= 322; y += 3)
        ega_put_pixel(200, y, 9);
    gfx_set_text_color(15);
    gfx_set_text_pos(13, 65);
    // These 16 characters fill columns 65 to 80, so they overwrite the panel border at x 628 and
    // the background to its right, which the second draw has to repaint as well.
    gfx_out_text(" 1000.0000000000");
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    EXPECT_EQ(changed_pixels(first, take_screen()), PixelSet{});
}

TEST_F(ScreenTest, CaptionIdleRestoresWhatBusyChanged) {
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    // Taken once for both buttons, so the Zoom case also relies on Start having been restored
    // exactly.
    const Screen drawn = take_screen();
    struct Case {
        Button button;
        int row, column;
        const char* caption;
    } cases[] = {{Button::Start, 18, 59, "START"}, {Button::Zoom, 22, 67, "ZOOM"}};
    for (const Case& c : cases) {
        caption_busy(c.button);
        // Without this check, a pair of calls that did nothing would pass the comparison after
        // caption_idle.
        EXPECT_GT(count_changed(drawn, take_screen()), 0) << c.caption;
        // While busy, the whole caption has the hot-key colour 14. ZOOM is compared from column 67
        // because the caption's leading blank stands in 66.
        EXPECT_EQ(text_mismatch(c.row, c.column, c.caption, 14), 0) << c.caption;
        caption_idle(c.button);
        EXPECT_EQ(changed_pixels(drawn, take_screen()), PixelSet{}) << c.caption;
    }
}
