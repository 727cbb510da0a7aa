// SPDX-License-Identifier: MIT
#include "host/web/movie_replay.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/explorer.h"
#include "host/pace/period_machines.h"
#include "host/picture/movie.h"
#include "host/picture/screenshot_chunks.h"
#include "host/session/feeder.h"
#include "host/session/script.h"
#include "host/web/web.h"
#include "platform/poll_credit.h"
#include "state/machine_state.h"

// Strings come back in memory from malloc, for free.
EM_JS(int, page_movie_wanted, (), { return Module.egabrotPage.movie ? 1 : 0; });
EM_JS(char*, page_movie_text, (int which), {
    const m = Module.egabrotPage.movie;
    const text = which == 0 ? m.record : m.speed;
    const size = lengthBytesUTF8(text) + 1;
    const ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
});
EM_JS(int, page_movie_fps, (), { return Module.egabrotPage.movie.fps | 0; });
// The movie's file, or nothing (size 0) when the record did not parse.
EM_JS(void, page_movie_done, (const char* bytes, int size),
      { Module.egabrotPage.movie.done(HEAPU8.slice(bytes, bytes + size)); });

// Polls from one look at the browser's clock to the next.
static constexpr int POLLS_PER_LOOK = 512;

static bool replaying = false;
static int pollCountdown = POLLS_PER_LOOK;

bool movie_replay_wanted() {
    return page_movie_wanted() != 0;
}

bool movie_replaying() {
    return replaying;
}

// The replay gives the browser its turns too, so the page stays live while
// a long session is made into a movie.
void movie_replay_poll() {
    feeder_poll();
    // A movie looks at the screen at every poll: none may be skipped.
    poll_credit_revoke();
    movie_look();
    if (--pollCountdown > 0) return;
    pollCountdown = POLLS_PER_LOOK;
    if (web_turn_due()) web_yield();
}

// Hands the movie to the page, then sleeps for good: the page lets the
// module go.
[[noreturn]] static void movie_done(bool made) {
    const std::string bytes = made ? movie_bytes(false, screenshot_chunks(explorerState)) : "";
    movie_stop();
    page_movie_done(bytes.data(), static_cast<int>(bytes.size()));
    web_sleep_for_good();
}

void movie_replay_wait(HostWait why) {
    movie_look();
    if (feeder_wait(why) == FeederWait::Empty) movie_done(true);
}

static std::string movie_text(int which) {
    char* text = page_movie_text(which);
    std::string copy = text;
    std::free(text);
    return copy;
}

void movie_replay_main(bool mouse) {
    const std::string record = movie_text(0);
    int machine = period_find(movie_text(1));
    if (machine < 0 || machine == PERIOD_MAX) machine = PERIOD_MOVIE_DEFAULT;
    feeder_reset();
    ScriptError error;
    if (!script_parse_each(
            record, [](ScriptCommand&& cmd) { feeder_push(std::move(cmd)); }, error)) {
        std::fprintf(stderr, "egabrot: the movie's %s\n", script_error_text(error).c_str());
        movie_done(false);
    }
    machine_state_reset(mouse);
    feeder_set_output(web_ignore_output);
    movie_start(machine, std::clamp(page_movie_fps(), 1, 60), true, false);
    replaying = true;
    explorer_main();
    movie_done(true);
}
