#include "core/explorer.h"

#include "core/render.h"
#include "core/zoom.h"
#include "ega/grid.h"
#include "mouse/mouse.h"
#include "panel/fields.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/gfx.h"

ExplorerState explorerState;

// The doubles nearest to -2.2, 1.2, -1.7 and 1.7.
constexpr ViewWindow DEFAULT_WINDOW = {-2.2, 1.2, -1.7, 1.7};
constexpr RenderParams DEFAULT_PARAMS = {400, 300, 60};
// 1.0e15 has no float; the nearest, 999999986991104, is what every test compares with.
constexpr float DEFAULT_ESCAPE_BOUND = 1.0e15f;

constexpr int16_t PLOT_X1 = 28, PLOT_Y1 = 22, PLOT_X2 = 428, PLOT_Y2 = 322;
constexpr int16_t GRID_COLOUR = 15;

// Panel rows of the seven fields.
constexpr int16_t ROW_NUM_X = 10, ROW_NUM_Y = 11, ROW_ITERATIONS = 12;
constexpr int16_t ROW_X_MIN = 13, ROW_X_MAX = 14, ROW_Y_MIN = 15, ROW_Y_MAX = 16;
constexpr int16_t REAL_VALUE_COLUMN = 65;

// One entry of the command table: its hit rectangle (both corners included)
// and its two keys (0 for none; a key byte of 0 never matches).
struct CommandEntry {
    int16_t x1, y1, x2, y2;
    uint8_t key, altKey;
    ExplorerCommand command;
};

// Walked in this order and the first match runs, so a point on a border that
// two rectangles share goes to the earlier entry. The YMIN rectangle reaches
// y 212, two pixels into text row 16; YMAX keeps the remaining 12.
static const CommandEntry commandTable[] = {
    {460, 231, 516, 259, 's', 'S', ExplorerCommand::Start},
    {572, 287, 628, 315, 'e', 'E', ExplorerCommand::Exit},
    {516, 287, 572, 315, 'z', 'Z', ExplorerCommand::Zoom},
    {516, 259, 572, 287, 'g', 'G', ExplorerCommand::Grid},
    {572, 259, 628, 287, 'r', 'R', ExplorerCommand::Reset},
    {572, 231, 628, 259, 'c', 'C', ExplorerCommand::Clear},
    {460, 126, 628, 140, 'x', 'X', ExplorerCommand::NumX},
    {460, 140, 628, 154, 'y', 'Y', ExplorerCommand::NumY},
    {460, 154, 628, 168, 'i', 'I', ExplorerCommand::Iterations},
    {460, 168, 628, 182, 0, 0, ExplorerCommand::XMin},
    {460, 182, 628, 196, 0, 0, ExplorerCommand::XMax},
    {460, 196, 628, 212, 0, 0, ExplorerCommand::YMin},
    {460, 212, 628, 224, 0, 0, ExplorerCommand::YMax},
};

void explorer_main() {
    gfx_set_mode(GFX_MODE_EGA_HIRES);
    gfx_set_origin(0, 0);
    init_explorer(explorerState);
    for (;;) {
        const bool pressed = wait_for_event(explorerState);
        if (!run_command(explorerState, pressed)) return;
    }
}

void init_explorer(ExplorerState& state) {
    draw_screen(PLOT_COLOR, PANEL_COLOR, FRAME_COLOR, RULE_COLOR);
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
        presses = mouse_presses(0);
        keyReady = con_key_ready();
        if (presses != 0 || keyReady != 0) break;
        sys_idle();
    }
    state.lastKey = 0;
    if (keyReady != 0) state.lastKey = static_cast<uint8_t>(con_get_key());
    return presses != 0;
}

void apply_pending_window(ExplorerState& state) {
    gfx_set_color(0);
    gfx_rectangle(GFX_FILL, PLOT_X1, PLOT_Y1, PLOT_X2, PLOT_Y2);
    gfx_set_color(FRAME_COLOR);
    gfx_rectangle(GFX_BORDER, PLOT_X1, PLOT_Y1, PLOT_X2, PLOT_Y2);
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
    if (key != 0 && (key == entry.key || key == entry.altKey)) return true;
    return pressed && mouse_hit(1, entry.x1, entry.y1, entry.x2, entry.y2) != 0;
}

ExplorerCommand find_command(bool pressed, uint8_t key) {
    for (const CommandEntry& entry : commandTable)
        if (entry_matches(entry, pressed, key)) return entry.command;
    return ExplorerCommand::None;
}

// A real field edits the current window, and the pending window takes the
// same value, so a later CLR keeps it.
static void edit_window_field(ExplorerState& state, int16_t row, double ViewWindow::*field) {
    edit_real_field(row, state.current.*field);
    state.pending.*field = state.current.*field;
}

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
