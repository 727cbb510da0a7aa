// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/explorer.h"
#include "core/zoom.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

// The fields are xMin, xMax, yMin, yMax. The window is 3.4 wide and 3.4 high, so on the 400 by 300
// plot a column is 0.0085 and a row 3.4 / 300.
constexpr ViewWindow DEFAULT_WINDOW = {-2.2, 1.2, -1.7, 1.7};

// Current and pending start out equal, so a test can tell which of the two a command has changed.
ExplorerState default_state() {
    ExplorerState s{};
    s.current = DEFAULT_WINDOW;
    s.pending = DEFAULT_WINDOW;
    s.params = {400, 300, 60};
    s.escapeBound = 1.0e15f;
    return s;
}

// The order is the one con_push_key takes: scan code, then character. Keys that produce no
// character, such as the arrows and F1, carry 0 in ch.
struct Key {
    uint8_t scan, ch;
};
constexpr Key LEFT{75, 0}, RIGHT{77, 0}, UP{72, 0}, DOWN{80, 0}, ENTER{0x1C, 13};
constexpr Key ESCAPE{0x01, 27}, F1{59, 0}, LETTER_A{0x1E, 'a'};

std::vector<Key> keys(int count, Key key) {
    return std::vector<Key>(count, key);
}
// The left list is taken by value and extended, so chained sums keep the typing order and leave
// named lists unchanged.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The console queue holds 256 keys: hand them over in batches, one batch at
// each blocked read.
void feed(const std::vector<Key>& all) {
    constexpr size_t BATCH = 200;
    // The 527 keys of WORKED_EXAMPLE go out as 200, 200 and 127; the min stops the last batch at
    // the end of the list.
    for (size_t i = 0; i < all.size(); i += BATCH) {
        std::vector<Key> batch(all.begin() + i, all.begin() + std::min(all.size(), i + BATCH));
        // The batch is captured by copy because the step runs later, inside the command under
        // test, when this loop's variables are gone.
        test_at_waits({[batch] {
            for (const Key& k : batch)
                con_push_key(k.scan, k.ch);
        }});
    }
}

// The ZOOM caption's cells (row 22, columns 67 to 70) change by design.
PixelSet changed_outside_caption(const Screen& before) {
    // Text cells are 8 by 14 pixels: row 22 covers y 294 to 307, and x 528 is the left edge of
    // column 67.
    PixelSet out;
    for (const auto& [x, y] : changed_pixels(before, take_screen()))
        if (!(y >= 294 && y < 308 && x >= 528 && x < 568)) out.insert({x, y});
    return out;
}

// Screen y grows downwards and the imaginary part upwards, so the first corner gives yMax and the
// second yMin. Nothing is sorted: a second corner to the left of the first yields xMin > xMax. The
// mapping is pixel_to_plane's own, so this checks which corners were taken, while the PixelToPlane
// tests check the mapping. It reads s.current, which must still be the window the selection was
// made in.
ViewWindow window_of_corners(const ExplorerState& s, int16_t x1, int16_t y1, int16_t x2,
                             int16_t y2) {
    double re1, im1, re2, im2;
    pixel_to_plane(s, x1, y1, re1, im1);
    pixel_to_plane(s, x2, y2, re2, im2);
    return {re1, re2, im2, im1};
}

// EXPECT_DOUBLE_EQ allows four units in the last place, since the stepwise rounding of
// pixel_to_plane need not give the double nearest to a decimal such as 0.85.
void expect_window(const ViewWindow& w, const ViewWindow& e) {
    EXPECT_DOUBLE_EQ(w.xMin, e.xMin);
    EXPECT_DOUBLE_EQ(w.xMax, e.xMax);
    EXPECT_DOUBLE_EQ(w.yMin, e.yMin);
    EXPECT_DOUBLE_EQ(w.yMax, e.yMax);
}

// The comparison is exact because a selection must not write to the current window at all.
void expect_default_current(const ExplorerState& s) {
    EXPECT_EQ(s.current.xMin, DEFAULT_WINDOW.xMin);
    EXPECT_EQ(s.current.xMax, DEFAULT_WINDOW.xMax);
    EXPECT_EQ(s.current.yMin, DEFAULT_WINDOW.yMin);
    EXPECT_EQ(s.current.yMax, DEFAULT_WINDOW.yMax);
}

TEST(PixelToPlane, MapsThePlotAreaOntoTheCurrentWindow) {
    const ExplorerState s = default_state();
    struct Case {
        int16_t px, py;
        double re, im;
    };
    // The plot starts at pixel (28, 22) and measures 400 by 300, so px 128 gives -2.2 + 100 * 3.4
    // / 400 = -1.35 and py 97 gives 1.7 - 75 * 3.4 / 300 = 0.85. Pixels outside the plot, such as
    // (1, 1), are extrapolated by the same formula and not clamped.
    for (const Case c :
         {Case{228, 172, -0.5, 0.0}, Case{1, 1, -2.4295, 1.938}, Case{28, 22, -2.2, 1.7},
          Case{428, 322, 1.2, -1.7}, Case{128, 97, -1.35, 0.85}, Case{328, 247, 0.35, -0.85},
          Case{30, 22, -2.2 + 2 * 3.4 / 400, 1.7}}) {
        // 99 lies far outside every expected value, so an output left unwritten fails the check.
        double re = 99, im = 99;
        pixel_to_plane(s, c.px, c.py, re, im);
        EXPECT_NEAR(re, c.re, 1e-14) << c.px << "," << c.py;
        EXPECT_NEAR(im, c.im, 1e-14) << c.px << "," << c.py;
    }
}

// Each step is evaluated in extended precision and rounded once when stored;
// evaluated in plain doubles these come out one or two units off in the last
// place (xMin of the worked example, for one, ends in ...9cp+0).
TEST(PixelToPlane, RoundsEachExtendedStepOnceToDouble) {
    const ExplorerState s = default_state();
    struct Case {
        int16_t px, py;
        double re, im;
    };
    // Hexadecimal literals fix every bit. The rows 97 and 247 lie symmetrically about the centre,
    // yet their values end in 4 and 1: they record the rounding of the steps, and neither is the
    // double nearest to 0.85.
    for (const Case c : {Case{128, 97, -0x1.599999999999ap+0, 0x1.b333333333334p-1},
                         Case{328, 247, 0x1.6666666666667p-2, -0x1.b333333333331p-1},
                         Case{0, 25, -0x1.3810624dd2f1bp+1, 0x1.aa7ef9db22d0fp+0}}) {
        double re = 0, im = 0;
        pixel_to_plane(s, c.px, c.py, re, im);
        EXPECT_EQ(re, c.re) << c.px << "," << c.py;
        EXPECT_EQ(im, c.im) << c.px << "," << c.py;
    }
}

// Only the current window counts: not the pending one, not numX or numY.
TEST(PixelToPlane, ReadsOnlyTheCurrentWindow) {
    ExplorerState s = default_state();
    // One column is 4 / 400 and one row 3 / 300, so 100 pixels right and down of the plot's corner
    // is 1 and -1. Dividing by numX = 300 would give 1.33 instead, and the pending window would
    // give 9.
    s.current = {0.0, 4.0, -3.0, 0.0};
    s.pending = {9, 9, 9, 9};
    s.params = {300, 100, 10};
    double re = 0, im = 0;
    pixel_to_plane(s, 128, 122, re, im);
    EXPECT_DOUBLE_EQ(re, 1.0);
    EXPECT_DOUBLE_EQ(im, -1.0);
}

// Fixture for selections made by keyboard. The snapshot is taken after the pattern is drawn, so
// later differences come from the command alone, and XOR drawing is checked against existing
// pixels.
class ZoomKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset(false);
        fill_pattern();
        before = take_screen();
    }
    // The keys are queued first because zoom_command returns only when the selection is finished.
    // If it wants more input than was typed, the host stops it with HostStop, which becomes a test
    // failure here. FAIL only leaves this helper, so the calling test still runs its remaining
    // checks.
    void zoom(const std::vector<Key>& typed) {
        feed(typed);
        try {
            zoom_command(state);
        } catch (const HostStop& stop) {
            FAIL() << "the selection waited for more keys (status " << stop.status << ")";
        }
    }
    ExplorerState state = default_state();
    Screen before;
};

// Each arrow key moves the cross one pixel from its start at (228, 172): 100 left and 75 up is
// (128, 97), then 200 right and 150 down is (328, 247).
const std::vector<Key> WORKED_EXAMPLE = keys(100, LEFT) + keys(75, UP) + keys(1, ENTER) +
                                        keys(200, RIGHT) + keys(150, DOWN) + keys(1, ENTER);

TEST_F(ZoomKeys, WorkedExampleSetsThePendingWindowAndLeavesTheOutline) {
    zoom(WORKED_EXAMPLE);
    expect_window(state.pending, {-1.35, 0.35, -0.85, 0.85});
    expect_default_current(state);
    EXPECT_EQ(state.crossX, 328);
    EXPECT_EQ(state.crossY, 247);
    EXPECT_EQ(state.lastKey, 13);

    // The cross is gone; the outline in colour 13 stays.
    const PixelSet changed = changed_outside_caption(before);
    // Comparing the whole set also shows that no pixel of the cross was left behind.
    EXPECT_EQ(changed, odd_outline(128, 97, 328, 247));
    const Screen after = take_screen();
    for (const auto& [x, y] : changed)
        ASSERT_EQ(after.at(x, y), before.at(x, y) ^ 13) << x << "," << y;
}

TEST_F(ZoomKeys, OutlineFollowsTheCrossOnlyRightOfAndBelowTheFirstCorner) {
    PixelSet whileBelowRight;
    Screen screenBelowRight;
    // There is no second ENTER here, so the command blocks again with outline and cross both on
    // the screen. The step added next runs at that second wait and must therefore be registered
    // after this feed.
    feed(keys(1, ENTER) + keys(20, RIGHT) + keys(20, DOWN));
    test_at_waits({[&] {
        whileBelowRight = changed_outside_caption(before);
        screenBelowRight = take_screen();
        // 40 steps left take the cross from x 248 to 208, past the first corner at 228, where the
        // outline has to vanish before ENTER ends the selection.
        for (const Key& k : keys(40, LEFT) + keys(1, ENTER))
            con_push_key(k.scan, k.ch);
    }});
    zoom_command(state);

    // Outline (228, 172)-(248, 192) in 13 and the cross at (248, 192) in 15:
    // where they cross, a pixel takes old ^ 13 ^ 15.
    std::map<Pixel, int> expectedXor;
    // A new map entry starts at 0, so XORing the colours in one after the other gives the combined
    // change, 13 ^ 15 = 2 where outline and cross overlap.
    for (const Pixel& p : odd_outline(228, 172, 248, 192))
        expectedXor[p] ^= 13;
    // The arms reach 8 pixels sideways and 6 up and down. The centre (248, 192) is left out of
    // both, so the cross adds nothing to the outline's corner there.
    for (int x = 240; x <= 256; ++x)
        if (x != 248) expectedXor[{x, 192}] ^= 15;
    for (int y = 186; y <= 198; ++y)
        if (y != 192) expectedXor[{248, y}] ^= 15;
    std::map<Pixel, int> shownXor;
    for (const Pixel& p : whileBelowRight)
        shownXor[p] = screenBelowRight.at(p.first, p.second) ^ before.at(p.first, p.second);
    // Equal maps rule out missing pixels, extra pixels and wrong colours at once.
    EXPECT_EQ(shownXor, expectedXor);

    EXPECT_TRUE(changed_outside_caption(before).empty());
    EXPECT_GT(state.pending.xMin, state.pending.xMax);
}

// Sequences that end with no outline on the screen: the corners and the
// cross-hair's end position they must give.
struct NoOutlineCase {
    // The name becomes part of the test's name, so it must be unique and made only of letters,
    // digits and underscores.
    const char* name;
    std::vector<Key> typed;
    // First corner, then second; the second is also where the cross must end.
    int16_t x1, y1, x2, y2;
};

class ZoomKeysNoOutline : public ZoomKeys, public ::testing::WithParamInterface<NoOutlineCase> {};

TEST_P(ZoomKeysNoOutline, StoresTheCornersAsTheyCome) {
    const NoOutlineCase& c = GetParam();
    zoom(c.typed);
    EXPECT_EQ(state.crossX, c.x2);
    EXPECT_EQ(state.crossY, c.y2);
    expect_window(state.pending, window_of_corners(state, c.x1, c.y1, c.x2, c.y2));
    expect_default_current(state);
    EXPECT_TRUE(changed_outside_caption(before).empty());
}

// The cross stays within x 1 to 639 and y 1 to 349, and steps beyond an edge are lost: 450 right
// from 228 stops at 639, not 678. The cases without an outline are those whose second corner is
// not both to the right of and below the first.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ZoomKeysNoOutline,
    ::testing::Values(
        NoOutlineCase{"EnterTwiceGivesAZeroSizeWindow", keys(2, ENTER), 228, 172, 228, 172},
        NoOutlineCase{"OtherKeysAreIgnored",
                      {ESCAPE, F1, LETTER_A, ESCAPE, ENTER, F1, ESCAPE, ENTER},
                      228,
                      172,
                      228,
                      172},
        NoOutlineCase{"SameRowIsNoOutline", keys(1, ENTER) + keys(10, RIGHT) + keys(1, ENTER), 228,
                      172, 238, 172},
        NoOutlineCase{"SecondCornerAboveAndLeft",
                      keys(1, ENTER) + keys(10, LEFT) + keys(10, UP) + keys(1, ENTER), 228, 172,
                      218, 162},
        NoOutlineCase{"ClampedAtTopLeft",
                      keys(300, LEFT) + keys(200, UP) + keys(1, ENTER) + keys(5, LEFT) +
                          keys(1, ENTER),
                      1, 1, 1, 1},
        NoOutlineCase{"ClampedAtBottomRight",
                      keys(450, RIGHT) + keys(200, DOWN) + keys(1, ENTER) + keys(3, DOWN) +
                          keys(1, ENTER),
                      639, 349, 639, 349},
        NoOutlineCase{"FirstCornerAtBottomRightSecondBack",
                      keys(450, RIGHT) + keys(200, DOWN) + keys(1, ENTER) + keys(700, LEFT) +
                          keys(400, UP) + keys(1, ENTER),
                      639, 349, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomKeys, EnterTwiceGivesWidthAndHeightZero) {
    zoom(keys(2, ENTER));
    // Exact equality is right here, as the same pixel maps to the same double both times.
    EXPECT_EQ(state.pending.xMin, state.pending.xMax);
    EXPECT_EQ(state.pending.yMin, state.pending.yMax);
}

// Through the command loop: ZOOM by its key, then CLR shows the selection.
TEST_F(ZoomKeys, ClrAppliesTheSelectionAndShowsItsValues) {
    feed(WORKED_EXAMPLE);
    // run_command picks the command from lastKey. The selection leaves ENTER's 13 there, so the
    // key for CLR has to be set afresh below.
    state.lastKey = 'z';
    ASSERT_TRUE(run_command(state, false));
    expect_default_current(state);
    state.lastKey = 'c';
    ASSERT_TRUE(run_command(state, false));
    expect_window(state.current, {-1.35, 0.35, -0.85, 0.85});
    // The screen must be saved before the reset below, which prepares the same machine for drawing
    // the reference.
    const Screen shown = take_screen();

    // The value cells as the library writes the expected texts.
    test_machine_reset(false);
    gfx_set_text_color(15);
    const char* texts[] = {" -1.3500000000", "  0.3500000000", " -0.8500000000", "  0.8500000000"};
    for (int16_t row = 13; row <= 16; ++row) {
        gfx_set_text_pos(row, 65);
        gfx_out_text(texts[row - 13]);
    }
    const Screen reference = take_screen();
    // Rows 13 to 16 cover y 168 to 223, and the 14 characters from column 65 cover x 512 to 623.
    for (int y = 12 * 14; y < 16 * 14; ++y)
        for (int x = 64 * 8; x < 78 * 8; ++x)
            ASSERT_EQ(shown.at(x, y), reference.at(x, y)) << x << "," << y;
}

// Fixture for selections made with the mouse. The cursor is first moved to (300, 200), so a test
// can see that ZOOM itself takes it back to (0, 0).
class ZoomMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset(true);
        ASSERT_EQ(mouse_init(0), 1);
        mdrv_move(300, 200);
        fill_pattern();
        before = take_screen();
    }
    ExplorerState state = default_state();
    Screen before;
};

TEST_F(ZoomMouse, WorkedExampleSetsThePendingWindowAndParksTheCursor) {
    // -1 is no screen position, so the checks below fail if the first step never runs.
    int16_t startX = -1, startY = -1;
    // One step runs at each wait: the first two press a corner each, and the third lets a further
    // wait pass without input.
    test_at_waits({
        [&] {
            startX = mdrv.x;
            startY = mdrv.y;
            mdrv_move(128, 97);
            mdrv_press(0);
        },
        [] {
            mdrv_move(328, 247);
            mdrv_press(0);
        },
        [] {},
    });
    zoom_command(state);

    // ZOOM resets the driver first, so the cursor starts at (0, 0).
    EXPECT_EQ(startX, 0);
    EXPECT_EQ(startY, 0);
    expect_window(state.pending, {-1.35, 0.35, -0.85, 0.85});
    expect_default_current(state);
    // (428, 322) is the lower right corner of the plot, 28 + 400 and 22 + 300.
    EXPECT_EQ(mdrv.x, 428);
    EXPECT_EQ(mdrv.y, 322);
    EXPECT_TRUE(mdrv_cursor_visible());

    // The band is gone; the selected outline in colour 12 stays. (The rubber
    // band's pause blanks three cells of row 25.)
    PixelSet changed;
    for (const auto& p : changed_outside_caption(before))
        if (p.second < 336) changed.insert(p);
    EXPECT_EQ(changed, odd_outline(128, 97, 328, 247));
    const Screen after = take_screen();
    for (const auto& [x, y] : changed)
        ASSERT_EQ(after.at(x, y), before.at(x, y) ^ 12) << x << "," << y;
}

// Corners pressed out of order come back as they are; the outline is drawn as
// the frame draws such corners (only its two columns here).
TEST_F(ZoomMouse, ReversedCornersAreStoredAsTheyCome) {
    // Only x is reversed here: the second corner is to the left of the first but below it, so xMin
    // becomes 0.112 and xMax -0.738 while yMin and yMax stay in order.
    test_at_waits({
        [] {
            mdrv_move(300, 100);
            mdrv_press(0);
        },
        [] {
            mdrv_move(200, 150);
            mdrv_press(0);
        },
        [] {},
    });
    zoom_command(state);
    expect_window(state.pending, window_of_corners(state, 300, 100, 200, 150));
    EXPECT_GT(state.pending.xMin, state.pending.xMax);
    PixelSet changed;
    for (const auto& p : changed_outside_caption(before))
        if (p.second < 336) changed.insert(p);
    EXPECT_EQ(changed, odd_outline(300, 100, 200, 150));
}

} // namespace
