// SPDX-License-Identifier: MIT
#include "core/explorer.h"

#include "core/render.h"
#include "core/zoom.h"
#include "ega/grid.h"
#include "mouse/mouse.h"
#include "panel/fields.h"
#include "panel/layout.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/system.h"

// The one state object. As a static it starts zeroed, which is the only value crossX, crossY and
// lastKey get here before use: init_explorer sets none of the three, so RESET leaves the
// cross-hair where it was.
ExplorerState explorerState;

// The command loop's wait mark (explorer_awaiting_command).
static bool awaitingCommand = false;

// The doubles nearest to -2.2, 1.2, -1.7 and 1.7.
constexpr ViewWindow DEFAULT_WINDOW = {-2.2, 1.2, -1.7, 1.7};
constexpr RenderParams DEFAULT_PARAMS = {400, 300, 60};
// 1.0e15 has no float; the nearest, 999999986991104, is what every test compares with.
constexpr float DEFAULT_ESCAPE_BOUND = 1.0e15f;

constexpr int16_t GRID_COLOUR = 15;

// One entry of the command table: its hit rectangle (both corners included)
// and its two keys (0 for none; a key byte of 0 never matches).
struct CommandEntry {
    ScreenRect rect;
    // Keys are compared byte for byte with no case folding, so a letter command lists both its
    // cases.
    uint8_t key, altKey;
    ExplorerCommand command;
};

// Walked in this order and the first match runs, so a point on a border that
// two rectangles share goes to the earlier entry. STOP is not here: only a
// drawing tests it.
static const CommandEntry commandTable[] = {
    {START_BUTTON.cell, 's', 'S', ExplorerCommand::Start},
    {EXIT_BUTTON.cell, 'e', 'E', ExplorerCommand::Exit},
    {ZOOM_BUTTON.cell, 'z', 'Z', ExplorerCommand::Zoom},
    {GRID_BUTTON.cell, 'g', 'G', ExplorerCommand::Grid},
    {RESET_BUTTON.cell, 'r', 'R', ExplorerCommand::Reset},
    {CLR_BUTTON.cell, 'c', 'C', ExplorerCommand::Clear},
    {field_rect(ROW_NUM_X), 'x', 'X', ExplorerCommand::NumX},
    {field_rect(ROW_NUM_Y), 'y', 'Y', ExplorerCommand::NumY},
    {field_rect(ROW_ITERATIONS), 'i', 'I', ExplorerCommand::Iterations},
    {field_rect(ROW_X_MIN), 0, 0, ExplorerCommand::XMin},
    {field_rect(ROW_X_MAX), 0, 0, ExplorerCommand::XMax},
    {field_rect(ROW_Y_MIN), 0, 0, ExplorerCommand::YMin},
    {field_rect(ROW_Y_MAX), 0, 0, ExplorerCommand::YMax},
};

// The mode is set before init_explorer draws, and the state is filled before the loop, which does
// no set-up of its own.
void explorer_main() {
    gfx_set_mode(GFX_MODE_EGA_HIRES);
    gfx_set_origin(0, 0);
    init_explorer(explorerState);
    explorer_command_loop();
}

// Sets the mark for one wait, and clears it however the wait ends.
struct CommandWaitMark {
    CommandWaitMark() { awaitingCommand = true; }
    ~CommandWaitMark() { awaitingCommand = false; }
    CommandWaitMark(const CommandWaitMark&) = delete;
    CommandWaitMark& operator=(const CommandWaitMark&) = delete;
};

static bool wait_for_command() {
    const CommandWaitMark mark;
    return wait_for_event(explorerState);
}

void explorer_command_loop() {
    for (;;) {
        const bool pressed = wait_for_command();
        if (!run_command(explorerState, pressed)) return;
    }
}

bool explorer_awaiting_command() {
    return awaitingCommand;
}

// Serves both start-up and RESET. Both windows get the defaults, so a waiting zoom selection is
// dropped and a CLR straight afterwards changes no bounds. The fields are shown last because they
// print the values just assigned.
void init_explorer(ExplorerState& state) {
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    mouse_init(0);
    state.params = DEFAULT_PARAMS;
    state.escapeBound = DEFAULT_ESCAPE_BOUND;
    state.current = DEFAULT_WINDOW;
    state.pending = DEFAULT_WINDOW;
    show_all_fields(state);
}

void show_all_fields(const ExplorerState& state) {
    show_int_value(ROW_NUM_X, state.params.numX);
    show_int_value(ROW_NUM_Y, state.params.numY);
    show_int_value(ROW_ITERATIONS, state.params.iterations);
    show_real_value(ROW_X_MIN, state.current.xMin);
    show_real_value(ROW_X_MAX, state.current.xMax);
    show_real_value(ROW_Y_MIN, state.current.yMin);
    show_real_value(ROW_Y_MAX, state.current.yMax);
}

bool wait_for_event(ExplorerState& state) {
    int16_t presses = 0;
    int16_t keyReady = 0;
    for (;;) {
        presses = mouse_presses(MOUSE_LEFT_BUTTON);
        keyReady = con_key_ready();
        // Mouse and keyboard are both sampled before this test, so a press and a key found in one
        // pass make a single event.
        if (presses != 0 || keyReady != 0) break;
        sys_idle();
    }
    // Cleared first, or a click would run the previous key again: after 's', a click on empty
    // space would start another drawing.
    state.lastKey = 0;
    if (keyReady != 0) state.lastKey = static_cast<uint8_t>(con_get_key());
    return presses != 0;
}

void apply_pending_window(ExplorerState& state) {
    gfx_set_color(0);
    // The fill covers the same rectangle as the border, so the border has to be drawn after it.
    gfx_rectangle(GFX_FILL, PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM);
    gfx_set_color(FRAME_COLOUR);
    gfx_rectangle(GFX_BORDER, PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM);
    // The pending window stays as it was, so a second CLR gives the same bounds.
    state.current = state.pending;
    // Blanks the 14 cells a value normally takes; a wider value keeps its tail.
    for (int16_t row = ROW_X_MIN; row <= ROW_Y_MAX; ++row) {
        gfx_set_text_pos(row, REAL_VALUE_COLUMN);
        con_print("              ");
    }
    show_real_value(ROW_X_MIN, state.current.xMin);
    show_real_value(ROW_X_MAX, state.current.xMax);
    show_real_value(ROW_Y_MIN, state.current.yMin);
    show_real_value(ROW_Y_MAX, state.current.yMax);
}

static bool entry_matches(const CommandEntry& entry, bool pressed, uint8_t key) {
    // The test for 0 matters because the four window fields have 0 for both keys. Without it, a
    // click that matched no earlier entry would open the X minimum field wherever it fell.
    if (key != 0 && (key == entry.key || key == entry.altKey)) return true;
    const ScreenRect& r = entry.rect;
    return pressed && mouse_hit(1, r.x1, r.y1, r.x2, r.y2) != 0;
}

// With a press and a key in one event, table order decides, not the kind of input: 's' together
// with a click on EXIT runs Start, and the click is lost.
ExplorerCommand find_command(bool pressed, uint8_t key) {
    for (const CommandEntry& entry : commandTable)
        if (entry_matches(entry, pressed, key)) return entry.command;
    return ExplorerCommand::None;
}

// A real field edits the current window, and the pending window takes the
// same value, so a later CLR keeps it.
static void edit_window_field(ExplorerState& state, int16_t row, double ViewWindow::*field) {
    edit_real_field(row, state.current.*field);
    // Only the edited bound is copied. If a zoom selection is waiting, its other three bounds
    // stay, and CLR then applies the mixture.
    state.pending.*field = state.current.*field;
}

// The result tells explorer_command_loop whether to go on. An event that matches nothing also
// returns true and is simply ignored.
bool run_command(ExplorerState& state, bool pressed) {
    switch (find_command(pressed, state.lastKey)) {
    case ExplorerCommand::None:
        break;
    case ExplorerCommand::Start:
        render_set(state);
        break;
    case ExplorerCommand::Exit:
        gfx_set_mode(GFX_MODE_RESTORE);
        return false;
    case ExplorerCommand::Zoom:
        zoom_command(state);
        break;
    case ExplorerCommand::Grid:
        draw_grid(GRID_COLOUR);
        break;
    case ExplorerCommand::Reset:
        init_explorer(state);
        break;
    case ExplorerCommand::Clear:
        apply_pending_window(state);
        break;
    case ExplorerCommand::NumX:
        // The count across has a limit of its own, while the other two integer fields share
        // FIELD_LIMIT.
        edit_int_field(ROW_NUM_X, FIELD_LIMIT_NUM_X, state.params.numX);
        break;
    case ExplorerCommand::NumY:
        edit_int_field(ROW_NUM_Y, FIELD_LIMIT, state.params.numY);
        break;
    case ExplorerCommand::Iterations:
        edit_int_field(ROW_ITERATIONS, FIELD_LIMIT, state.params.iterations);
        break;
    case ExplorerCommand::XMin:
        edit_window_field(state, ROW_X_MIN, &ViewWindow::xMin);
        break;
    case ExplorerCommand::XMax:
        edit_window_field(state, ROW_X_MAX, &ViewWindow::xMax);
        break;
    case ExplorerCommand::YMin:
        edit_window_field(state, ROW_Y_MIN, &ViewWindow::yMin);
        break;
    case ExplorerCommand::YMax:
        edit_window_field(state, ROW_Y_MAX, &ViewWindow::yMax);
        break;
    }
    return true;
}
