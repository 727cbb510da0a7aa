// The web page's input handover: what the page's events and played scripts
// queue, when it reaches the console and the mouse driver, and the record of
// what reached them.
//
// This is the one file of the web host that owns the handover protocol, kept
// apart so that the feeder shared by all hosts can take its place. It follows
// the desktop's rules (host/desktop/input.cpp with host/common/wait_settle):
// - input from the page is handed over one item per host_poll or settled
//   host_wait; a played script's commands are handed over at settled waits,
//   its `after N polls` commands at the poll they name;
// - typed keys that do not fit the console's queue wait for room and are
//   dropped at a settled wait that takes none of them;
// - each item handed over is written to the record as a headless script
//   line, `after N polls ...` when handed over at a poll, so a headless run
//   of the record ends on the same screen. A script's `screenshot` and
//   `state` lines have no meaning in the page and are left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/common/bios_keys.h"
#include "platform/host.h"

// Empties the queue, forgets the counts and starts a fresh record.
void web_input_reset(bool mouse);

// Input from the page; false when the queue is full and it was dropped.
bool web_input_push_key(BiosKey key);
bool web_input_push_move(int x, int y);
bool web_input_push_press(int button);
// Queues a whole headless script; false with "script:LINE: message" when
// it does not parse (and nothing is queued).
bool web_input_play(std::string_view script, std::string& error);
bool web_input_pending();

// At the start of every host_poll.
void web_input_at_poll();

enum class WebWait {
    Busy,  // the explorer is not settled, or input was handed over: go on at once
    Quiet, // settled with nothing to hand over: the host may sleep until input comes
};
// At every host_wait.
WebWait web_input_at_wait(HostWait why);

// The session so far as a headless script.
const std::string& web_input_record();
