// SPDX-License-Identifier: MIT
#include "host/web/page_api.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/explorer.h"
#include "core/render.h"
#include "host/pace/pacer.h"
#include "host/pace/period_machines.h"
#include "host/picture/frame.h"
#include "host/picture/png.h"
#include "host/picture/screenshot_chunks.h"
#include "host/session/bios_keys.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/session_file.h"
#include "host/text/state_json.h"
#include "host/web/panel_view.h"
#include "host/web/web.h"
#include "mouse/mouse.h"
#include "platform/ega_adapter.h"

// The page's keys, made into key words by the BIOS table.
static bool push_key(std::optional<BiosKey> key) {
    // A key the table does not have pushes nothing, and the false returned here reaches the page
    // as 0 from the callers that pass it on.
    if (key) feeder_push_now(script_key(*key));
    return key.has_value();
}

int web_key(const char* name) {
    return name && push_key(bios_key_parse(name));
}

void web_key_char(int ch) {
    // The range is checked before the cast, which would otherwise turn 0x141 into 0x41 and push a
    // different key.
    if (ch >= 1 && ch <= 0xFF) push_key(bios_char_key(static_cast<uint8_t>(ch)));
}

int web_key_alt(int key) {
    // Below 0x80 the cast to char keeps the value whether char is signed or not.
    return key > 0 && key < 0x80 && push_key(bios_alt_key(static_cast<char>(key)));
}

int web_key_ctrl(int key) {
    return key > 0 && key < 0x80 && push_key(bios_ctrl_key(static_cast<char>(key)));
}

void web_key_keypad_centre() {
    push_key(BIOS_KEYPAD_CENTRE);
}

// The pointer's moves and presses go in as panel_view has them: a move
// only where the explorer reads it.
void web_pointer(int x, int y) {
    if (!web_mouse()) return;
    frame_keep_cursor_out(false);
    panel_view_pointer(x, y);
}

void web_press(int button) {
    if (web_mouse() && (button == 0 || button == 1)) panel_view_press(button);
}

double web_drawings_ended() {
    // A double reaches JavaScript as a plain number and holds whole counts exactly up to 2^53.
    return static_cast<double>(render_drawings_ended());
}

double web_actions() {
    return static_cast<double>(feeder_actions());
}

// The record that leads to the screen shown (the history's).
const char* web_record() {
    // Static, so the pointer returned outlives the call; the next call overwrites the text, so the
    // page must copy it first.
    static std::string record;
    record = history_record();
    return record.c_str();
}

int web_history_go(int point) {
    // A negative point is refused before the cast, which would make -1 the largest size_t.
    return point >= 0 && history_go(static_cast<size_t>(point));
}

int web_history_points() {
    return static_cast<int>(history_place().points);
}

const char* web_history_point_record(int point) {
    // A buffer apart from web_record's, so asking for one record leaves the other's text in place.
    // A negative point gives an empty string.
    static std::string record;
    record = point >= 0 ? history_point_record(static_cast<size_t>(point)) : "";
    return record.c_str();
}

const char* web_state() {
    static std::string text;
    text = state_json(explorerState, mousePresent != 0, web_exited());
    return text.c_str();
}

const uint8_t* web_screen() {
    // One byte for each pixel, refilled by each call: a caller that wants to keep a screen must
    // copy it.
    static uint8_t screenIndexes[EGA_WIDTH * EGA_HEIGHT];
    ega_snapshot(screenIndexes);
    return screenIndexes;
}

const char* web_speed_table() {
    static std::string json;
    json = "[";
    for (int i = 0; i < PERIOD_MACHINES; ++i) {
        if (i) json += ",";
        // The names go in unescaped, so the machine table must hold no double quotes or
        // backslashes in them, or the JSON breaks.
        json += std::string("{\"name\":\"") + periodMachines[i].name + "\",\"machine\":\"" +
                periodMachines[i].machine + "\"}";
    }
    json += "]";
    return json.c_str();
}

int web_speed(const char* name) {
    const int machine = name ? period_find(name) : -1;
    // Reached only for a name that was found; a null or unknown one leaves the pacer as it was and
    // returns a negative number.
    if (machine >= 0) pacer_set(web_pacer(), machine, false, web_now_ns());
    return machine;
}

const uint8_t* web_screenshot(int* size) {
    static std::string file;
    auto chunks = screenshot_chunks(explorerState);
    // The record travels in the picture itself, in the form session_file_decode reads back, so a
    // saved screenshot can reopen its session.
    chunks.push_back(session_file_chunk(history_record()));
    std::string error;
    if (!png_encode_screen(PngScreen::Exact, chunks, file, error)) {
        std::fprintf(stderr, "egabrot: the screenshot: %s\n", error.c_str());
        // Drops whatever the encoder may have left, so that the page sees a failure as size 0.
        file.clear();
    }
    *size = static_cast<int>(file.size());
    // The bytes stay in the static string, so they hold until the next screenshot replaces them.
    return reinterpret_cast<const uint8_t*>(file.data());
}
