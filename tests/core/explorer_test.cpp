// SPDX-License-Identifier: MIT
// The command loop: the table's order, the wait, start-up, CLR, RESET, EXIT
// and the field edits as the loop runs them.
#include <gtest/gtest.h>

#include <vector>

#include "core/explorer.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

constexpr ViewWindow DEFAULTS = {-2.2, 1.2, -1.7, 1.7};
constexpr ViewWindow ZOOMED = {-1.0, -0.5, 0.25, 0.75};

void expect_window(const ViewWindow& actual, const ViewWindow& expected) {
    EXPECT_EQ(actual.xMin, expected.xMin);
    EXPECT_EQ(actual.xMax, expected.xMax);
    EXPECT_EQ(actual.yMin, expected.yMin);
    EXPECT_EQ(actual.yMax, expected.yMax);
}

void expect_defaults(const ExplorerState& state) {
    expect_window(state.current, DEFAULTS);
    expect_window(state.pending, DEFAULTS);
    EXPECT_EQ(state.params.numX, 400);
    EXPECT_EQ(state.params.numY, 300);
    EXPECT_EQ(state.params.iterations, 60);
    EXPECT_EQ(state.escapeBound, 999999986991104.0f);
}

int plot_pixels_set() {
    int count = 0;
    for (int y = 23; y < 322; ++y)
        for (int x = 29; x < 428; ++x)
            count += ega_pixel(x, y) != 0;
    return count;
}

class Explorer : public ::testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        init_explorer(state);
    }
    // One event through the command table, as the loop hands it over.
    bool event(bool pressed, uint8_t key, int x = 0, int y = 0) {
        mdrv_move(x, y);
        state.lastKey = key;
        return run_command(state, pressed);
    }
    ExplorerState state{};
};

} // namespace

TEST_F(Explorer, CommandTableOrder) {
    using C = ExplorerCommand;
    struct Case {
        bool pressed;
        int x, y;
        uint8_t key;
        C expected;
    };
    const Case cases[] = {
        // Borders shared by two rectangles go to the earlier entry.
        {true, 572, 300, 0, C::Exit},  // EXIT before ZOOM
        {true, 600, 259, 0, C::Reset}, // RESET before CLR
        {true, 540, 287, 0, C::Zoom},  // ZOOM before GRID
        {true, 500, 140, 0, C::NumX},  // "NUM. OF X:" before "NUM. OF Y:"
        {true, 517, 245, 0, C::None},  // the empty cell right of START
        {true, 460, 231, 0, C::Start},
        {true, 516, 259, 0, C::Start},
        {true, 459, 231, 0, C::None},
        // The field rows; YMIN reaches two pixels into text row 16.
        {true, 500, 130, 0, C::NumX},
        {true, 500, 150, 0, C::NumY},
        {true, 500, 160, 0, C::Iterations},
        {true, 500, 175, 0, C::XMin},
        {true, 500, 190, 0, C::XMax},
        {true, 500, 211, 0, C::YMin},
        {true, 500, 212, 0, C::YMin},
        {true, 500, 213, 0, C::YMax},
        {true, 628, 224, 0, C::YMax},
        {true, 500, 225, 0, C::None},
        // No command: STOP while idle, the two empty cells, the plot area.
        {true, 480, 300, 0, C::None},
        {true, 540, 245, 0, C::None},
        {true, 480, 270, 0, C::None},
        {true, 300, 100, 0, C::None},
        // Keys in either case; the cursor rests on CLR and is not asked.
        {false, 600, 245, 's', C::Start},
        {false, 600, 245, 'S', C::Start},
        {false, 600, 245, 'e', C::Exit},
        {false, 600, 245, 'E', C::Exit},
        {false, 600, 245, 'z', C::Zoom},
        {false, 600, 245, 'Z', C::Zoom},
        {false, 600, 245, 'g', C::Grid},
        {false, 600, 245, 'G', C::Grid},
        {false, 600, 245, 'r', C::Reset},
        {false, 600, 245, 'R', C::Reset},
        {false, 600, 245, 'c', C::Clear},
        {false, 600, 245, 'C', C::Clear},
        {false, 600, 245, 'x', C::NumX},
        {false, 600, 245, 'X', C::NumX},
        {false, 600, 245, 'y', C::NumY},
        {false, 600, 245, 'Y', C::NumY},
        {false, 600, 245, 'i', C::Iterations},
        {false, 600, 245, 'I', C::Iterations},
        {false, 600, 245, 't', C::None},
        {false, 600, 245, 'T', C::None},
        {false, 600, 245, 'q', C::None},
        {false, 600, 245, 0, C::None}, // the first byte of a two-byte key
        // A press and a key together: the first entry that either matches.
        {true, 600, 245, 'x', C::Clear}, // CLR's rectangle comes before x's entry
        {true, 500, 130, 's', C::Start}, // s comes before the field's rectangle
        {true, 480, 300, 't', C::None},
    };
    for (const Case& c : cases) {
        mdrv_move(c.x, c.y);
        EXPECT_EQ(find_command(c.pressed, c.key), c.expected)
            << (c.pressed ? "press at " : "key at ") << c.x << ", " << c.y << " key " << int{c.key};
    }
}

TEST(ExplorerNoMouse, PressesMatchNothingKeysStillWork) {
    test_machine_reset(false);
    ExplorerState state{};
    init_explorer(state);
    mdrv_move(480, 245);
    EXPECT_EQ(find_command(true, 0), ExplorerCommand::None);
    EXPECT_EQ(find_command(false, 's'), ExplorerCommand::Start);
}

TEST_F(Explorer, EventsThatMatchNothingChangeNothing) {
    struct Case {
        bool pressed;
        int x, y;
        uint8_t key;
    };
    const Case cases[] = {
        {true, 480, 300, 0}, {false, 0, 0, 't'}, {true, 300, 100, 0},
        {false, 0, 0, 'q'},  {false, 0, 0, 0},
    };
    const auto before = take_screen();
    for (const Case& c : cases) {
        EXPECT_TRUE(event(c.pressed, c.key, c.x, c.y));
        EXPECT_EQ(changed_pixels(before, take_screen()), PixelSet{})
            << c.x << ", " << c.y << " key " << int{c.key};
    }
    expect_defaults(state);
}

TEST_F(Explorer, KeyWithCursorOnClrRunsTheKeysCommand) {
    state.pending = ZOOMED;
    gfx_set_color(9);
    gfx_set_pixel(200, 200);
    test_type("7\r");
    EXPECT_TRUE(event(false, 'x', 600, 245));
    EXPECT_EQ(state.params.numX, 7);
    expect_window(state.current, DEFAULTS); // CLR did not run
    EXPECT_EQ(ega_pixel(200, 200), 9);
}

TEST_F(Explorer, WaitIdlesUntilAnEventComes) {
    test_at_waits({[] {}, [] { test_type("q"); }});
    EXPECT_FALSE(wait_for_event(state));
    EXPECT_EQ(state.lastKey, 'q');
    EXPECT_EQ(testHost.idleWaits, 2u);

    test_at_waits({[] { mdrv_press(0); }});
    EXPECT_TRUE(wait_for_event(state));
    EXPECT_EQ(state.lastKey, 0);
    EXPECT_EQ(testHost.idleWaits, 3u);
}

TEST_F(Explorer, PressesAndKeyPendingTogetherMakeOneEvent) {
    mdrv_press(0);
    mdrv_press(0);
    test_type("x");
    EXPECT_TRUE(wait_for_event(state));
    EXPECT_EQ(state.lastKey, 'x');
    EXPECT_EQ(testHost.idleWaits, 0u);
    test_at_waits({[] { test_type("y"); }});
    EXPECT_FALSE(wait_for_event(state)) << "both presses went with the first event";
    EXPECT_EQ(state.lastKey, 'y');
}

TEST_F(Explorer, TwoByteKeyIsTwoEvents) {
    test_key_scan(83);
    EXPECT_FALSE(wait_for_event(state));
    EXPECT_EQ(state.lastKey, 0);
    EXPECT_FALSE(wait_for_event(state));
    EXPECT_EQ(state.lastKey, 83);
}

TEST(ExplorerStartup, ShowsTheSevenDefaults) {
    // The start-up screen drawn by hand: the fixed screen and the seven values.
    test_machine_reset();
    draw_screen(0, 3, 14, 4);
    gfx_set_text_color(15);
    const struct {
        int16_t row, column;
        const char* text;
    } values[] = {
        {10, 70, "400"},
        {11, 70, "300"},
        {12, 70, "60"},
        {13, 65, " -2.2000000000"},
        {14, 65, "  1.2000000000"},
        {15, 65, " -1.7000000000"},
        {16, 65, "  1.7000000000"},
    };
    for (const auto& value : values) {
        gfx_set_text_pos(value.row, value.column);
        gfx_out_text(value.text);
    }
    const auto expected = take_screen();

    test_machine_reset();
    ExplorerState state{};
    init_explorer(state);
    expect_defaults(state);
    EXPECT_EQ(changed_pixels(expected, take_screen()), PixelSet{});
    EXPECT_TRUE(mdrv_cursor_visible());
}

TEST_F(Explorer, ClrAppliesThePendingWindow) {
    const auto startup = take_screen();
    // Dirty the plot area, its frame and the four real values.
    gfx_set_color(12);
    gfx_rectangle(GFX_FILL, 20, 15, 440, 330);
    for (int16_t row = 13; row <= 16; ++row) {
        gfx_set_text_pos(row, 65);
        gfx_out_text("##############");
    }
    state.current = ZOOMED;
    state.pending = DEFAULTS;
    state.params = {50, 40, 30};
    apply_pending_window(state);
    expect_window(state.current, DEFAULTS);
    EXPECT_EQ(state.params.numX, 50);
    EXPECT_EQ(state.params.iterations, 30);
    // Only what lies outside the plot area and its frame stays dirty.
    const auto after = take_screen();
    for (int y = 0; y < EGA_HEIGHT; ++y)
        for (int x = 0; x < EGA_WIDTH; ++x) {
            const bool plot = x >= 28 && x <= 428 && y >= 22 && y <= 322;
            const bool dirty = x >= 20 && x <= 440 && y >= 15 && y <= 330;
            if (plot || !dirty) {
                ASSERT_EQ(after.at(x, y), startup.at(x, y)) << x << ", " << y;
            }
        }
}

TEST_F(Explorer, RealFieldEditCopiesIntoPending) {
    struct Case {
        int y;
        double ViewWindow::*field;
    };
    const Case cases[] = {
        {175, &ViewWindow::xMin},
        {190, &ViewWindow::xMax},
        {205, &ViewWindow::yMin},
        {220, &ViewWindow::yMax},
    };
    for (const Case& c : cases) {
        SetUp();
        state.pending = ZOOMED;
        test_type("-1.5\r");
        EXPECT_TRUE(event(true, 0, 500, c.y));
        ViewWindow current = DEFAULTS, pending = ZOOMED;
        current.*c.field = -1.5;
        pending.*c.field = -1.5;
        expect_window(state.current, current);
        expect_window(state.pending, pending);
    }
}

TEST_F(Explorer, ClrKeepsAnEditMadeAfterTheZoom) {
    state.pending = ZOOMED;
    test_type("0.5\r");
    event(true, 0, 500, 175);
    event(false, 'c');
    expect_window(state.current, {0.5, ZOOMED.xMax, ZOOMED.yMin, ZOOMED.yMax});
}

TEST_F(Explorer, ResetRestoresDefaultsAndScreen) {
    const auto startup = take_screen();
    state.current = ZOOMED;
    state.pending = ZOOMED;
    state.params = {10, 20, 30};
    gfx_set_color(9);
    gfx_rectangle(GFX_FILL, 100, 100, 200, 200);
    mdrv_move(300, 300);
    EXPECT_TRUE(event(false, 'r'));
    expect_defaults(state);
    EXPECT_EQ(changed_pixels(startup, take_screen()), PixelSet{});
    EXPECT_EQ(gfx.mode, GFX_MODE_EGA_HIRES);
    EXPECT_EQ(mdrv.x, 0); // the mouse was set up again
    EXPECT_EQ(mdrv.y, 0);
}

TEST_F(Explorer, ExitByPressGivesTheDisplayBack) {
    EXPECT_FALSE(event(true, 0, 600, 300));
    EXPECT_EQ(gfx.mode, GFX_MODE_RESTORE);
}

TEST(ExplorerMain, StartsAndEndsAtExit) {
    test_machine_reset();
    test_at_waits({[] { test_type("E"); }});
    explorerState = ExplorerState{};
    EXPECT_NO_THROW(explorer_main());
    EXPECT_EQ(gfx.mode, GFX_MODE_RESTORE);
    expect_defaults(explorerState);
    EXPECT_EQ(testHost.idleWaits, 1u);
}

// Keys that send 0 and then a scan code: the scan code runs as the letter it equals.
TEST(ExplorerMain, TwoByteKeysRunTheirLettersCommands) {
    struct Case {
        const char* typed; // queued before the key
        uint8_t scan;
        const char* entry; // queued after it, for an editor
        bool atWait;       // the key comes at the first wait, after a drawing
        void (*check)();
    };
    const Case cases[] = {
        {"", 83, "", false, [] { EXPECT_EQ(ega_pixel(30, 321), 9) << "Delete starts a drawing"; }},
        {"x7\r", 82, "", false,
         [] { EXPECT_EQ(explorerState.params.numX, 400) << "Insert resets"; }},
        {"", 71, "", false, [] { EXPECT_GT(plot_pixels_set(), 0) << "Home lays the grid"; }},
        {"", 73, "5\r", false,
         [] { EXPECT_EQ(explorerState.params.iterations, 5) << "PgUp edits"; }},
        {"s", 67, "", true, [] { EXPECT_EQ(plot_pixels_set(), 0) << "F9 clears"; }},
    };
    for (const Case& c : cases) {
        test_machine_reset();
        explorerState = ExplorerState{};
        test_type(c.typed);
        auto key = [c] {
            test_key_scan(c.scan);
            test_type(c.entry);
        };
        if (c.atWait)
            test_at_waits({key});
        else
            key();
        // A drawing reads and drops what is queued, so EXIT comes at a wait.
        test_at_waits({[] { test_type("e"); }});
        EXPECT_NO_THROW(explorer_main()) << "scan " << int{c.scan};
        c.check();
    }
}

// The command loop marks its own wait, and only that: not a field editor's
// blocked read, not the rubber band's wait for a press, and not once a host
// has unwound the loop from inside the wait.
TEST(ExplorerMain, MarksTheCommandLoopsWaitOnly) {
    test_machine_reset();
    std::vector<bool> marked;
    auto mark = [&marked] { marked.push_back(explorer_awaiting_command()); };
    auto click = [](int x, int y) {
        mdrv_move(x, y);
        mdrv_press(0);
    };
    test_at_waits({
        [&] {
            mark();
            test_type("x");
        }, // the command loop
        [&] {
            mark();
            test_type("50\r");
        }, // numX's editor
        [&] {
            mark();
            click(544, 301);
        }, // the loop again: ZOOM
        [&] {
            mark();
            click(100, 100);
        },               // the first corner's wait
        [&] { mark(); }, // the second's
    });
    EXPECT_THROW(explorer_main(), HostStop);
    EXPECT_EQ(marked, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_FALSE(explorer_awaiting_command());
}
