// SPDX-License-Identifier: MIT
// SDL key events to BIOS key words, as the console queues them.
//
// Printable characters come from text input, so they follow the user's
// layout and case; a key press gives the keys that have no character (arrows,
// editing keys, function keys, the keypad with Num Lock off) with their Shift,
// Ctrl and Alt variants, the control keys (Enter 13, Backspace 8, Esc 27,
// Tab 9), Ctrl+letter (1 to 26) and Alt+letter or digit (0 and the scan
// code). A press that makes a key of a printable character, with Ctrl or Alt,
// or a cursor key of the keypad, also swallows the text input the system may
// send for it. The host's own
// keys (Alt+Enter, Ctrl+F5, Ctrl+F6, Ctrl+F10 to F12, Alt+Left, Alt+Right,
// Ctrl+-, Ctrl++, F1) are told apart
// before any of this.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <optional>
#include <vector>

#include "host/session/bios_keys.h"

enum class HostKey {
    None,
    ToggleFullscreen,
    Screenshot,
    Movie,
    Slower,
    Faster,
    Turbo,
    Back,
    Forward,
    ZoomOut,
    ZoomIn,
    Help
};

struct KeyDown {
    std::optional<BiosKey> key; // the key word, if the press makes one
    bool swallowText;           // drop the text input that follows this press
};

// A key the host takes for itself: Alt+Enter, Ctrl+F5, Ctrl+F6, Ctrl+F10,
// Ctrl+F11, Ctrl+F12, and Alt+Left and Alt+Right (the session's history, as
// a browser's Back and Forward; the keyboard's own Back and Forward keys too),
// Ctrl+- and Ctrl++ (or Ctrl+=) zoom out and in, F1 the keys. (F1 alone, Ctrl
// with - or = give the explorer bytes that no command reads.)
HostKey keymap_host_key(SDL_Keycode sym, uint16_t mod);
// What a key press gives the console.
KeyDown keymap_key_down(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod);
// The key words of a text-input event (UTF-8): ASCII and Latin-1 characters
// as typed; characters the screen's font cannot show are dropped.
std::vector<BiosKey> keymap_text(const char* utf8);
