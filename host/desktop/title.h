// SPDX-License-Identifier: MIT
// The window's title: "egabrot", then what the window has to say, joined
// in one place so that every part shows and none overwrites another.
//
// Parts, in this order: the place in the session (for instance "view 7 of
// 12"), the machine's pace, and a transient message (a screenshot saved or
// refused) that goes away by itself after a few seconds. Each part is set
// on its own; the title is set on the window only when its text changed.
//
//   title_start(window);
//   title_set(TitlePart::View, "view 7 of 12");
//   title_message("Saved egabrot-0001.png in /home/u/Pictures/egabrot", now);
//   title_tick(now);    // at every pump: a message whose time is up goes
//
// title_text is the plain join, testable without a window.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class TitlePart { View, Pace, Message };
constexpr size_t TITLE_PARTS = 3;

// How long a message stays: long enough to read a folder's path.
constexpr uint64_t TITLE_MESSAGE_MS = 4000;
// A message longer than this is cut (with "..."): a title bar shows less.
constexpr size_t TITLE_MESSAGE_MAX = 160;

// "egabrot" alone, or "egabrot: " and the non-empty parts joined by " - ".
std::string title_text(const std::array<std::string, TITLE_PARTS>& parts);
// A message made fit for a title: control bytes as \xNN, cut to
// TITLE_MESSAGE_MAX bytes (never inside a UTF-8 character).
std::string title_clean(std::string_view message);

// Starts with the plain title on this window.
void title_start(SDL_Window* window);
void title_set(TitlePart part, std::string text);
// A transient message, shown from `nowMs` (SDL ticks) for TITLE_MESSAGE_MS.
void title_message(std::string_view text, uint64_t nowMs);
// Takes the message away once its time is up.
void title_tick(uint64_t nowMs);
