#include "host/web/web.h"

#include <emscripten.h>

#include <cstring>
#include <string>

#include "core/explorer.h"
#include "host/common/screenshot_chunks.h"
#include "host/common/state_json.h"
#include "host/desktop/frame.h"
#include "host/web/web_input.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"

// The page side of the host (page/page.js defines Module.egabrotPage).

EM_JS(int, page_mouse_wanted, (), { return Module.egabrotPage.mouse ? 1 : 0; });

// Shows a frame: 640x350 pixels, 4 bytes each, ARGB words in memory order.
EM_JS(void, page_present, (const uint32_t* pixels),
      { Module.egabrotPage.present(HEAPU8.subarray(pixels, pixels + 640 * 350 * 4)); });

// Lets the browser run a task's turn (events, painting) and comes back.
EM_ASYNC_JS(void, page_yield, (), { await Module.egabrotPage.yieldTurn(); });

// Sleeps until the page brings input or `ms` go by.
EM_ASYNC_JS(void, page_sleep, (int ms), { await Module.egabrotPage.sleep(ms); });

// The explorer waits settled with nothing to hand over.
EM_JS(void, page_settled, (), { Module.egabrotPage.settled(); });

EM_JS(void, page_ended, (), { Module.egabrotPage.ended(); });

namespace {

struct CursorLook {
    bool visible;
    int16_t x, y;
    bool operator==(const CursorLook&) const = default;
};

struct Web {
    int pollCountdown;
    double nextTurn; // when the browser gets its next turn, in ms of emscripten_get_now
    uint32_t shownEga;
    CursorLook shownCursor;
    bool presented;
    bool mouse;
    bool exited;
};

Web web;

} // namespace

// How many polls go by between two looks at the clock: as on the desktop, a
// look costs some tens of nanoseconds and 64 polls take well under a frame.
static constexpr int POLL_CLOCK_INTERVAL = 64;
// The explorer gives the browser a turn this often while it runs: about one
// display frame, so a drawing is seen as it grows and STOP is taken at once.
static constexpr double TURN_MS = 16;
// A quiet wait sleeps this long at most; input wakes it at once.
static constexpr int QUIET_SLEEP_MS = 1000;

static uint32_t framePixels[EGA_WIDTH * EGA_HEIGHT];
static uint8_t screenIndexes[EGA_WIDTH * EGA_HEIGHT];
static uint8_t shownScreen[EGA_WIDTH * EGA_HEIGHT];

static CursorLook cursor_look() {
    if (!mdrv_cursor_visible()) return CursorLook{false, 0, 0};
    return CursorLook{true, mdrv.x, mdrv.y};
}

// Presents the frame when the screen or the cursor changed since the last
// one. Display-memory writes that leave the screen as it was (the rubber
// band redraws its outline at every pass) present nothing.
static void present_if_changed() {
    const bool cursorMoved = !(cursor_look() == web.shownCursor);
    if (web.presented && !cursorMoved && ega.generation == web.shownEga) return;
    static uint8_t now[EGA_WIDTH * EGA_HEIGHT];
    ega_snapshot(now);
    web.shownEga = ega.generation;
    if (web.presented && !cursorMoved && std::memcmp(now, shownScreen, sizeof now) == 0) return;
    std::memcpy(shownScreen, now, sizeof now);
    frame_build(framePixels, EGA_WIDTH * 4);
    web.shownCursor = cursor_look();
    web.presented = true;
    page_present(framePixels);
}

static void take_turn() {
    present_if_changed();
    page_yield();
    web.nextTurn = emscripten_get_now() + TURN_MS;
}

void host_poll() {
    web_input_at_poll();
    if (--web.pollCountdown > 0) return;
    web.pollCountdown = POLL_CLOCK_INTERVAL;
    if (emscripten_get_now() >= web.nextTurn) take_turn();
}

void host_wait(HostWait why) {
    if (web_input_at_wait(why) == WebWait::Busy) {
        // Not settled yet, or input was just handed over: the explorer goes
        // on at once, and the browser still gets its turns.
        if (emscripten_get_now() >= web.nextTurn) take_turn();
        return;
    }
    present_if_changed();
    page_settled();
    page_sleep(QUIET_SLEEP_MS);
    web.nextTurn = emscripten_get_now() + TURN_MS;
}

// The page's keys. Named keys and Alt combinations are made here from the
// BIOS table; typed characters (and Ctrl+letter as its control character)
// come as characters.
void web_key_named(int namedKey, unsigned mods) {
    if (namedKey < 0 || namedKey > static_cast<int>(NamedKey::F12)) return;
    if (auto key = bios_named_key(static_cast<NamedKey>(namedKey), mods)) web_input_push_key(*key);
}

void web_key_char(int ch) {
    if (ch < 1 || ch > 0xFF) return;
    if (auto key = bios_char_key(static_cast<uint8_t>(ch))) web_input_push_key(*key);
}

// Alt with the digit row: 1..9 give 78h..80h, 0 gives 81h.
static constexpr uint8_t ALT_DIGIT_1 = 0x78;
static constexpr uint8_t ALT_DIGIT_0 = 0x81;

void web_key_alt(int letterOrDigit) {
    if (letterOrDigit >= 'a' && letterOrDigit <= 'z') {
        web_input_push_key(BiosKey{bios_char_key(static_cast<uint8_t>(letterOrDigit))->scan, 0});
    } else if (letterOrDigit >= '1' && letterOrDigit <= '9') {
        web_input_push_key(BiosKey{static_cast<uint8_t>(ALT_DIGIT_1 + letterOrDigit - '1'), 0});
    } else if (letterOrDigit == '0') {
        web_input_push_key(BiosKey{ALT_DIGIT_0, 0});
    }
}

void web_key_word(int word) {
    if (word < 0 || word > 0xFFFF) return;
    web_input_push_key(BiosKey{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)});
}

void web_pointer(int x, int y) {
    if (web.mouse) web_input_push_move(x, y);
}

void web_press(int button) {
    if (web.mouse) web_input_push_press(button);
}

const char* web_play(const char* script) {
    static std::string error;
    error.clear();
    if (!script || web_input_play(script, error)) return nullptr;
    return error.c_str();
}

const char* web_record() {
    return web_input_record().c_str();
}

const char* web_state() {
    static std::string text;
    text = state_json(explorerState, mousePresent != 0, web.exited);
    return text.c_str();
}

const uint8_t* web_screen() {
    ega_snapshot(screenIndexes);
    return screenIndexes;
}

const uint8_t* web_png_chunks(int* physSize, int* textSize) {
    static std::string data;
    const auto chunks = screenshot_chunks(explorerState);
    data = chunks[0].data + chunks[1].data;
    *physSize = static_cast<int>(chunks[0].data.size());
    *textSize = static_cast<int>(chunks[1].data.size());
    return reinterpret_cast<const uint8_t*>(data.data());
}

const uint8_t* web_palette() {
    static uint8_t rgb[16 * 3];
    for (int c = 0; c < 16; ++c) {
        rgb[c * 3] = ega_default_palette[c].r;
        rgb[c * 3 + 1] = ega_default_palette[c].g;
        rgb[c * 3 + 2] = ega_default_palette[c].b;
    }
    return rgb;
}

int main() {
    web = Web{};
    web.mouse = page_mouse_wanted() != 0;
    web.pollCountdown = POLL_CLOCK_INTERVAL;
    con_reset();
    mdrv_install(web.mouse);
    web_input_reset(web.mouse);
    // EXIT returns here; sys_exit has no way back in a build without
    // exceptions and ends the module, which the page reports the same way.
    explorer_main();
    web.exited = true;
    present_if_changed();
    page_ended();
    return 0;
}
