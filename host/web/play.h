// SPDX-License-Identifier: MIT
// The page's scripts played into the feeder (a shared link, a dropped file,
// egabrot.play), behind any live input already waiting: parsed whole
// before anything is played, in slices when a script is too large to parse
// in one turn of the browser.
#pragma once

// Exported to the page (C names, called from JavaScript).
extern "C" {
// A headless script to play; nullptr, or "script:LINE: message" when it does not parse.
const char* web_play(const char* script);
// The same in slices: begin, the script's bytes in slices of any size (cut
// anywhere), then end, which hands the commands to the feeder once every
// line has parsed. A slice or the end gives the first bad line's
// "script:LINE: message", and nothing is played; cancel drops what was read.
void web_play_begin();
const char* web_play_slice(const char* bytes, int size);
const char* web_play_end();
void web_play_cancel();
}
