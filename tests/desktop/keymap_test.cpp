// SPDX-License-Identifier: MIT
// The desktop's key table: SDL key presses and text to BIOS key words.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "host/desktop/keymap.h"

namespace {

struct PressCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    uint16_t word; // 0: the press gives no key
    bool swallowText;
};

// Num Lock is on in most rows, as it usually is; the keypad rows say otherwise.
constexpr uint16_t NUM = KMOD_NUM;

const PressCase pressCases[] = {
    // The keys the explorer relies on: the second byte is what it matches.
    {"up", SDL_SCANCODE_UP, SDLK_UP, NUM, 72 << 8, false},
    {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, NUM, 80 << 8, false},
    {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, NUM, 75 << 8, false},
    {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, NUM, 77 << 8, false},
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, NUM, 71 << 8, false},
    {"pgup", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, NUM, 73 << 8, false},
    {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, NUM, 82 << 8, false},
    {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, NUM, 83 << 8, false},
    {"f9", SDL_SCANCODE_F9, SDLK_F9, NUM, 67 << 8, false},
    {"ctrl_right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, NUM | KMOD_LCTRL, 116 << 8, false},
    {"shift_f1", SDL_SCANCODE_F1, SDLK_F1, NUM | KMOD_RSHIFT, 84 << 8, false},
    {"alt_f1", SDL_SCANCODE_F1, SDLK_F1, NUM | KMOD_LALT, 0x6800, false},
    {"f12", SDL_SCANCODE_F12, SDLK_F12, NUM, 0x8600, false},
    // Control keys carry their character.
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, NUM, 0x1C0D, false},
    {"keypad_enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, NUM, 0x1C0D, false},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, NUM, 0x0E08, false},
    {"esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, NUM, 0x011B, false},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, NUM, 0x0F09, false},
    {"shift_tab", SDL_SCANCODE_TAB, SDLK_TAB, NUM | KMOD_LSHIFT, 0x0F00, false},
    // Ctrl+letter is 1..26 by the layout's letter; Ctrl-Z ends a field entry.
    {"ctrl_a", SDL_SCANCODE_A, SDLK_a, NUM | KMOD_LCTRL, 0x1E01, true},
    {"ctrl_z", SDL_SCANCODE_Z, SDLK_z, NUM | KMOD_RCTRL, 0x2C1A, true},
    {"ctrl_z_on_a_german_y_key", SDL_SCANCODE_Y, SDLK_z, NUM | KMOD_LCTRL, 0x2C1A, true},
    {"ctrl_letter_of_a_cyrillic_layout", SDL_SCANCODE_S, 0x044B, NUM | KMOD_LCTRL, 0x1F13, true},
    {"ctrl_backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, NUM | KMOD_LCTRL, 0x2B1C, true},
    {"ctrl_comma_has_no_code", SDL_SCANCODE_COMMA, SDLK_COMMA, NUM | KMOD_LCTRL, 0, true},
    // Left Alt with a letter or digit: no character, the key's scan code.
    {"alt_x", SDL_SCANCODE_X, SDLK_x, NUM | KMOD_LALT, 0x2D00, true},
    {"alt_1", SDL_SCANCODE_1, SDLK_1, NUM | KMOD_LALT, 0x7800, true},
    {"alt_0", SDL_SCANCODE_0, SDLK_0, NUM | KMOD_LALT, 0x8100, true},
    // Right Alt may be AltGr: its characters come as text.
    {"altgr_q", SDL_SCANCODE_Q, SDLK_q, NUM | KMOD_RALT, 0, false},
    // Printable keys alone wait for their text, in the user's layout and case.
    {"letter", SDL_SCANCODE_S, SDLK_s, NUM, 0, false},
    {"shifted_letter", SDL_SCANCODE_S, SDLK_s, NUM | KMOD_LSHIFT, 0, false},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, NUM, 0, false},
    {"keypad_digit_with_num_lock", SDL_SCANCODE_KP_8, SDLK_KP_8, NUM, 0, false},
    // With Num Lock off the keypad is the cursor block.
    {"keypad_8", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, 72 << 8, true},
    {"keypad_2", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, 80 << 8, true},
    {"keypad_4", SDL_SCANCODE_KP_4, SDLK_KP_4, 0, 75 << 8, true},
    {"keypad_6", SDL_SCANCODE_KP_6, SDLK_KP_6, 0, 77 << 8, true},
    {"keypad_7", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, 71 << 8, true},
    {"keypad_9", SDL_SCANCODE_KP_9, SDLK_KP_9, 0, 73 << 8, true},
    {"keypad_0", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, 82 << 8, true},
    {"keypad_period", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, 83 << 8, true},
    {"keypad_5", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, 0x4C00, true},
    {"ctrl_keypad_6", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LCTRL, 116 << 8, true},
    // Keys the BIOS has no code for.
    {"shift_right_alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, NUM | KMOD_LSHIFT, 0, false},
    {"print_screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, NUM, 0, false},
};

class KeyPress : public testing::TestWithParam<PressCase> {};

TEST_P(KeyPress, GivesItsBiosWord) {
    const PressCase& c = GetParam();
    const KeyDown down = keymap_key_down(c.scancode, c.sym, c.mod);
    if (c.word == 0) {
        EXPECT_FALSE(down.key.has_value());
    } else {
        ASSERT_TRUE(down.key.has_value());
        EXPECT_EQ(down.key->word(), c.word);
    }
    EXPECT_EQ(down.swallowText, c.swallowText);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyPress, testing::ValuesIn(pressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostKeys, AltEnterCtrlF5AndAltArrowsAreTheHosts) {
    EXPECT_EQ(keymap_host_key(SDLK_RETURN, KMOD_LALT), HostKey::ToggleFullscreen);
    EXPECT_EQ(keymap_host_key(SDLK_KP_ENTER, KMOD_RALT), HostKey::ToggleFullscreen);
    EXPECT_EQ(keymap_host_key(SDLK_F5, KMOD_LCTRL), HostKey::Screenshot);
    EXPECT_EQ(keymap_host_key(SDLK_F5, KMOD_RCTRL | KMOD_NUM), HostKey::Screenshot);
    // The explorer's own keys stay its own.
    EXPECT_EQ(keymap_host_key(SDLK_RETURN, KMOD_NUM), HostKey::None);
    EXPECT_EQ(keymap_host_key(SDLK_RETURN, KMOD_LCTRL), HostKey::None);
    EXPECT_EQ(keymap_host_key(SDLK_F5, KMOD_NONE), HostKey::None);
    EXPECT_EQ(keymap_host_key(SDLK_LEFT, KMOD_LALT), HostKey::Back);
    EXPECT_EQ(keymap_host_key(SDLK_RIGHT, KMOD_RALT | KMOD_NUM), HostKey::Forward);
    EXPECT_EQ(keymap_host_key(SDLK_AC_BACK, KMOD_NONE), HostKey::Back);
    EXPECT_EQ(keymap_host_key(SDLK_AC_FORWARD, KMOD_NONE), HostKey::Forward);
    EXPECT_EQ(keymap_host_key(SDLK_LEFT, KMOD_NONE), HostKey::None);
    EXPECT_EQ(keymap_host_key(SDLK_LEFT, KMOD_LALT | KMOD_LCTRL), HostKey::None);
    EXPECT_EQ(keymap_host_key(SDLK_RIGHT, KMOD_LALT | KMOD_LSHIFT), HostKey::None);
    EXPECT_EQ(keymap_host_key(SDLK_F5, KMOD_LCTRL | KMOD_LALT), HostKey::None);
}

TEST(HostKeys, CtrlF6AndF10ToF12AreTheWindowsPaceAndMovie) {
    EXPECT_EQ(keymap_host_key(SDLK_F6, KMOD_LCTRL), HostKey::Movie);
    EXPECT_EQ(keymap_host_key(SDLK_F10, KMOD_RCTRL), HostKey::Turbo);
    EXPECT_EQ(keymap_host_key(SDLK_F11, KMOD_LCTRL | KMOD_SHIFT), HostKey::Slower);
    EXPECT_EQ(keymap_host_key(SDLK_F12, KMOD_LCTRL), HostKey::Faster);
    for (SDL_Keycode sym : {SDLK_F6, SDLK_F10, SDLK_F11, SDLK_F12}) {
        EXPECT_EQ(keymap_host_key(sym, KMOD_NONE), HostKey::None);
        EXPECT_EQ(keymap_host_key(sym, KMOD_LCTRL | KMOD_LALT), HostKey::None);
    }
}

// Zoom out and in, and the keys: F1 alone, Ctrl with - and + (or =);
// Shift+F1 (STOP's alias) and Ctrl+F1 stay the explorer's.
TEST(HostKeys, CtrlMinusCtrlPlusAndF1AreTheWindowsZoomAndHelp) {
    const std::tuple<SDL_Keycode, uint16_t, HostKey> cases[] = {
        {SDLK_MINUS, KMOD_LCTRL, HostKey::ZoomOut},
        {SDLK_KP_MINUS, KMOD_RCTRL | KMOD_NUM, HostKey::ZoomOut},
        {SDLK_PLUS, KMOD_LCTRL | KMOD_LSHIFT, HostKey::ZoomIn},
        {SDLK_EQUALS, KMOD_LCTRL, HostKey::ZoomIn},
        {SDLK_KP_PLUS, KMOD_LCTRL, HostKey::ZoomIn},
        {SDLK_F1, KMOD_NONE, HostKey::Help},
        {SDLK_F1, KMOD_NUM | KMOD_CAPS, HostKey::Help},
        {SDLK_F1, KMOD_LSHIFT, HostKey::None},
        {SDLK_F1, KMOD_LCTRL, HostKey::None},
        {SDLK_MINUS, KMOD_NONE, HostKey::None},
        {SDLK_MINUS, KMOD_LCTRL | KMOD_LALT, HostKey::None},
        {SDLK_EQUALS, KMOD_LSHIFT, HostKey::None},
    };
    for (const auto& [sym, mod, key] : cases)
        EXPECT_EQ(keymap_host_key(sym, mod), key) << sym << " " << mod;
}

static std::vector<uint16_t> words(const char* utf8) {
    std::vector<uint16_t> out;
    for (const BiosKey& key : keymap_text(utf8))
        out.push_back(key.word());
    return out;
}

TEST(TextInput, CharactersAsTypedWithTheirKeysScanCode) {
    EXPECT_EQ(words("sS"), (std::vector<uint16_t>{0x1F73, 0x1F53}));
    EXPECT_EQ(words("-1.5e3"),
              (std::vector<uint16_t>{0x0C2D, 0x0231, 0x342E, 0x0635, 0x1265, 0x0433}));
    EXPECT_EQ(words(" "), (std::vector<uint16_t>{0x3920}));
}

TEST(TextInput, LatinOneByItsCodeOthersDropped) {
    // U+00E9 e-acute is byte E9h in the font; U+20AC euro and U+4E2D have no glyph.
    EXPECT_EQ(words("\xC3\xA9"), (std::vector<uint16_t>{0x00E9}));
    EXPECT_EQ(words("a\xE2\x82\xAC"
                    "b\xE4\xB8\xAD"),
              (std::vector<uint16_t>{0x1E61, 0x3062}));
    // Control characters never come as text; C1 controls are not characters.
    EXPECT_TRUE(words("\x7F\xC2\x85").empty());
}

TEST(TextInput, MalformedUtf8IsSkippedNotOverread) {
    EXPECT_EQ(words("\xC3"), std::vector<uint16_t>{});
    EXPECT_EQ(words("\xE2\x82"), std::vector<uint16_t>{});
    EXPECT_EQ(words("\xFFz"), (std::vector<uint16_t>{0x2C7A}));
    EXPECT_TRUE(keymap_text(nullptr).empty());
}

} // namespace
