// SPDX-License-Identifier: MIT
// The functions the page calls (page/explorer.js): keys as script key names
// or BIOS words and the pointer, as live input into the feeder; the record,
// the state, the screen and the screenshot read back; the period
// machines and the pace. A played script is play.h's.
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
// The session's record that leads to the screen shown, as a headless script.
const char* web_record();
// The session's history points (host/session/history.h), the browser's
// entries on the page: how many, the record of point i, and a Back or
// Forward to it, carried out at the explorer's next poll or wait (0 for no
// such point).
int web_history_points();
const char* web_history_point_record(int point);
int web_history_go(int point);
// Drawings ended so far (render_drawings_ended): the page's history takes a
// settled wait after a new one for a history point.
double web_drawings_ended();
// Keys, typed texts and presses handed over so far (feeder_actions): input
// since a history point that asks something of the explorer, moves aside.
double web_actions();
const char* web_state();
const uint8_t* web_screen();
// The screenshot as the other hosts write it: the indexed PNG of the screen
// with its pHYs, tEXt and the session's record in its zTXt chunk; its size
// in *size (0 when it could not be made, told on stderr).
const uint8_t* web_screenshot(int* size);
// The period machines (host/pace/period_machines.h) as JSON, slowest first:
// [{"name": "xt", "machine": "PC/XT 8088 + 8087, 4.77 MHz"}, ...].
const char* web_speed_table();
// Draws at the pace of the machine of this name from now on (mid-drawing
// too, with no jump); its index in the table, -1 for no such machine.
int web_speed(const char* name);
}
