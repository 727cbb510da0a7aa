// SPDX-License-Identifier: MIT
#include "host/web/web.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "core/explorer.h"
#include "core/render.h"
#include "host/pace/host_loop.h"
#include "host/picture/frame.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/web/movie_replay.h"
#include "host/web/panel_view.h"
#include "mouse/mouse.h"
#include "platform/ega_adapter.h"
#include "state/machine_state.h"

// The page side of the host (page/explorer.js defines Module.egabrotPage).

EM_JS(int, page_mouse_wanted, (), { return Module.egabrotPage.mouse ? 1 : 0; });

// A touch screen's page keeps the driver's cursor out of its frames until
// the first pointer event.
EM_JS(int, page_cursor_after_pointer, (),
      { return Module.egabrotPage.cursorAfterPointer ? 1 : 0; });

// Shows a frame: 640x350 pixels of 4 bytes, red, green, blue and alpha, as a
// canvas's image data holds them.
EM_JS(void, page_present, (const uint32_t* pixels),
      { Module.egabrotPage.present(HEAPU8.buffer, pixels); });

// Lets the browser run a task's turn (events, painting) and comes back.
EM_ASYNC_JS(void, page_yield, (), { await Module.egabrotPage.yieldTurn(); });

// Sleeps until the page brings input or `ms` go by.
EM_ASYNC_JS(void, page_sleep, (int ms), { await Module.egabrotPage.sleep(ms); });

// The explorer waits settled with nothing to hand over.
EM_JS(void, page_settled, (), { Module.egabrotPage.settled(); });

EM_JS(void, page_ended, (), { Module.egabrotPage.ended(); });

namespace {

struct Web {
    HostLoop loop;
    double nextTurn; // when the browser gets its next turn, in ms of emscripten_get_now
    double lookMs;   // the clock the host loop read at its last look, the same way
    bool mouse;
    bool exited;
};

Web web;
// The period machine the page draws at (period_machines.h). Apart from
// `web`, which main resets: the page may choose the machine before main runs.
Pacer pacer;

} // namespace

// The explorer gives the browser a turn this often while it runs: about one
// display frame, so a drawing is seen as it grows and STOP is taken at once.
static constexpr double TURN_MS = 16;
// A quiet wait sleeps this long at most; input wakes it at once.
static constexpr int QUIET_SLEEP_MS = 1000;

static uint32_t framePixels[EGA_WIDTH * EGA_HEIGHT];

// frame_build's ARGB words, 0xAARRGGBB, into a canvas's byte order: red
// first in memory, which on little-endian wasm is the word 0xAABBGGRR.
static void argb_to_canvas(uint32_t* pixels, int count) {
    for (int n = 0; n < count; ++n) {
        const uint32_t v = pixels[n];
        pixels[n] = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
    }
}

static void present_if_changed() {
    if (!frame_due()) return;
    frame_build(frame_latest(), framePixels, EGA_WIDTH * 4);
    frame_shown();
    argb_to_canvas(framePixels, EGA_WIDTH * EGA_HEIGHT);
    page_present(framePixels);
}

bool web_turn_due() {
    return emscripten_get_now() >= web.nextTurn;
}

void web_yield() {
    page_yield();
    web.nextTurn = emscripten_get_now() + TURN_MS;
}

void web_sleep_for_good() {
    for (;;)
        page_sleep(QUIET_SLEEP_MS);
}

static void take_turn() {
    present_if_changed();
    web_yield();
}

int64_t web_now_ns() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

Pacer& web_pacer() {
    return pacer;
}

bool web_mouse() {
    return web.mouse;
}

bool web_exited() {
    return web.exited;
}

void web_ignore_output(const ScriptCommand&) {}

// A played script's back and forward lines go through the history as in a
// headless run (one with nowhere to go changes nothing and is told among the
// page's warnings); its screenshot and state lines write nothing.
static void play_output(const ScriptCommand& cmd) {
    const bool back = cmd.action == ScriptAction::Back;
    if (!back && cmd.action != ScriptAction::Forward) return;
    if (back ? history_back() : history_forward()) return;
    const ScriptError nowhere{cmd.line, back ? "nothing to go back to; back ignored"
                                             : "nothing to go forward to; forward ignored"};
    std::fprintf(stderr, "egabrot: %s\n", script_error_text(nowhere).c_str());
}

// The page's part of the host loop (host/pace/host_loop.h).
struct PageLoop {
    // A look at the clock is a call out to performance.now(), some hundreds
    // of nanoseconds (at the window's one look in 64 polls the looks took 7
    // to 10 per cent of a drawing); at most polls between looks, on the
    // default view, the looks take under 2 per cent of the drawing.
    static constexpr int MIN_POLLS_PER_LOOK = 16;

    static int64_t now_ns() {
        web.lookMs = emscripten_get_now();
        return static_cast<int64_t>(web.lookMs * 1e6);
    }
    // The browser's turn, when it is due by the clock the look has just
    // read (host_loop_look): one call out, not two.
    static void look() {
        if (web.lookMs >= web.nextTurn) take_turn();
    }
    static Pacer& pacer() { return ::pacer; }
    // A paced drawing sleeps off its lead over the machine in the page's
    // sleep, which input ends at once; the frames go on meanwhile.
    static int64_t pace_piece_ns() { return static_cast<int64_t>(TURN_MS * 1e6); }
    static void pace_sleep(int64_t ns) {
        present_if_changed();
        page_sleep(static_cast<int>((ns + 999'999) / 1'000'000));
        web.nextTurn = emscripten_get_now() + TURN_MS;
    }
    static bool pace_frame() { return feeder_live_waiting(); }
    // The browser still gets its turns.
    static void wait_busy() {
        if (web_turn_due()) take_turn();
    }
    // Sleeps until the page brings input, as the window does.
    static void wait_settled() {
        present_if_changed();
        panel_view_settled();
        page_settled();
        page_sleep(QUIET_SLEEP_MS);
        web.nextTurn = emscripten_get_now() + TURN_MS;
    }
};

void host_poll() {
    if (movie_replaying()) {
        movie_replay_poll();
        return;
    }
    host_loop_poll<PageLoop>(web.loop);
}

void host_polls_skipped(uint32_t polls) {
    host_loop_polls_skipped(web.loop, polls);
}

void host_wait(HostWait why) {
    if (movie_replaying()) {
        movie_replay_wait(why);
        return;
    }
    panel_view_wait(why);
    host_loop_wait<PageLoop>(why);
}

int main() {
    web = Web{};
    web.loop = host_loop_start<PageLoop>();
    web.mouse = page_mouse_wanted() != 0;
    if (movie_replay_wanted()) movie_replay_main(web.mouse);
    frame_watch_reset();
    frame_keep_cursor_out(page_cursor_after_pointer() != 0);
    machine_state_reset(web.mouse);
    feeder_reset();
    feeder_set_output(play_output);
    history_start(true, script_record_header(web.mouse));
    render_warm_up();
    // EXIT returns here; sys_exit's HostStop is caught nowhere and ends the
    // module, which the page reports the same way.
    history_explorer_loop();
    web.exited = true;
    present_if_changed();
    page_ended();
    return 0;
}
