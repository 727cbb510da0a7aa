// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "mouse/mouse.h"
#include "mouse/rubber_band.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

struct Corners {
    int16_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    bool operator==(const Corners&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Corners& c) {
    return os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

Corners band(int16_t colour = 15) {
    Corners c;
    rubber_band(c.x1, c.y1, c.x2, c.y2, colour);
    return c;
}

// The rubber band's waits are sys_idle calls, each the host's turn to act:
// the first-press wait polls once per wait, and each pass pauses at one.
class RubberBandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        ASSERT_EQ(mouse_init(0), 1);
        fill_pattern();
        before = take_screen();
    }
    // Changed pixels but the three text cells the pause blanks (row 25,
    // columns 71 to 73).
    PixelSet changed_now() const {
        PixelSet out;
        for (const auto& [x, y] : changed_pixels(before, take_screen()))
            if (!(y >= 336 && x >= 560 && x < 584)) out.insert({x, y});
        return out;
    }
    Screen before;
};

TEST_F(RubberBandTest, OutlineFollowsThePointerAndLeavesNothingBehind) {
    PixelSet atSecondPass, atThirdPass;
    Screen screenAtThirdPass;
    bool cursorSeen = true;
    test_at_waits({
        [] {}, // the first-press wait asks more than once
        [] {
            mdrv_move(100, 50);
            mdrv_press(0);
        },
        // Pass 1 pauses: it has read (100, 50) and will draw a single point.
        [] { mdrv_move(200, 80); },
        // Pass 2 pauses: pass 1's outline, a point, changes nothing.
        [&] {
            atSecondPass = changed_now();
            cursorSeen = cursorSeen && mdrv_cursor_visible();
        },
        // Pass 3 pauses: pass 2 drew (100, 50)-(200, 80).
        [&] {
            atThirdPass = changed_now();
            screenAtThirdPass = take_screen();
            cursorSeen = cursorSeen && mdrv_cursor_visible();
            mdrv_press(0);
        },
        [] {}, // pass 4 sees the press and pauses once more
    });
    const Corners c = band();
    EXPECT_EQ(c, (Corners{100, 50, 200, 80}));
    EXPECT_TRUE(atSecondPass.empty());
    EXPECT_EQ(atThirdPass, odd_outline(100, 50, 200, 80));
    for (const auto& [x, y] : atThirdPass)
        ASSERT_EQ(screenAtThirdPass.at(x, y) ^ before.at(x, y), 15);
    EXPECT_TRUE(cursorSeen);
    EXPECT_EQ(testHost.idleWaits, 6u);

    // The pause blanks row 25, columns 71 to 73, which the pattern had filled.
    const Screen after = take_screen();
    for (int y = 336; y < 350; ++y)
        for (int x = 560; x < 584; ++x)
            ASSERT_EQ(after.at(x, y), 0) << x << "," << y;
    EXPECT_TRUE(changed_now().empty());
    EXPECT_TRUE(mdrv_cursor_visible());
    EXPECT_EQ(cursorShown, 1);
}

TEST_F(RubberBandTest, PressCountedBeforeTheCallEndsTheFirstWaitAtOnce) {
    mdrv_move(50, 60);
    mdrv_press(0);
    test_at_waits({
        [] {
            mdrv_move(70, 90);
            mdrv_press(0);
        },
        [] {},
    });
    EXPECT_EQ(band(), (Corners{50, 60, 70, 90}));
    EXPECT_EQ(testHost.idleWaits, 2u);
}

// The first poll takes both presses; the second corner needs a later one.
TEST_F(RubberBandTest, TwoPressesInOnePollSetOnlyTheFirstCorner) {
    test_at_waits({
        [] {
            mdrv_move(10, 10);
            mdrv_press(0);
            mdrv_press(0);
        },
        [] { mdrv_move(30, 40); },
        [] { mdrv_press(0); },
        [] { mdrv_move(300, 300); },
    });
    EXPECT_EQ(band(), (Corners{10, 10, 30, 40}));
}

TEST_F(RubberBandTest, PressSoonAfterTheFirstEndsInTheFirstPass) {
    test_at_waits({
        [] {
            mdrv_move(10, 10);
            mdrv_press(0);
            // The poll after the one that sees this press: the first pass's query.
            test_at_poll(2, [] {
                mdrv_move(20, 25);
                mdrv_press(0);
            });
        },
        [] {},
        [] {},
    });
    EXPECT_EQ(band(), (Corners{10, 10, 20, 25}));
    // Two queries in the first-press wait, one in the only pass.
    EXPECT_EQ(testHost.polls, 3u);
    EXPECT_TRUE(changed_now().empty());
}

// An outline shows only while the pointer is not left of or above the first
// corner (a column or a row counts); the corners come back as pressed.
TEST_F(RubberBandTest, OutlineShowsOnlyRightOfAndBelowTheFirstCorner) {
    struct Case {
        int16_t x2, y2;
        bool shows;
    };
    for (const Case c : {Case{100, 50, false}, Case{300, 50, false}, Case{100, 150, false},
                         Case{200, 150, true}, Case{260, 80, true}}) {
        SetUp();
        PixelSet whileShown{{-1, -1}};
        test_at_waits({
            [] {
                mdrv_move(200, 80);
                mdrv_press(0);
            },
            [c] { mdrv_move(c.x2, c.y2); },
            [] {},
            [&] {
                whileShown = changed_now();
                mdrv_press(0);
            },
            [] {},
        });
        EXPECT_EQ(band(), (Corners{200, 80, c.x2, c.y2}));
        EXPECT_EQ(whileShown, c.shows ? odd_outline(200, 80, c.x2, c.y2) : PixelSet{})
            << c.x2 << "," << c.y2;
        EXPECT_TRUE(changed_now().empty());
        EXPECT_TRUE(mdrv_cursor_visible());
    }
}

// The outline comes and goes across the corners' order without leaving a trace.
TEST_F(RubberBandTest, PointerCrossingTheFirstCornerLeavesNothing) {
    test_at_waits({
        [] {
            mdrv_move(200, 100);
            mdrv_press(0);
        },
        [] { mdrv_move(250, 150); },
        [] { mdrv_move(150, 150); },
        [] { mdrv_move(260, 120); },
        [] { mdrv_move(260, 90); },
        [] {
            mdrv_move(210, 110);
            mdrv_press(0);
        },
        [] {},
    });
    EXPECT_EQ(band(), (Corners{200, 100, 210, 110}));
    EXPECT_TRUE(changed_now().empty());
    EXPECT_TRUE(mdrv_cursor_visible());
}

} // namespace
