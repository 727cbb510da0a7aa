// SPDX-License-Identifier: MIT
#include "host/web/web.h"

#include <emscripten.h>

#include <string>

#include "core/explorer.h"
#include "core/render.h"
#include "host/pace/host_loop.h"
#include "host/picture/frame.h"
#include "host/session/feeder.h"
#include "host/web/movie_replay.h"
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
    bool mouse;
    bool exited;
    std::string record; // the session so far, as a headless script
};

Web web;
// The period machine the page draws at (period.h). Apart from `web`, which
// main resets: the page may choose the machine before main runs.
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

<<<<<<< HEAD
// A paced drawing sleeps off its lead over the machine in the page's sleep,
// which input ends at once; the frames go on meanwhile.
static int64_t now_ns() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

// A played link replays at full speed: it is the session so far, caught up.
static bool paced() {
    return renderProgress.drawing && pacer_machine(pacer) != PERIOD_MAX && !feeder_replaying();
}

// pacer_pace's loop, written out: Asyncify unwinds only through direct
// calls (ASYNCIFY_IGNORE_INDIRECT), and pacer_pace sleeps through its host's
// function pointers.
static void pace() {
    static constexpr int64_t FRAME_NS = static_cast<int64_t>(TURN_MS * 1e6);
    if (pacer_input_came(pacer)) return;
    int64_t lead = pacer_lead(pacer, now_ns());
    if (lead < PACER_MIN_SLEEP_NS) return;
    while (lead > 0) {
        present_if_changed();
        page_sleep(static_cast<int>((std::min(lead, FRAME_NS) + 999'999) / 1'000'000));
        web.nextTurn = emscripten_get_now() + TURN_MS;
        if (feeder_live_waiting()) return;
        lead = pacer_lead(pacer, now_ns());
    }
}

// Looks at the clock and takes the browser's turn when it is due.
static void look() {
    const double now = emscripten_get_now();
    const double since = now - web.lastLook;
    if (since < LOOK_MS / 2)
        web.pollsPerLook = std::min(web.pollsPerLook * 2, MAX_POLLS_PER_LOOK);
    else if (since > LOOK_MS * 2)
        web.pollsPerLook = std::max(web.pollsPerLook / 2, MIN_POLLS_PER_LOOK);
    web.pollCountdown = web.pollsPerLook;
    web.lastLook = now;
    if (now >= web.nextTurn) take_turn();
    // A paced drawing looks at every poll: its polls come slowly, and each
    // may have to wait.
    if (paced()) {
        web.pollCountdown = 1;
        pace();
    }
}

static void film_poll();
static void film_wait(HostWait why);

void host_poll() {
    if (filming) {
        film_poll();
        return;
    }
    feeder_poll();
    if (--web.pollCountdown <= 0) look();
    // The credit the feeder granted ends before the next look at the clock.
    poll_credit_cap(static_cast<uint32_t>(web.pollCountdown - 1));
}

void host_polls_skipped(uint32_t polls) {
    feeder_count_polls(polls);
    web.pollCountdown -= static_cast<int>(polls);
}

// Input is handed over at the waits where the explorer has settled, by the
// feeder's rules, as in the other hosts. Before that, or once something was
// handed over, the explorer goes on at once and the browser still gets its
// turns. With nothing left it sleeps until the page brings input, which is
// then handed over in this same wait, as the window does.
void host_wait(HostWait why) {
    if (filming) {
        film_wait(why);
        return;
    }
    if (feeder_wait(why) != FeederWait::Empty) {
        if (emscripten_get_now() >= web.nextTurn) take_turn();
        return;
    }
    present_if_changed();
    page_settled();
    page_sleep(QUIET_SLEEP_MS);
    web.nextTurn = emscripten_get_now() + TURN_MS;
    feeder_wait_more(why);
}

// The drawing the workers compute chunks of, for the chunks the loop
// computes for them while it waits.
static ChunkJob chunkJob;

// A drawing's chunks by the page's workers. A chunk number fits an int:
// at most 16 chunks a row of 32765 rows.
bool host_chunks_begin(const ChunkJob& job) {
    if (job.chunks > INT_MAX) return false;
    chunkJob = job;
    return page_chunks_begin(job.numX, job.iterations, job.threshold, job.baseRe, job.baseIm,
                             job.planeStepX, job.planeStepY, job.chunkSamples, job.chunksPerRow,
                             static_cast<int>(job.chunks), static_cast<int>(job.kernel)) != 0;
}

// Asking for a chunk that is not there yet sleeps in the browser (Asyncify)
// until a worker's message brings it, or until the pool gives up on it (a
// worker the system has not let run for a while): the page's thread never
// spins, and one stalled worker does not hold the drawing up.
HostChunk host_chunk_take(int64_t chunk, int16_t* counts) {
    static int16_t helped[CHUNK_SAMPLES];
    for (bool waited = false;; waited = true) {
        const int got = page_chunk_take(static_cast<int>(chunk), counts);
        if (got > 0) return HostChunk::Given;
        if (got < 0) return HostChunk::Lost;
        if (waited) return HostChunk::Late;
        // Meanwhile the loop computes chunks ahead that no worker has, as
        // the native loop does, up to the browser's next turn.
        for (int ahead; emscripten_get_now() < web.nextTurn &&
                        (ahead = page_chunk_help(static_cast<int>(chunk))) >= 0;)
            page_chunk_put(ahead, helped, chunk_counts(chunkJob, ahead, helped));
        page_chunk_wait(static_cast<int>(chunk));
    }
}

void host_chunk_done(int64_t chunk) {
    page_chunk_done(static_cast<int>(chunk));
}

void host_chunks_end() {
    page_chunks_end();
}

// The page's keys, made into key words by the BIOS table.
static bool push_key(std::optional<BiosKey> key) {
    if (key) feeder_push_now(script_key(*key));
    return key.has_value();
}

int web_key(const char* name) {
    return name && push_key(bios_key_parse(name));
}

void web_key_char(int ch) {
    if (ch >= 1 && ch <= 0xFF) push_key(bios_char_key(static_cast<uint8_t>(ch)));
}

int web_key_alt(int key) {
    return key > 0 && key < 0x80 && push_key(bios_alt_key(static_cast<char>(key)));
}

int web_key_ctrl(int key) {
    return key > 0 && key < 0x80 && push_key(bios_ctrl_key(static_cast<char>(key)));
}

void web_key_keypad_centre() {
    push_key(BIOS_KEYPAD_CENTRE);
}

void web_pointer(int x, int y) {
    if (!web.mouse) return;
    frame_keep_cursor_out(false);
    feeder_push_now(script_move(x, y));
}

void web_press(int button) {
    if (web.mouse && (button == 0 || button == 1)) feeder_push_now(script_press(button));
}

// A script played in slices: the commands of its whole lines so far, and
// the bytes of the line it was cut in.
namespace {
struct Playing {
    std::vector<ScriptCommand> commands;
    std::string rest;
    int lines = 0; // line ends read so far
    bool failed = false;
    std::string error;
};
Playing playing;
} // namespace

// Parses whole lines that follow playing.lines earlier ones. script_parse_each
// numbers lines from 1 and drops a byte-order mark at the start of its text,
// which only the script's own start may hold: a later part that starts with
// those bytes is parsed behind a line end, its numbers one higher.
static bool play_lines(std::string_view text) {
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::string behindLineEnd;
    int before = playing.lines;
    if (playing.lines > 0 && text.substr(0, byteOrderMark.size()) == byteOrderMark) {
        behindLineEnd = "\n" + std::string(text);
        text = behindLineEnd;
        --before;
    }
    playing.lines += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    ScriptError parseError, refused;
    const bool ok = script_parse_each(
        text,
        [before, &refused](ScriptCommand&& cmd) {
            cmd.line += before;
            // The page's views are the browser's history entries: a played
            // script cannot walk them, and is refused rather than played
            // otherwise than headless.
            if ((cmd.action == ScriptAction::Back || cmd.action == ScriptAction::Forward) &&
                refused.line == 0)
                refused = {cmd.line,
                           std::string(cmd.action == ScriptAction::Back ? "back" : "forward") +
                               " is not played on the page (its Back and Forward walk the "
                               "views)"};
            playing.commands.push_back(std::move(cmd));
        },
        parseError);
    if (!ok)
        parseError.line += before;
    else if (refused.line == 0)
        return true;
    else
        parseError = refused;
    playing.error = script_error_text(parseError);
    playing.failed = true;
    playing.commands.clear();
    playing.rest.clear();
    return false;
}

void web_play_begin() {
    playing = Playing{};
}

const char* web_play_slice(const char* bytes, int size) {
    if (playing.failed) return playing.error.c_str();
    if (!bytes || size <= 0) return nullptr;
    playing.rest.append(bytes, static_cast<size_t>(size));
    const size_t end = playing.rest.rfind('\n');
    if (end == std::string::npos) return nullptr;
    if (!play_lines(std::string_view(playing.rest).substr(0, end + 1)))
        return playing.error.c_str();
    playing.rest.erase(0, end + 1);
    return nullptr;
}

const char* web_play_end() {
    if (!playing.failed && !playing.rest.empty()) play_lines(playing.rest);
    if (playing.failed) return playing.error.c_str();
    for (ScriptCommand& cmd : playing.commands)
        feeder_push(std::move(cmd));
    playing = Playing{};
    return nullptr;
}

void web_play_cancel() {
    playing = Playing{};
}

const char* web_play(const char* script) {
    if (!script) return nullptr;
    web_play_begin();
    const char* error = web_play_slice(script, static_cast<int>(std::strlen(script)));
    return error ? error : web_play_end();
}

double web_drawings_ended() {
    return static_cast<double>(render_drawings_ended());
}

double web_actions() {
    return static_cast<double>(feeder_actions());
}

const char* web_record() {
    web.record += feeder_take_record();
    return web.record.c_str();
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

const char* web_speed_table() {
    static std::string json;
    json = "[";
    for (int i = 0; i < PERIOD_MACHINES; ++i) {
        if (i) json += ",";
        json += std::string("{\"name\":\"") + periodMachines[i].name + "\",\"machine\":\"" +
                periodMachines[i].machine + "\"}";
    }
    json += "]";
    return json.c_str();
}

int web_speed(const char* name) {
    const int machine = name ? period_find(name) : -1;
    if (machine >= 0) pacer_set(pacer, machine, false, now_ns());
    return machine;
}

const uint8_t* web_record_chunk(int* headSize, int* recordSize) {
    static std::string data;
    web_record();
    data = std::string(SESSION_CHUNK_KEYWORD) + '\0' + '\0';
    *headSize = static_cast<int>(data.size());
    *recordSize = static_cast<int>(web.record.size());
    data += web.record;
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

// A played script's screenshot and state lines name files, which a page
// cannot write: they are carried out as nothing, and take their wait as in a
// headless run, so the session and its record keep the script's timing.
static void ignore_output(const ScriptCommand&) {}

// The replay gives the browser its turns too, so the page stays live while
// a long session is made into a movie.
static void film_poll() {
    feeder_poll();
    // A movie looks at the screen at every poll: none may be skipped.
    poll_credit_revoke();
    movie_look();
    if (--web.pollCountdown > 0) return;
    web.pollCountdown = MAX_POLLS_PER_LOOK;
    if (emscripten_get_now() < web.nextTurn) return;
    page_yield();
    web.nextTurn = emscripten_get_now() + TURN_MS;
}

// Hands the movie to the page, then sleeps for good: the page lets the
// module go.
[[noreturn]] static void film_done(bool made) {
    const std::string bytes = made ? movie_bytes(false, screenshot_chunks(explorerState)) : "";
    movie_stop();
    page_movie_done(bytes.data(), static_cast<int>(bytes.size()));
=======
void web_sleep_for_good() {
>>>>>>> main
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

std::string& web_record_so_far() {
    return web.record;
}

void web_ignore_output(const ScriptCommand&) {}

// The page's part of the host loop (host/pace/host_loop.h).
struct PageLoop {
    // A look at the clock is a call out to performance.now(), some hundreds
    // of nanoseconds (at the window's one look in 64 polls the looks took 7
    // to 10 per cent of a drawing). 512 polls are 256 samples, some
    // milliseconds at the worst, while on the default view the looks then
    // take under 2 per cent of the drawing.
    static constexpr int MIN_POLLS_PER_LOOK = 16;
    static constexpr int MAX_POLLS_PER_LOOK = 512;
    static constexpr int64_t LOOK_NS = 500'000;

    static int64_t now_ns() { return web_now_ns(); }
    static void after_feeder() {}
    // The browser's turn, when it is due.
    static void look() {
        if (web_turn_due()) take_turn();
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
    host_loop_wait<PageLoop>(why);
}

int main() {
    web = Web{};
    web.loop = host_loop_start<PageLoop>();
    web.mouse = page_mouse_wanted() != 0;
    web.record = script_record_header(web.mouse);
    if (movie_replay_wanted()) movie_replay_main(web.mouse);
    frame_watch_reset();
    frame_keep_cursor_out(page_cursor_after_pointer() != 0);
    machine_state_reset(web.mouse);
    feeder_reset();
    feeder_record(true);
    feeder_set_output(web_ignore_output);
    render_warm_up();
    // EXIT returns here; sys_exit has no way back in a build without
    // exceptions and ends the module, which the page reports the same way.
    explorer_main();
    web.exited = true;
    present_if_changed();
    page_ended();
    return 0;
}
