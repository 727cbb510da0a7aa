// SPDX-License-Identifier: MIT
// Messages drawn over the window, where the user looks, in full screen too:
// the window's messages (a screenshot saved, a file not opened, the view
// gone back to, the machine chosen) for a few seconds, and the keys (F1)
// until the next key.
//
// The overlay is drawn over the presented picture, after it, in the 8x14
// font of the machine's own text (platform/font.h), white on a dark,
// half-transparent box at the bottom of the window, enlarged by whole
// multiples with the window: it never touches display memory, so it is in
// no screenshot, movie or record. --no-messages turns it off.
//
//   overlay_start(enabled);
//   overlay_show("Saved egabrot-0001.png in /home/u/Pictures/egabrot", now);
//   overlay_tick(now);                       // true when it came or went
//   overlay_draw(renderer, outW, outH);      // after the picture, before presenting
//
// overlay_wrap and overlay_latin1 are the plain text work, testable without
// a window.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How long a message stays.
constexpr uint64_t OVERLAY_MESSAGE_MS = 4000;
// How long the keys (F1) stay at most.
constexpr uint64_t OVERLAY_HELP_MS = 60000;

// UTF-8 text as the font's codes: ASCII and Latin-1 as they are, control
// characters, other characters and broken sequences as '?'.
std::string overlay_latin1(std::string_view utf8);
// Lines of at most `columns` characters (at least 1): the text's own lines
// cut at blanks where they can be, else inside a word.
std::vector<std::string> overlay_wrap(std::string_view text, size_t columns);

void overlay_start(bool enabled);
// Shows `text` (lines parted by '\n') from nowMs for `ms`, in place of what
// was shown; `always` even with messages off (the keys, asked for by F1).
void overlay_show(std::string_view text, uint64_t nowMs, uint64_t ms = OVERLAY_MESSAGE_MS,
                  bool always = false);
// Takes it away at once (a key after the help).
void overlay_hide();
// Whether something is shown.
bool overlay_shown();
// Takes the text away once its time is up; true when the overlay came or
// went since the last call, so that the window is drawn again.
bool overlay_tick(uint64_t nowMs);
// Draws the overlay over an output of outW x outH.
void overlay_draw(SDL_Renderer* renderer, int outW, int outH);
// Frees the texture (before the renderer goes).
void overlay_close();
