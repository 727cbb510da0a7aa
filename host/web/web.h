// The web host: the explorer in a browser page, on a canvas.
//
// What it does:
// - presents the 640x350 screen into the page's canvas, with the mouse
//   driver's cursor drawn into the frame only (host/desktop/frame);
// - takes keys as BIOS words, the pointer and its buttons (and taps) from
//   the page (page/page.js) through exported functions, and hands them
//   over by the rules of web_input;
// - plays a headless script (a shared link, a dropped file) and keeps the
//   session's record, which the page turns into a link;
// - gives the page the state JSON, the screen's colour numbers and the
//   screenshot's extra PNG chunks.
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
void web_key_named(int namedKey, unsigned mods);
void web_key_char(int ch);
void web_key_alt(int letterOrDigit);
void web_key_word(int word);
void web_pointer(int x, int y);
void web_press(int button);
// A headless script to play; nullptr, or "script:LINE: message" when it does not parse.
const char* web_play(const char* script);
const char* web_record();
const char* web_state();
const uint8_t* web_screen();
// pHYs data, then the tEXt data; sizes in *physSize and *textSize.
const uint8_t* web_png_chunks(int* physSize, int* textSize);
const uint8_t* web_palette();
}
