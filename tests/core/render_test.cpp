// SPDX-License-Identifier: MIT
// The escape-time renderer: step counts, the pixel grid, the polls that stop
// a run, and the grids and windows that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/exact.h"
#include "core/explorer.h"
#include "core/render.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"
#include "platform/poll_credit.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

constexpr float BOUND = 1.0e15f;
// A window far outside the set: every sample escapes within a few steps, so
// every computed sample sets its pixel.
constexpr ViewWindow FAR_WINDOW = {100.0, 200.0, 100.0, 200.0};

class Render : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }
    // A machine with a mouse, the start-up screen and the default state.
    void fresh() {
        test_machine_reset();
        init_explorer(state);
    }
    // Runs render_set and gives the polls it made.
    uint64_t run() {
        const uint64_t before = testHost.polls;
        render_set(state);
        return testHost.polls - before;
    }
    void use(ViewWindow window, int16_t numX, int16_t numY, int16_t iterations = 60) {
        state.current = window;
        state.params = {numX, numY, iterations};
    }
    ExplorerState state{};
};

// Each sample polls twice: the press count (interrupt 33h function 5) and the key status.
constexpr uint64_t POLLS_PER_SAMPLE = 2;

} // namespace

TEST(EscapeCount, SamplePointsTable) {
    struct Case {
        float re, im;
        int16_t iterations, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 60, 60},   // never escapes
        {-2.0f, 0.0f, 60, 60},  // z = -2, 2, 2, ...
        {2.0f, 0.0f, 60, 7},    // |z| 4.4e12 after step 6, 1.9e25 after step 7
        {3.0f, 0.0f, 60, 6},    //
        {1.0f, 0.0f, 60, 8},    //
        {10.0f, 0.0f, 60, 5},   //
        {1.0e6f, 0.0f, 60, 3},  //
        {2.0e15f, 0.0f, 60, 1}, // at or above the bound from the first step
        {0.0f, 2.0f, 60, 7},    // the imaginary axis mirrors the real one here
        {2.0f, 0.0f, 7, 7},     // escapes on the last step allowed
        {2.0f, 0.0f, 6, 6},     // runs out first
        {2.0f, 0.0f, 0, 0},     // no step at all
        {2.0f, 0.0f, -5, -5},   //
        {0.0f, 0.0f, 32767, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_count(c.re, c.im, c.iterations, BOUND), c.expected)
            << "c = " << c.re << " + " << c.im << "i, iterations " << c.iterations;
}

TEST(EscapeCount, NonFiniteSamplesNeverEscape) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // inf - inf is NaN after the first step, and NaN compares false with the bound.
    EXPECT_EQ(escape_count(nan, 0.0f, 60, BOUND), 60);
    EXPECT_EQ(escape_count(0.0f, nan, 60, BOUND), 60);
    EXPECT_EQ(escape_count(inf, 0.0f, 60, BOUND), 1);
}

// z = 1e30 after step 1 (squared modulus 1e60); step 2 overflows one part to
// infinity while the other stays finite. The modulus is then infinite and
// reaches even an infinite bound, in every kernel.
TEST(EscapeCount, OnePartOverflowingReachesAnInfiniteBound) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(escape_count(1.0e30f, 0.0f, 60, inf), 2);
    EXPECT_EQ(escape_count(0.0f, 1.0e30f, 60, inf), 2);
    const float re[] = {1.0e30f, 0.0f, -1.0e30f}, im[] = {0.0f, 1.0e30f, 0.0f};
    for (Kernel kernel : KERNELS) {
        if (!kernel_available(kernel)) continue;
        int16_t counts[3] = {};
        kernel_escape_counts(kernel, re, im, 3, 60, escape_threshold(inf), counts);
        for (int16_t count : counts)
            EXPECT_EQ(count, 2) << kernel_name(kernel);
    }
}

TEST_F(Render, DefaultViewNamedPixels) {
    EXPECT_EQ(run(), POLLS_PER_SAMPLE * 398 * 298);
    EXPECT_EQ(ega_pixel(30, 321), 9);  // first sample (-2.1915, -1.6886667): 7 steps
    EXPECT_EQ(ega_pixel(427, 24), 9);  // last sample (1.1830001, 1.6773332): 7 steps
    EXPECT_EQ(ega_pixel(229, 172), 0); // (-0.49999994, -4.84e-8) never escapes
    for (int y = 23; y <= 321; ++y)
        ASSERT_EQ(ega_pixel(29, y), 0) << "pixel column 29 is never a sample, y " << y;
    for (int x = 29; x <= 427; ++x)
        ASSERT_EQ(ega_pixel(x, 23), 0) << "pixel row 23 is never a sample, x " << x;
    for (int y = 23; y <= 321; ++y)
        for (int x = 29; x <= 427; ++x) {
            const int colour = ega_pixel(x, y);
            ASSERT_TRUE(colour == 0 || (colour >= 9 && colour <= 15)) << x << ", " << y;
        }
}

// Pixels of the default view that only extended evaluation rounded once per
// store gives. Sample points worked out in float arithmetic put row 150
// (pixel row 172) exactly on the real axis, where c from -2 to -1.4 never
// escapes; its sampleIm of about -4.84e-8 lets them escape. Iterates worked
// out in float arithmetic change the colour of others.
TEST_F(Render, DefaultViewPixelsThatNeedExtendedPrecision) {
    struct Case {
        int x, y, colour;
    };
    const Case cases[] = {
        {53, 172, 9},  {58, 172, 15},  {61, 172, 14},  {84, 172, 0},   {108, 172, 12},
        {329, 110, 9}, {257, 114, 11}, {220, 124, 9},  {178, 194, 11}, {287, 246, 11},
        {287, 98, 12}, {339, 144, 13}, {168, 199, 15}, {220, 220, 15},
    };
    run();
    for (const Case& c : cases)
        EXPECT_EQ(ega_pixel(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

// The plane step is the extended difference of the window's doubles divided
// by the count, rounded once to float. Here (3M + 0.01) / 3 lies just above
// M, the midpoint between the escape bound and the float below it, so it
// rounds up to the bound and the one sample escapes at step 1 (colour 10).
// A difference rounded to double first gives exactly M, which ties to the
// float below; that sample escapes at step 2 (colour 11).
TEST_F(Render, PlaneStepsRoundOnceFromTheExtendedDifference) {
    constexpr double THREE_M = 2999999860310016.0; // 3 x 999999953436672
    const ViewWindow windows[] = {
        {-0.01, THREE_M, 0.0, 0.0}, // planeStepX
        {0.0, 0.0, -0.01, THREE_M}, // planeStepY
    };
    for (const ViewWindow& window : windows) {
        fresh();
        use(window, 3, 3);
        run();
        EXPECT_EQ(ega_pixel(29 + 133, 322 - 100), 10) << window.xMax;
    }
}

TEST_F(Render, CaptionBusyWhileRunningAndIdleAfter) {
    use(FAR_WINDOW, 10, 10);
    const auto before = take_screen();
    bool busy = false, cursorShown = false;
    test_at_poll(1, [&] {
        // The "T" of START (row 18, column 60) is painted in colour 14 while busy.
        for (int y = 17 * 14; y < 18 * 14; ++y)
            for (int x = 59 * 8; x < 60 * 8; ++x)
                busy = busy || ega_pixel(x, y) == 14;
        cursorShown = mdrv_cursor_visible();
    });
    render_set(state);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(cursorShown);
    EXPECT_TRUE(mdrv_cursor_visible());
    // Only the 8 x 8 samples changed the screen: the caption is as it was.
    EXPECT_EQ(count_changed(before, take_screen()), 64);
}

// Which pixel columns of the first sample row are set, for numX below, at and above 400.
TEST_F(Render, PixelGridColumns) {
    struct Case {
        int16_t numX;
        int first, last, step; // set columns: first, first + step, ..., last
    };
    const Case cases[] = {
        {100, 33, 421, 4},                    // three untouched pixels between neighbours
        {300, 30, 327, 1},                    // 328..427 keep what they held
        {400, 30, 427, 1},  {401, 29, 29, 1}, // pixelStepX 0: every sample lands on column 29
        {32767, 29, 29, 1},
    };
    for (const Case& c : cases) {
        fresh();
        use(FAR_WINDOW, c.numX, 3);
        render_set(state);
        const int y = 322 - 100; // row 1 of 3: pixelStepY 100
        for (int x = 29; x <= 427; ++x) {
            const bool expected = x >= c.first && x <= c.last && (x - c.first) % c.step == 0;
            ASSERT_EQ(ega_pixel(x, y) != 0, expected) << "numX " << c.numX << ", x " << x;
        }
    }
}

TEST_F(Render, RowsAbove300LandOnTheBottomLine) {
    use(FAR_WINDOW, 3, 301);
    const auto before = take_screen();
    EXPECT_EQ(run(), POLLS_PER_SAMPLE * 299);
    for (const auto& [x, y] : changed_pixels(before, take_screen()))
        ASSERT_EQ(y, 322) << "pixel " << x << ", " << y;
    EXPECT_GE(ega_pixel(29 + 133, 322), 9); // on the frame's bottom line
}

// Grids that the loops make no sample of: nothing drawn, nothing polled, no
// division by zero, and the START caption restored.
TEST_F(Render, DegenerateGridsDrawNothing) {
    const int16_t counts[] = {0, 1, 2, -1, -400, -32768};
    for (int16_t bad : counts) {
        for (bool badX : {true, false}) {
            fresh();
            if (badX)
                use(FAR_WINDOW, bad, 300);
            else
                use(FAR_WINDOW, 400, bad);
            const auto before = take_screen();
            EXPECT_EQ(run(), 0u) << (badX ? "numX " : "numY ") << bad;
            EXPECT_EQ(count_changed(before, take_screen()), 0) << (badX ? "numX " : "numY ") << bad;
        }
    }
}

TEST_F(Render, IterationLimits) {
    struct Case {
        int16_t iterations;
        ViewWindow window;
        int drawn;
    };
    // numX = numY = 3 makes one sample, at a third of the window's width and height.
    const Case cases[] = {
        {-1, FAR_WINDOW, 0},
        {0, FAR_WINDOW, 0},
        {1, FAR_WINDOW, 0},
        {2, FAR_WINDOW, 0},
        {3, FAR_WINDOW, 0},                 // escapes after step 1: not drawn
        {3, {3.0e15, 6.0e15, 0.0, 3.0}, 1}, // |c| above the bound escapes at step 1
        {32767, {-0.5, 0.5, -0.5, 0.5}, 0}, // in the set: every step made, then it ends
    };
    for (const Case& c : cases) {
        fresh();
        use(c.window, 3, 3, c.iterations);
        const auto before = take_screen();
        EXPECT_EQ(run(), POLLS_PER_SAMPLE) << "iterations " << c.iterations;
        EXPECT_EQ(count_changed(before, take_screen()), c.drawn) << "iterations " << c.iterations;
    }
}

TEST_F(Render, NonFiniteWindowsEndWithoutFault) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ViewWindow windows[] = {
        {-inf, inf, -inf, inf},       {nan, nan, nan, nan},       {1.0e300, 2.0e300, 0.0, 1.0},
        {-1.0e39, 1.0e39, -1.0, 1.0}, {0.0, 1.0e38, 0.0, 1.0e38}, {inf, 0.0, 0.0, nan},
    };
    for (const ViewWindow& window : windows) {
        fresh();
        use(window, 10, 10);
        const auto before = take_screen();
        EXPECT_EQ(run(), POLLS_PER_SAMPLE * 8 * 8);
        const auto after = take_screen();
        for (int y = 0; y < EGA_HEIGHT; ++y)
            for (int x = 0; x < EGA_WIDTH; ++x) {
                const bool inPlot = x > 28 && x < 428 && y > 22 && y < 322;
                if (!inPlot) {
                    ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << ", " << y;
                }
            }
    }
}

// Keys queued before the run are read one byte per sample; a t or T stops the
// run before the sample in hand is drawn. Drawn = samples before the stop.
TEST_F(Render, KeysDuringARun) {
    struct Case {
        const char* typed;
        uint8_t scan; // a key without a character, after the typed ones; 0 for none
        int drawn;
        uint8_t lastKey;
    };
    const Case cases[] = {
        {"t", 0, 0, 't'},  {"T", 0, 0, 'T'},
        {"St", 0, 1, 't'}, {"S", 0, 64, 'S'}, // read and dropped: the run goes on
        {"", 116, 1, 't'},                    // Ctrl+Right: 0, then 116
        {"", 84, 1, 'T'},                     // Shift+F1: 0, then 84
        {"", 72, 64, 72},                     // Up: dropped
    };
    for (const Case& c : cases) {
        fresh();
        use(FAR_WINDOW, 10, 10);
        test_type(c.typed);
        if (c.scan != 0) test_key_scan(c.scan);
        const auto before = take_screen();
        render_set(state);
        const int changed = count_changed(before, take_screen());
        EXPECT_EQ(changed, c.drawn) << "typed \"" << c.typed << "\" scan " << int{c.scan};
        EXPECT_EQ(state.lastKey, c.lastKey) << "typed \"" << c.typed << "\" scan " << int{c.scan};
        EXPECT_EQ(con_key_ready(), 0);
    }
}

// A press stops the run when the pointer is on STOP at the time of the poll,
// borders included; a press elsewhere is consumed and the run goes on.
TEST_F(Render, PressesDuringARun) {
    struct Case {
        int x, y;
        bool stops;
    };
    const Case cases[] = {
        {480, 300, true},  {460, 287, true},  {516, 315, true},  {459, 287, false},
        {517, 315, false}, {480, 286, false}, {300, 100, false}, {540, 245, false},
    };
    for (const Case& c : cases) {
        fresh();
        use(FAR_WINDOW, 10, 10);
        // After sample 4's key poll: sample 5's press query sees it.
        test_at_poll(4 * POLLS_PER_SAMPLE, [&] {
            mdrv_move(c.x, c.y);
            mdrv_press(0);
        });
        const auto before = take_screen();
        render_set(state);
        EXPECT_EQ(count_changed(before, take_screen()), c.stops ? 4 : 64) << c.x << ", " << c.y;
        EXPECT_EQ(mouse_presses(MOUSE_LEFT_BUTTON), 0) << "the press was consumed";
    }
}

TEST_F(Render, PressOutsideStopThenTInTheSamePollStops) {
    use(FAR_WINDOW, 10, 10);
    mdrv_move(300, 100);
    mdrv_press(0);
    test_type("t");
    const auto before = take_screen();
    render_set(state);
    EXPECT_EQ(count_changed(before, take_screen()), 0);
    EXPECT_EQ(state.lastKey, 't');
}

// The press is asked for before the key: a press on STOP ends the run and
// the key stays queued for the command loop.
TEST_F(Render, PressOnStopStopsBeforeTheKeyIsRead) {
    use(FAR_WINDOW, 10, 10);
    mdrv_move(480, 300);
    mdrv_press(0);
    test_type("S");
    const auto before = take_screen();
    render_set(state);
    EXPECT_EQ(count_changed(before, take_screen()), 0);
    EXPECT_EQ(state.lastKey, 0);
    EXPECT_NE(con_key_ready(), 0);
}

TEST_F(Render, SecondRunDrawsOverTheFirst) {
    use(FAR_WINDOW, 10, 10);
    render_set(state);
    const auto first = take_screen();
    render_set(state);
    EXPECT_EQ(count_changed(first, take_screen()), 0);
    EXPECT_EQ(state.current.xMin, FAR_WINDOW.xMin); // START changes no window
    EXPECT_EQ(state.pending.xMin, -2.2);
}

TEST_F(Render, UnpolledRunDrawsTheSamePicture) {
    use({-2.2, 1.2, -1.7, 1.7}, 100, 75);
    EXPECT_EQ(run(), POLLS_PER_SAMPLE * 98 * 73);
    const auto polled = take_screen();
    fresh();
    use({-2.2, 1.2, -1.7, 1.7}, 100, 75);
    const uint64_t before = testHost.polls;
    render_set_unpolled(state);
    EXPECT_EQ(testHost.polls, before);
    // The unpolled loops leave the caption alone; the plot area must match.
    const auto unpolled = take_screen();
    for (int y = 22; y <= 322; ++y)
        for (int x = 28; x <= 428; ++x)
            ASSERT_EQ(unpolled.at(x, y), polled.at(x, y)) << x << ", " << y;
}

// A t typed, or a press on STOP, at a given poll of the run stops it on one
// sample, by its number: with a mouse sample k polls for the press at 2k - 1
// and for the key at 2k, without one only for the key, at k. The run makes
// no poll after the one that stopped it, and draws exactly the samples before
// that one (FAR_WINDOW draws every sample, each on its own pixel), in order.
// So it goes whether the host grants a poll credit or not, and whether other
// input (a press beside STOP, an S) came at half the poll before.
TEST_F(Render, StopLandsOnItsSample) {
    constexpr int COLUMNS = 398; // samples in a row of the 400 x 300 grid
    struct Case {
        uint64_t poll; // the poll of the run at which the input comes
        bool byKey;
        bool mouse;
        int drawn; // samples drawn before the one that stops
        uint64_t polls;
        bool noise = false;
    };
    const Case cases[] = {
        {1, true, true, 0, 2},
        {2, true, true, 0, 2},
        {3, true, true, 1, 4},
        {796, true, true, 397, 796},
        {797, true, true, 398, 798},
        {100001, true, true, 50000, 100002},
        {100001, true, true, 50000, 100002, true},
        {1, false, true, 0, 1},
        {2, false, true, 1, 3},
        {797, false, true, 398, 797},
        {100002, false, true, 50001, 100003},
        {100002, false, true, 50001, 100003, true},
        {1, true, false, 0, 1},
        {398, true, false, 397, 398},
        {399, true, false, 398, 399},
        {50001, true, false, 50000, 50001},
        {50001, true, false, 50000, 50001, true},
    };
    const auto fresh_run = [this](bool mouse, uint32_t credit) {
        test_machine_reset(mouse);
        testHost.creditMost = credit;
        state = ExplorerState{};
        init_explorer(state);
        use(FAR_WINDOW, 400, 300);
    };
    for (uint32_t credit : {0u, POLL_CREDIT_DEFAULT_MOST}) {
        fresh_run(true, credit);
        const Screen blank = take_screen();
        EXPECT_EQ(run(), POLLS_PER_SAMPLE * 398 * 298);
        EXPECT_EQ(testHost.skippedPolls > 0, credit > 0) << "credit " << credit;
        const Screen withMouse = take_screen();
        fresh_run(false, credit);
        EXPECT_EQ(run(), 398u * 298);
        const Screen withoutMouse = take_screen();
        for (const Case& c : cases) {
            const std::string what = "poll " + std::to_string(c.poll) +
                                     (c.byKey ? " key" : " press") + (c.mouse ? "" : " no mouse") +
                                     (c.noise ? " noise" : "") + ", credit " +
                                     std::to_string(credit);
            fresh_run(c.mouse, credit);
            if (c.noise)
                test_at_poll(c.poll / 2, [] {
                    mdrv_move(300, 100);
                    mdrv_press(0);
                    test_type("S");
                });
            test_at_poll(c.poll, [&c] {
                if (c.byKey) {
                    test_type("t");
                } else {
                    mdrv_move(480, 300);
                    mdrv_press(0);
                }
            });
            EXPECT_EQ(run(), c.polls) << what;
            Screen want = blank;
            const Screen& all = c.mouse ? withMouse : withoutMouse;
            for (int n = 0; n < c.drawn; ++n) {
                const size_t at =
                    static_cast<size_t>((322 - (n / COLUMNS + 1)) * EGA_WIDTH + 30 + n % COLUMNS);
                want.colour[at] = all.colour[at];
            }
            EXPECT_EQ(changed_pixels(want, take_screen()), PixelSet{}) << what;
            EXPECT_EQ(state.lastKey, c.byKey ? 't' : c.noise ? 'S' : 0) << what;
        }
    }
}
