// SPDX-License-Identifier: MIT
#include "host/session/bios_keys.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

struct NamedKeyRow {
    std::string_view name;
    // Key words by modifier: plain, Shift, Ctrl, Alt; 0 where the BIOS gives none.
    uint16_t word[4];
};

} // namespace

// Indexed by NamedKey. The Shift column repeats the plain word where the
// keyboard sends the same code (the arrows, the editing keys, Enter, Esc,
// Space). The Alt words of the editing keys and of Enter, Esc, Tab and
// Backspace are the enhanced keyboard's extended codes.
static constexpr std::array<NamedKeyRow, 27> namedKeys = {{
    {"enter", {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}}, {"esc", {0x011B, 0x011B, 0x011B, 0x0100}},
    {"tab", {0x0F09, 0x0F00, 0x9400, 0xA500}},   {"backspace", {0x0E08, 0x0E08, 0x0E7F, 0x0E00}},
    {"space", {0x3920, 0x3920, 0x3920, 0x3920}}, {"up", {0x4800, 0x4800, 0x8D00, 0x9800}},
    {"down", {0x5000, 0x5000, 0x9100, 0xA000}},  {"left", {0x4B00, 0x4B00, 0x7300, 0x9B00}},
    {"right", {0x4D00, 0x4D00, 0x7400, 0x9D00}}, {"home", {0x4700, 0x4700, 0x7700, 0x9700}},
    {"end", {0x4F00, 0x4F00, 0x7500, 0x9F00}},   {"pgup", {0x4900, 0x4900, 0x8400, 0x9900}},
    {"pgdn", {0x5100, 0x5100, 0x7600, 0xA100}},  {"ins", {0x5200, 0x5200, 0x9200, 0xA200}},
    {"del", {0x5300, 0x5300, 0x9300, 0xA300}},   {"f1", {0x3B00, 0x5400, 0x5E00, 0x6800}},
    {"f2", {0x3C00, 0x5500, 0x5F00, 0x6900}},    {"f3", {0x3D00, 0x5600, 0x6000, 0x6A00}},
    {"f4", {0x3E00, 0x5700, 0x6100, 0x6B00}},    {"f5", {0x3F00, 0x5800, 0x6200, 0x6C00}},
    {"f6", {0x4000, 0x5900, 0x6300, 0x6D00}},    {"f7", {0x4100, 0x5A00, 0x6400, 0x6E00}},
    {"f8", {0x4200, 0x5B00, 0x6500, 0x6F00}},    {"f9", {0x4300, 0x5C00, 0x6600, 0x7000}},
    {"f10", {0x4400, 0x5D00, 0x6700, 0x7100}},   {"f11", {0x8500, 0x8700, 0x8900, 0x8B00}},
    {"f12", {0x8600, 0x8800, 0x8A00, 0x8C00}},
}};

// US-layout scan codes of the printable characters 20h..7Eh; a shifted
// character shares the scan code of its key.
static constexpr uint8_t printableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // 0 .. 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // @ A .. G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // H .. O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // P .. W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // ` a .. g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // h .. o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // p .. w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,       // x y z { | } ~
};

static BiosKey key_of_word(uint16_t word) {
    return BiosKey{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
}

static char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

static bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

static uint8_t letter_scan(char letter) {
    return printableScan[static_cast<uint8_t>(lower_ascii(letter)) - 0x20];
}

static bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<BiosKey> bios_named_key(NamedKey key, unsigned mods) {
    auto row = static_cast<size_t>(key);
    if (row >= namedKeys.size()) return std::nullopt;
    // The BIOS keyboard handler tests Alt first, then Ctrl, then Shift, so
    // with several held the strongest one decides the code.
    int column = mods & KEYMOD_ALT ? 3 : mods & KEYMOD_CTRL ? 2 : mods & KEYMOD_SHIFT ? 1 : 0;
    uint16_t word = namedKeys[row].word[column];
    if (word == 0) return std::nullopt;
    return key_of_word(word);
}

std::optional<BiosKey> bios_char_key(uint8_t ch) {
    switch (ch) {
    case 0:
        return std::nullopt;
    // Ctrl with the punctuation keys that give the codes 1Bh..1Fh.
    case 0x1B:
        return BiosKey{0x1A, ch};
    case 0x1C:
        return BiosKey{0x2B, ch};
    case 0x1D:
        return BiosKey{0x1B, ch};
    case 0x1E:
        return BiosKey{0x07, ch};
    case 0x1F:
        return BiosKey{0x0C, ch};
    case 0x7F:
        return key_of_word(0x0E7F);
    default:
        break;
    }
    if (ch < 0x20) // Ctrl+A .. Ctrl+Z
        return BiosKey{letter_scan(static_cast<char>('a' + ch - 1)), ch};
    if (ch < 0x7F) return BiosKey{printableScan[ch - 0x20], ch};
    return BiosKey{0, ch}; // a code-page character typed by its number
}

// Alt with the digit row: 1..9 give 78h..80h, 0 gives 81h, then - and =.
static constexpr uint8_t ALT_DIGIT_1 = 0x78;
static constexpr uint8_t ALT_DIGIT_0 = 0x81;
static constexpr uint8_t ALT_MINUS = 0x82;
static constexpr uint8_t ALT_EQUALS = 0x83;
// Ctrl+2 sends the NUL character, with the 2 key's scan code.
static constexpr BiosKey CTRL_TWO{0x03, 0x00};

std::optional<BiosKey> bios_alt_key(char key) {
    if (is_letter(key)) return BiosKey{letter_scan(key), 0};
    if (key >= '1' && key <= '9') return BiosKey{static_cast<uint8_t>(ALT_DIGIT_1 + key - '1'), 0};
    switch (key) {
    case '0':
        return BiosKey{ALT_DIGIT_0, 0};
    case '-':
        return BiosKey{ALT_MINUS, 0};
    case '=':
        return BiosKey{ALT_EQUALS, 0};
    default:
        return std::nullopt;
    }
}

std::optional<BiosKey> bios_ctrl_key(char key) {
    if (is_letter(key)) return bios_char_key(static_cast<uint8_t>(lower_ascii(key) - 'a' + 1));
    switch (key) {
    case '[':
        return bios_char_key(0x1B);
    case '\\':
        return bios_char_key(0x1C);
    case ']':
        return bios_char_key(0x1D);
    case '6':
        return bios_char_key(0x1E);
    case '-':
        return bios_char_key(0x1F);
    case '2':
        return CTRL_TWO;
    default:
        return std::nullopt;
    }
}

std::optional<NamedKey> named_key_parse(std::string_view name) {
    for (size_t i = 0; i < namedKeys.size(); ++i)
        if (equal_ignoring_case(name, namedKeys[i].name)) return static_cast<NamedKey>(i);
    return std::nullopt;
}

std::string_view named_key_name(NamedKey key) {
    auto row = static_cast<size_t>(key);
    return row < namedKeys.size() ? namedKeys[row].name : std::string_view{};
}

static std::optional<uint16_t> parse_key_code(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::optional<BiosKey> bios_key_parse(std::string_view text) {
    static constexpr std::string_view codePrefix = "code ";
    if (text.size() > codePrefix.size() && text.substr(0, codePrefix.size()) == codePrefix) {
        auto code = parse_key_code(text.substr(codePrefix.size()));
        if (!code) return std::nullopt;
        return key_of_word(*code);
    }
    if (text.size() == 1) return bios_char_key(static_cast<uint8_t>(text[0]));

    static constexpr std::pair<std::string_view, unsigned> prefixes[] = {
        {"shift+", KEYMOD_SHIFT}, {"ctrl+", KEYMOD_CTRL}, {"alt+", KEYMOD_ALT}};
    unsigned mods = KEYMOD_NONE;
    for (bool found = true; found;) {
        found = false;
        for (auto [prefix, mod] : prefixes) {
            if (text.size() > prefix.size() &&
                equal_ignoring_case(text.substr(0, prefix.size()), prefix)) {
                mods |= mod;
                text.remove_prefix(prefix.size());
                found = true;
            }
        }
    }
    if (text.size() == 1) {
        // Only letters take Ctrl or Alt as a key of their own; Shift+letter
        // is written as the capital.
        if (!is_letter(text[0]) || !(mods & (KEYMOD_CTRL | KEYMOD_ALT))) return std::nullopt;
        uint8_t scan = letter_scan(text[0]);
        if (mods & KEYMOD_ALT) return BiosKey{scan, 0};
        return BiosKey{scan, static_cast<uint8_t>(lower_ascii(text[0]) - 'a' + 1)};
    }
    auto named = named_key_parse(text);
    if (!named) return std::nullopt;
    return bios_named_key(*named, mods);
}

std::string bios_key_script_text(BiosKey key) {
    // A space would be trimmed away as a single character, so it goes by
    // name; '#' starts a comment in a script, so it goes by its code.
    if (key.ch > 0x20 && key.ch < 0x7F && key.ch != '#') {
        auto typed = bios_char_key(key.ch);
        if (typed && typed->word() == key.word()) return std::string(1, static_cast<char>(key.ch));
    }
    static constexpr std::string_view modNames[4] = {"", "shift+", "ctrl+", "alt+"};
    for (int column = 0; column < 4; ++column)
        for (const auto& row : namedKeys)
            if (row.word[column] == key.word())
                return std::string(modNames[column]) + std::string(row.name);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (key.scan != letter_scan(letter)) continue;
        if (key.ch == letter - 'a' + 1) return std::string("ctrl+") + letter;
        if (key.ch == 0) return std::string("alt+") + letter;
    }
    char code[16];
    std::snprintf(code, sizeof code, "code 0x%04x", key.word());
    return code;
}
