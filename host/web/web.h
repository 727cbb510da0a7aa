// SPDX-License-Identifier: MIT
// The web host: the explorer in a browser page, on a canvas.
//
// What it does, file by file:
// - web: main, the host calls through the host loop (host/pace/host_loop.h),
//   which present the 640x350 screen into the page's canvas, with the mouse
//   driver's cursor drawn into the frame only (host/picture/frame), give
//   the browser its turns and pace drawings at a period machine the page
//   chooses (host/pace/pacer): a paced poll sleeps in the page's sleep,
//   which input ends at once;
// - page_api: the functions the page calls. It takes keys, the pointer and
//   its buttons (and taps) from the page (page/input.js), makes the keys
//   BIOS words by the common table (host/session/bios_keys) and pushes each
//   as live input into the feeder (host/session/feeder), which hands it
//   over; keeps the feeder's record of the session, which the page turns into a
//   link, and gives the page the state JSON, the screen's colour numbers
//   and the screenshot's extra PNG chunks;
// - play: a headless script (a shared link, a dropped file) played in
//   slices, its commands pushed into the feeder once it parsed whole;
// - chunk_bridge: a drawing's chunks computed by the page's workers
//   (core/chunk.h's host_chunk_* calls);
// - movie_replay: a second module the page starts to make a movie, which
//   replays the record into the movie writer (host/picture/movie.h);
// - panel_view: what the page's guide and reader say of the explorer's
//   wait and its last drawing.
//
// The explorer runs as it does everywhere, one loop that polls. Asyncify
// unwinds it to the browser at two points: every 16 ms of polling (so the
// page shows the drawing and takes events while a drawing runs) and at a
// settled wait with nothing to hand over, where it sleeps until the page
// brings input (or a second goes by): an idle tab does next to nothing.
#pragma once

#include <cstdint>
#include <string>

#include "host/pace/pacer.h"
#include "host/session/script.h"

// What web.cpp shares with the host's other files.

// The page asked for a mouse.
bool web_mouse();
// EXIT ended the explorer.
bool web_exited();
// The browser's next turn is due (the explorer has run for a frame).
bool web_turn_due();
// Gives the browser its turn now: events, painting (Asyncify).
void web_yield();
// Sleeps for good: the page lets the module go.
[[noreturn]] void web_sleep_for_good();
// The page's clock, in nanoseconds, and the machine it draws at.
int64_t web_now_ns();
Pacer& web_pacer();
// A played script's screenshot and state lines name files, which a page
// cannot write: they are carried out as nothing, and take their wait as in
// a headless run, so the session and its record keep the script's timing.
// (The movie module's replay takes them so; the page's explorer also takes
// a played script's back and forward lines through the history, web.cpp.)
void web_ignore_output(const ScriptCommand& cmd);
