// SPDX-License-Identifier: MIT
// The web host: the explorer in a browser page, on a canvas.
//
// What it does:
// - presents the 640x350 screen into the page's canvas, with the mouse
//   driver's cursor drawn into the frame only (host/picture/frame);
// - takes keys, the pointer and its buttons (and taps) from the page
//   (page/input.js) through exported functions, makes the keys BIOS words by
//   the common table (host/session/bios_keys) and pushes each as live input
//   into the feeder (host/session/feeder), which hands it over;
// - plays a headless script (a shared link, a dropped file) by pushing its
//   commands into the feeder, and keeps the feeder's record of the session,
//   which the page turns into a link;
// - gives the page the state JSON, the screen's colour numbers and the
//   screenshot's extra PNG chunks;
// - paces drawings at a period machine the page chooses (host/pace/pacer):
//   a paced poll sleeps in the page's sleep, which input ends at once.
//
// The explorer runs as it does everywhere, one loop that polls. Asyncify
// unwinds it to the browser at two points: every 16 ms of polling (so the
// page shows the drawing and takes events while a drawing runs) and at a
// settled wait with nothing to hand over, where it sleeps until the page
// brings input (or a second goes by): an idle tab does next to nothing.
#pragma once

#include <cstdint>

// Exported to the page (C names, called from JavaScript).
extern "C" {
// A key as a script's `key` argument names it ("enter", "shift+f1",
// "ctrl+right", "alt+x"), so the page holds no copy of the BIOS table; 0
// when the table has no key word for it.
int web_key(const char* name);
// A typed character 1..255 (Ctrl+letter as its control character).
void web_key_char(int ch);
// Alt or Ctrl with a key of the main block, named by what it types unshifted
// on a US layout (bios_alt_key, bios_ctrl_key); 0 when that makes no key.
int web_key_alt(int key);
int web_key_ctrl(int key);
// Keypad 5 with Num Lock off.
void web_key_keypad_centre();
// The pointer at screen point (x, y) (the first one lets the cursor into the
// frames, see page_cursor_after_pointer); a press of button 0 (left) or 1
// (right).
void web_pointer(int x, int y);
void web_press(int button);
// A headless script to play; nullptr, or "script:LINE: message" when it does not parse.
const char* web_play(const char* script);
// The same in slices, for a script too large to parse in one turn of the
// browser: begin, the script's bytes in slices of any size (cut anywhere),
// then end, which hands the commands to the feeder once every line has
// parsed. A slice or the end gives the first bad line's "script:LINE:
// message", and nothing is played; cancel drops what was read.
void web_play_begin();
const char* web_play_slice(const char* bytes, int size);
const char* web_play_end();
void web_play_cancel();
const char* web_record();
// Drawings ended so far (render_drawings_ended): the page's history takes a
// settled wait after a new one for a history point.
double web_drawings_ended();
// Keys, typed texts and presses handed over so far (feeder_actions): input
// since a history point that asks something of the explorer, moves aside.
double web_actions();
const char* web_state();
// What the page's guide and its reader's mirror of the panel say, as JSON:
// "selection" (0 none, 1 the rubber band awaits its first corner, 2 the
// opposite one, as of the last settled wait), "pointer" ([x, y], the
// driver's), "drawing" ("none", "drawing", "drawn", "stopped").
const char* web_panel();
const uint8_t* web_screen();
// pHYs data, then the tEXt data; sizes in *physSize and *textSize.
const uint8_t* web_png_chunks(int* physSize, int* textSize);
// The session's record chunk before compression: the zTXt head (keyword,
// NUL, compression method 0), then the record's bytes; sizes in *headSize
// and *recordSize. The page appends the record as a zlib stream.
const uint8_t* web_record_chunk(int* headSize, int* recordSize);
const uint8_t* web_palette();
// The period machines (host/pace/period.h) as JSON, slowest first:
// [{"name": "xt", "machine": "PC/XT 8088 + 8087, 4.77 MHz"}, ...].
const char* web_speed_table();
// Draws at the pace of the machine of this name from now on (mid-drawing
// too, with no jump); its index in the table, -1 for no such machine.
int web_speed(const char* name);
}
