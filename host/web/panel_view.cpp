// SPDX-License-Identifier: MIT
#include "host/web/panel_view.h"

#include <cstdint>
#include <string>

#include "core/explorer.h"
#include "core/render.h"
#include "host/picture/frame.h"
#include "host/session/feeder.h"
#include "host/session/script.h"
#include "panel/layout.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

namespace {

struct PanelView {
    int selection = 0;      // 0 none, 1 the first corner awaited, 2 the opposite one
    const char* field = ""; // the field being edited, by its state JSON name
    int drawing = 0;        // 0 none yet, 2 drawn, 3 stopped
    uint64_t drawingsEnded = 0;
};
PanelView view;

// The page's pointer while its moves are held back.
bool pointerHeld = false;
int16_t heldX = 0, heldY = 0;

// The span that ended at the last wait.
int spanSelection = 0;
bool spanBlocked = false;
uint32_t keyChecksSeen = 0, positionReadsSeen = 0;

} // namespace

void panel_view_pointer(int x, int y) {
    const ScriptCommand move = script_move(x, y);
    frame_cursor_at(move.x, move.y);
    if (view.selection == 2) {
        pointerHeld = false;
        feeder_push_now(move);
        return;
    }
    pointerHeld = true;
    heldX = move.x;
    heldY = move.y;
}

void panel_view_press(int button) {
    ScriptCommand press = script_press(button);
    if (pointerHeld) {
        press.moves = true;
        press.x = heldX;
        press.y = heldY;
        pointerHeld = false;
    }
    feeder_push_now(press);
}

void panel_view_wait(HostWait why) {
    const uint32_t keyChecks = con_key_checks(), positionReads = mdrv_position_reads();
    const bool looksForKeys = keyChecks != keyChecksSeen;
    const bool readsPointer = positionReads != positionReadsSeen;
    keyChecksSeen = keyChecks;
    positionReadsSeen = positionReads;
    spanSelection = why == HostWait::Blocked || looksForKeys ? 0 : readsPointer ? 2 : 1;
    spanBlocked = why == HostWait::Blocked;
}

// The field a blocked read outside the command loop edits: the hot key's,
// or the one the last press was on (the keyboard zoom, the other blocked
// read, is the explorer's without a mouse, and reads arrows).
static const char* field_edited() {
    if (!spanBlocked || explorer_awaiting_command()) return "";
    switch (explorerState.lastKey) {
    case 'x':
    case 'X':
        return "numX";
    case 'y':
    case 'Y':
        return "numY";
    case 'i':
    case 'I':
        return "iterations";
    case 0:
        break;
    default:
        return "";
    }
    if (!mdrv.installed) return "";
    static constexpr struct {
        int16_t row;
        const char* name;
    } FIELDS[] = {{ROW_NUM_X, "numX"}, {ROW_NUM_Y, "numY"}, {ROW_ITERATIONS, "iterations"},
                  {ROW_X_MIN, "xMin"}, {ROW_X_MAX, "xMax"}, {ROW_Y_MIN, "yMin"},
                  {ROW_Y_MAX, "yMax"}};
    const int16_t x = mdrv.pressX[0], y = mdrv.pressY[0];
    for (const auto& f : FIELDS) {
        const ScreenRect r = field_rect(f.row);
        if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return f.name;
    }
    return "";
}

void panel_view_settled() {
    view.selection = spanSelection;
    view.field = field_edited();
    if (view.selection == 2 && pointerHeld) {
        pointerHeld = false;
        feeder_push_now(script_move(heldX, heldY));
    }
    if (render_drawings_ended() == view.drawingsEnded) return;
    view.drawingsEnded = render_drawings_ended();
    const RenderParams& p = explorerState.params;
    const int64_t grid = p.numX < 3 || p.numY < 3 ? 0 : int64_t{p.numX - 2} * (p.numY - 2);
    const int64_t polled = (renderProgress.total - renderProgress.atStart).samples;
    view.drawing = polled < grid ? 3 : 2;
}

const char* web_panel() {
    static std::string json;
    static const char* const drawings[] = {"none", "drawing", "drawn", "stopped"};
    json = std::string("{\"selection\":") + std::to_string(view.selection) + ",\"field\":\"" +
           view.field + "\",\"pointer\":[" + std::to_string(pointerHeld ? heldX : mdrv.x) + "," +
           std::to_string(pointerHeld ? heldY : mdrv.y) + "],\"drawing\":\"" +
           drawings[renderProgress.drawing ? 1 : view.drawing] + "\"}";
    return json.c_str();
}
