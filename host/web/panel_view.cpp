// SPDX-License-Identifier: MIT
#include "host/web/panel_view.h"

#include <cstdint>
#include <string>

#include "core/explorer.h"
#include "core/render.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

namespace {

struct PanelView {
    int selection = 0; // 0 none, 1 the first corner awaited, 2 the opposite one
    int drawing = 0;   // 0 none yet, 2 drawn, 3 stopped
    uint64_t drawingsEnded = 0;
};
PanelView view;

// The span that ended at the last wait.
int spanSelection = 0;
uint32_t keyChecksSeen = 0, positionReadsSeen = 0;

} // namespace

void panel_view_wait(HostWait why) {
    const uint32_t keyChecks = con_key_checks(), positionReads = mdrv_position_reads();
    const bool looksForKeys = keyChecks != keyChecksSeen;
    const bool readsPointer = positionReads != positionReadsSeen;
    keyChecksSeen = keyChecks;
    positionReadsSeen = positionReads;
    spanSelection = why == HostWait::Blocked || looksForKeys ? 0 : readsPointer ? 2 : 1;
}

void panel_view_settled() {
    view.selection = spanSelection;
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
    json = std::string("{\"selection\":") + std::to_string(view.selection) + ",\"pointer\":[" +
           std::to_string(mdrv.x) + "," + std::to_string(mdrv.y) + "],\"drawing\":\"" +
           drawings[renderProgress.drawing ? 1 : view.drawing] + "\"}";
    return json.c_str();
}
