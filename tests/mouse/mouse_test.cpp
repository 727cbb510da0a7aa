// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "mouse/mouse.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

class MouseTest : public ::testing::Test {
  protected:
    void SetUp() override { test_machine_reset(); }
};

TEST_F(MouseTest, InitShowsTheCursorAtTopLeft) {
    mdrv_move(300, 200);
    EXPECT_EQ(mouse_init(0), 1);
    EXPECT_EQ(mousePresent, 1);
    EXPECT_EQ(cursorShown, 1);
    EXPECT_TRUE(mdrv_cursor_visible());
    EXPECT_EQ(mdrv.x, 0);
    EXPECT_EQ(mdrv.y, 0);
    // Called again (each ZOOM does), it resets and puts the cursor back.
    mdrv_move(100, 100);
    EXPECT_EQ(mouse_init(0), 1);
    EXPECT_TRUE(mdrv_cursor_visible());
    EXPECT_EQ(mdrv.x, 0);
}

// The driver's 16-bit words come back by value: FFFFh is -1, 639 stays 639.
TEST_F(MouseTest, CallPassesRegistersBothWays) {
    int16_t ax = MOUSE_FN_RESET, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    EXPECT_EQ(ax, -1);
    EXPECT_EQ(bx, MOUSE_BUTTONS);
    EXPECT_EQ(mouse_reset(), -1);

    mdrv_move(639, 349);
    ax = MOUSE_FN_GET_POS;
    mouse_call(ax, bx, cx, dx);
    EXPECT_EQ(cx, 639);
    EXPECT_EQ(dx, 349);
}

TEST_F(MouseTest, NoDriverLeavesTheModuleInert) {
    test_machine_reset(false);
    EXPECT_EQ(mouse_detect(0), 0);
    EXPECT_EQ(mouse_init(0), 0);
    EXPECT_EQ(mousePresent, 0);
    EXPECT_EQ(cursorShown, 0);
}

// A driver is there but nobody called mouse_init: every operation gives its
// fixed result and makes no driver call.
TEST_F(MouseTest, WithoutMouseFixedResultsAndNoDriverCalls) {
    mdrv_move(300, 200);
    mdrv_press(0);
    MouseDriver before = mdrv;

    int16_t x = -5, y = -5, column = -5, row = -5;
    mouse_get_pos(x, y);
    mouse_get_cell(column, row);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(mouse_hit(1, 0, 0, 639, 349), 0);
    EXPECT_EQ(mouse_hit(0, 1, 1, 80, 25), 0);
    EXPECT_EQ(mouse_presses(0), 0);
    mouse_show(0);
    mouse_hide(0);
    mouse_set_pos(10, 10);

    EXPECT_EQ(mdrv.presses[0], 1u);
    EXPECT_EQ(mdrv.hideCount, before.hideCount);
    EXPECT_EQ(mdrv.x, 300);
    EXPECT_EQ(mdrv.setPosCount, before.setPosCount);
    EXPECT_EQ(mdrv.generation, before.generation);
    EXPECT_EQ(cursorShown, 0);
}

TEST_F(MouseTest, HidesNestThroughTheFlagsAndTheDriverCount) {
    // Before the first show a hide does nothing, even with a driver present.
    mousePresent = 1;
    mouse_hide(1);
    EXPECT_EQ(mdrv.hideCount, -1);
    mouse_init(0);
    ASSERT_EQ(mdrv.hideCount, 0);

    // A temporary hide keeps cursorShown, so show(1) brings the cursor back.
    mouse_hide(1);
    EXPECT_FALSE(mdrv_cursor_visible());
    EXPECT_EQ(cursorShown, 1);
    mouse_show(1);
    EXPECT_TRUE(mdrv_cursor_visible());

    // A lasting hide clears it: a second hide and show(1) then do nothing.
    mouse_hide(0);
    EXPECT_EQ(cursorShown, 0);
    mouse_hide(1);
    EXPECT_EQ(mdrv.hideCount, -1);
    mouse_show(1);
    EXPECT_FALSE(mdrv_cursor_visible());
    mouse_show(0);
    EXPECT_TRUE(mdrv_cursor_visible());
    EXPECT_EQ(cursorShown, 1);

    // Showing a visible cursor changes nothing: one hide still hides it.
    mouse_show(0);
    mouse_hide(1);
    EXPECT_FALSE(mdrv_cursor_visible());
}

TEST_F(MouseTest, PositionAndCell) {
    mouse_init(0);
    struct Case {
        int x, y;
        int16_t column, row;
    } cases[] = {
        {0, 0, 1, 1}, {7, 13, 1, 1}, {8, 14, 2, 2}, {460, 231, 58, 17}, {639, 349, 80, 25}};
    for (const Case& c : cases) {
        mdrv_move(c.x, c.y);
        int16_t x, y, column, row;
        mouse_get_pos(x, y);
        mouse_get_cell(column, row);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    mouse_set_pos(123, 45);
    EXPECT_EQ(mdrv.x, 123);
    EXPECT_EQ(mdrv.y, 45);
}

TEST_F(MouseTest, HitBoundsAreInclusive) {
    mouse_init(0);
    struct Case {
        int x, y;
        int16_t hit;
    } cases[] = {
        {460, 231, 1}, {516, 259, 1}, {460, 259, 1}, {516, 231, 1}, {488, 245, 1},
        {459, 231, 0}, {516, 260, 0}, {517, 240, 0}, {480, 230, 0},
    };
    for (const Case& c : cases) {
        mdrv_move(c.x, c.y);
        EXPECT_EQ(mouse_hit(1, 460, 231, 516, 259), c.hit) << c.x << "," << c.y;
    }
    // In cells: (460,231) is column 58, row 17.
    mdrv_move(460, 231);
    EXPECT_EQ(mouse_hit(0, 58, 17, 58, 17), 1);
    EXPECT_EQ(mouse_hit(0, 59, 17, 60, 17), 0);
}

// Judged by where the pointer is now, not where the press happened.
TEST_F(MouseTest, PressThenMoveOffIsNoHit) {
    mouse_init(0);
    mdrv_move(480, 240);
    mdrv_press(0);
    mdrv_move(300, 100);
    EXPECT_EQ(mouse_presses(0), 1);
    EXPECT_EQ(mouse_hit(1, 460, 231, 516, 259), 0);
}

TEST_F(MouseTest, PressCountsClearedByEachQuery) {
    mouse_init(0);
    mdrv_press(0);
    mdrv_press(0);
    mdrv_press(1);
    EXPECT_EQ(mouse_presses(0), 2);
    EXPECT_EQ(mouse_presses(0), 0);
    EXPECT_EQ(mouse_presses(1), 1);
    EXPECT_EQ(mouse_presses(1), 0);
}

TEST_F(MouseTest, RequiredMouseMissingPrintsAndExits) {
    test_machine_reset(false);
    const Screen blank = take_screen();
    try {
        mouse_init(1);
        FAIL() << "mouse_init(1) returned without a driver";
    } catch (const HostStop& stop) {
        EXPECT_EQ(stop.status, 1);
    }
    EXPECT_EQ(mousePresent, 0);
    // The message starts with a new line: its text stands on row 2.
    const PixelSet lit = changed_pixels(blank, take_screen());
    EXPECT_FALSE(lit.empty());
    for (const auto& [x, y] : lit)
        EXPECT_TRUE(y >= 14 && y < 28) << x << ", " << y;
}
