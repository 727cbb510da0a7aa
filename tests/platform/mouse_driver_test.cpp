// SPDX-License-Identifier: MIT
// The interrupt 33h driver: presence, hide nesting, press counts, positions.
#include <gtest/gtest.h>

#include "platform/mouse_driver.h"
#include "tests/support/test_host.h"

namespace {

// Runs one driver function on a local set of registers and returns them as the driver left them,
// so a test can compare results with what it passed in. Registers not given are 0.
MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    MouseRegs regs{ax, bx, cx, dx};
    int33(regs);
    return regs;
}

TEST(MouseDriver, WithoutADriverResetGivesZeroAndNothingElseAnswers) {
    test_machine_reset(false);
    const MouseRegs reset = call(MOUSE_FN_RESET, 0x1111, 0x2222, 0x3333);
    EXPECT_EQ(reset.ax, 0);
    EXPECT_EQ(reset.bx, 0x1111);
    // The function numbers from MOUSE_FN_SHOW to MOUSE_FN_PRESSES are walked as one range. The
    // distinct filler values reveal a register that was changed or swapped.
    for (uint16_t fn = MOUSE_FN_SHOW; fn <= MOUSE_FN_PRESSES; ++fn) {
        const MouseRegs r = call(fn, 0x1111, 0x2222, 0x3333);
        EXPECT_EQ(r.ax, fn);
        EXPECT_EQ(r.bx, 0x1111);
        EXPECT_EQ(r.cx, 0x2222);
        EXPECT_EQ(r.dx, 0x3333);
    }
    mdrv_press(0);
    EXPECT_EQ(mdrv.presses[0], 0) << "nothing counts presses";
    EXPECT_FALSE(mdrv_cursor_visible());
}

TEST(MouseDriver, ResetReportsTwoButtonsAndCentresAHiddenCursor) {
    test_machine_reset();
    // Position, press count and visibility are all disturbed first, so that the reset has
    // something to undo.
    mdrv_move(5, 5);
    mdrv_press(0);
    call(MOUSE_FN_SHOW);
    const MouseRegs r = call(MOUSE_FN_RESET);
    EXPECT_EQ(r.ax, MOUSE_DRIVER_READY);
    EXPECT_EQ(r.bx, 2);
    EXPECT_FALSE(mdrv_cursor_visible());
    // One hide is outstanding after a reset, so a single show makes the cursor visible.
    EXPECT_EQ(mdrv.hideCount, -1);
    const MouseRegs pos = call(MOUSE_FN_GET_POS);
    EXPECT_EQ(pos.cx, 320);
    EXPECT_EQ(pos.dx, 175);
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 0).bx, 0);
}

TEST(MouseDriver, HidesNestAndShowStopsAtVisible) {
    test_machine_reset();
    const struct {
        uint16_t fn;
        bool visible;
    } steps[] = {
        {MOUSE_FN_SHOW, true},  {MOUSE_FN_SHOW, true}, // a second show changes nothing
        {MOUSE_FN_HIDE, false}, {MOUSE_FN_HIDE, false}, {MOUSE_FN_SHOW, false},
        {MOUSE_FN_SHOW, true},  {MOUSE_FN_HIDE, false}, {MOUSE_FN_SHOW, true},
    };
    for (auto& s : steps) {
        // Shows do not pile up: after two of them one hide is enough to hide the cursor. Two
        // hides, however, need two shows.
        call(s.fn);
        EXPECT_EQ(mdrv_cursor_visible(), s.visible) << "after function " << s.fn;
    }
}

TEST(MouseDriver, EachQueryReportsThePressesSinceTheLastAndClearsThem) {
    test_machine_reset();
    mdrv_move(100, 50);
    mdrv_press(0);
    mdrv_move(200, 60);
    mdrv_press(0);
    mdrv_press(1);
    // Moves away after the last press, so the query must report the stored press position (200,
    // 60) and not the current one.
    mdrv_move(300, 70);

    const uint64_t polls = testHost.polls;
    const MouseRegs first = call(MOUSE_FN_PRESSES, 0);
    EXPECT_EQ(testHost.polls, polls + 1) << "the query polls the host";
    EXPECT_EQ(first.bx, 2);
    EXPECT_EQ(first.cx, 200) << "position of the last press";
    EXPECT_EQ(first.dx, 60);
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 0).bx, 0);
    // The queries for button 0 must not have cleared this count.
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 1).bx, 1) << "buttons count apart";
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 2).bx, 0);
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 0xFFFF).bx, 0);
}

TEST(MouseDriver, APressDuringTheQueryPollIsReportedByThatQuery) {
    test_machine_reset();
    // The step runs inside the query's own poll, so the press is reported only if the driver polls
    // before it reads the count.
    test_at_poll(1, [] { mdrv_press(0); });
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 0).bx, 1);
}

TEST(MouseDriver, PressCountSaturates) {
    test_machine_reset();
    // Goes beyond the 65535 that fits in BX; a 16-bit count that wrapped would show 4464.
    for (int i = 0; i < 70000; ++i)
        mdrv_press(0);
    // Buttons outside 0 and 1 must be ignored.
    mdrv_press(-1);
    mdrv_press(2);
    EXPECT_EQ(call(MOUSE_FN_PRESSES, 0).bx, 65535);
}

TEST(MouseDriver, PositionsAreClampedToTheScreen) {
    const struct {
        int x, y, wantX, wantY;
    } cases[] = {
        {0, 0, 0, 0},      {639, 349, 639, 349},    {-5, 400, 0, 349},
        {700, -1, 639, 0}, {-32768, 32767, 0, 349}, {100000, -100000, 639, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        test_machine_reset();
        mdrv_move(c.x, c.y);
        EXPECT_EQ(mdrv.x, c.wantX);
        EXPECT_EQ(mdrv.y, c.wantY);
        // Such values do not survive the cast below: 100000 would arrive as -31072 and be clamped
        // to the wrong edge.
        if (c.x < INT16_MIN || c.x > INT16_MAX) continue;
        // Function 4 takes CX and DX as signed 16-bit values.
        const uint32_t setPos = mdrv.setPosCount;
        call(MOUSE_FN_SET_POS, 0, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
        const MouseRegs r = call(MOUSE_FN_GET_POS);
        EXPECT_EQ(r.cx, c.wantX);
        EXPECT_EQ(r.dx, c.wantY);
        EXPECT_EQ(r.bx, 0);
        // The call is counted even when the position was clamped or did not change.
        EXPECT_EQ(mdrv.setPosCount, setPos + 1);
    }
}

} // namespace
