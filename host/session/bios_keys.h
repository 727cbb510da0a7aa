// SPDX-License-Identifier: MIT
// BIOS key words: the (scan code, character) pairs the console queues.
//
// One table serves the headless script's key names, the desktop host's key
// mapping and the recorder that writes a session back out as a script.
// Scan codes are those of the PC keyboard's BIOS (set 1 with the extended
// codes for Shift, Ctrl and Alt combinations); printable characters carry
// the scan code of their key on a US layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct BiosKey {
    uint8_t scan;
    uint8_t ch;
    uint16_t word() const { return static_cast<uint16_t>(scan << 8 | ch); }
    bool operator==(const BiosKey&) const = default;
};

enum KeyMods : unsigned { KEYMOD_NONE = 0, KEYMOD_SHIFT = 1, KEYMOD_CTRL = 2, KEYMOD_ALT = 4 };

// clang-format off
enum class NamedKey : uint8_t {
    Enter, Esc, Tab, Backspace, Space,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

// The key word for a named key with modifiers; nullopt where the BIOS has no
// code for that combination.
std::optional<BiosKey> bios_named_key(NamedKey key, unsigned mods);
// The key word for a typed character 1..255: printable ASCII with its key's
// scan code, control characters as Ctrl+letter (Ctrl+[ \ ] 6 - for 1Bh..1Fh),
// DEL as Ctrl+Backspace, other bytes with scan code 0.
std::optional<BiosKey> bios_char_key(uint8_t ch);
// Alt with a key of the main block, named by what it types unshifted on a US
// layout: a letter, a digit, '-' or '='. Such a key has character 0.
std::optional<BiosKey> bios_alt_key(char key);
// Ctrl with a key of the main block, named so: a letter (1..1Ah), '[', '\\',
// ']', '6', '-' (1Bh..1Fh) or '2' (the NUL character).
std::optional<BiosKey> bios_ctrl_key(char key);
// Keypad 5 with Num Lock off: no character and no name of its own.
constexpr BiosKey BIOS_KEYPAD_CENTRE{0x4C, 0};
// Script names: "enter", "esc", ..., "f12".
std::optional<NamedKey> named_key_parse(std::string_view name);
std::string_view named_key_name(NamedKey key);
// The script text that reproduces a key word: "s", "+", "enter", "shift+f1",
// "ctrl+right", or "code N" for a word no name describes (and for "#",
// which would start a comment).
std::string bios_key_script_text(BiosKey key);
// The key a script's `key` argument names: one character as typed, a name
// with optional "shift+", "ctrl+", "alt+" prefixes (ctrl+ and alt+ also take
// a letter), or "code N" (decimal or 0x hex, 0..65535). Names and prefixes
// ignore case; a single character is taken as it stands. nullopt for
// anything else.
std::optional<BiosKey> bios_key_parse(std::string_view text);
