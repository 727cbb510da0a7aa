// SPDX-License-Identifier: MIT
#include "host/session/bios_keys.h"
#include "host/session/script.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

struct KeyCase {
    const char* text;
    uint16_t word;
};

// The key words the explorer relies on, and a sample of every kind of name.
TEST(BiosKeys, ScriptTextGivesTheBiosWord) {
    // clang-format off
    static const KeyCase cases[] = {
        {"s", 0x1F73}, {"S", 0x1F53}, {"1", 0x0231}, {"3", 0x0433},
        {"+", 0x0D2B}, {".", 0x342E}, {"#", 0x0423}, {"~", 0x297E},
        {"enter", 0x1C0D}, {"ENTER", 0x1C0D}, {"esc", 0x011B}, {"tab", 0x0F09},
        {"shift+tab", 0x0F00}, {"backspace", 0x0E08}, {"space", 0x3920}, {"up", 0x4800},
        {"down", 0x5000}, {"left", 0x4B00}, {"right", 0x4D00}, {"home", 0x4700},
        {"end", 0x4F00}, {"pgup", 0x4900}, {"pgdn", 0x5100}, {"ins", 0x5200},
        {"del", 0x5300}, {"f1", 0x3B00}, {"f9", 0x4300}, {"f10", 0x4400},
        {"f11", 0x8500}, {"f12", 0x8600}, {"shift+f1", 0x5400}, {"shift+f10", 0x5D00},
        {"ctrl+f1", 0x5E00}, {"ctrl+f10", 0x6700}, {"alt+f1", 0x6800}, {"alt+f10", 0x7100},
        {"shift+f11", 0x8700}, {"shift+f12", 0x8800}, {"ctrl+f11", 0x8900}, {"ctrl+f12", 0x8A00},
        {"alt+f11", 0x8B00}, {"alt+f12", 0x8C00}, {"ctrl+left", 0x7300}, {"ctrl+right", 0x7400},
        {"ctrl+end", 0x7500}, {"ctrl+pgdn", 0x7600}, {"ctrl+home", 0x7700}, {"ctrl+pgup", 0x8400},
        {"ctrl+up", 0x8D00}, {"ctrl+down", 0x9100}, {"ctrl+ins", 0x9200}, {"ctrl+del", 0x9300},
        {"ctrl+enter", 0x1C0A}, {"ctrl+backspace", 0x0E7F}, {"shift+up", 0x4800}, {"shift+right", 0x4D00},
        {"alt+x", 0x2D00}, {"alt+S", 0x1F00}, {"ctrl+z", 0x2C1A}, {"ctrl+A", 0x1E01},
        {"Ctrl+Shift+F1", 0x5E00}, {"shift+alt+f2", 0x6900}, {"code 7181", 0x1C0D}, {"code 0x4d00", 0x4D00},
        {"code 0", 0x0000}, {"code 0xFFFF", 0xFFFF},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto key = bios_key_parse(c.text);
        ASSERT_TRUE(key.has_value()) << c.text;
        EXPECT_EQ(key->word(), c.word) << c.text;
    }
}

// The second byte con_get_key hands out for a key without a character is
// its scan code, which the command table reads as a letter.
TEST(BiosKeys, ScanCodesTheCommandLoopReadsAsLetters) {
    // clang-format off
    static const std::pair<const char*, uint8_t> cases[] = {
        {"up", 72}, {"down", 80}, {"left", 75}, {"right", 77}, {"home", 71}, {"pgup", 73},
        {"ins", 82}, {"del", 83}, {"f9", 67}, {"ctrl+right", 116}, {"shift+f1", 84},
    };
    // clang-format on
    for (auto [text, scan] : cases) {
        auto key = bios_key_parse(text);
        ASSERT_TRUE(key.has_value()) << text;
        EXPECT_EQ(key->ch, 0) << text;
        EXPECT_EQ(key->scan, scan) << text;
    }
}

TEST(BiosKeys, RejectsWhatNoKeyGives) {
    for (const char* text :
         {"", "enterr", "f13", "shift+", "ctrl+1", "shift+a", "alt+", "code", "code x",
          "code 65536", "code -1", "code 0x", "ctrl+code 1", "meta+a", "  s"})
        EXPECT_FALSE(bios_key_parse(text).has_value()) << '"' << text << '"';
}

TEST(BiosKeys, TypedCharacters) {
    EXPECT_FALSE(bios_char_key(0).has_value());
    // Control characters come from Ctrl with a key, as the BIOS gives them:
    // a typed tab is Ctrl+I, not the Tab key, and the byte is the same.
    EXPECT_EQ(bios_char_key('\t')->word(), 0x1709);
    EXPECT_EQ(bios_char_key('\r')->word(), 0x320D);
    EXPECT_EQ(bios_char_key(8)->word(), 0x2308);
    EXPECT_EQ(bios_char_key(27)->word(), 0x1A1B);
    EXPECT_EQ(bios_char_key(0x1C)->word(), 0x2B1C);
    EXPECT_EQ(bios_char_key(0x7F)->word(), 0x0E7F);
    EXPECT_EQ(bios_char_key(26)->word(), 0x2C1A); // Ctrl+Z, the console's end of input
    EXPECT_EQ(bios_char_key(' ')->word(), 0x3920);
    EXPECT_EQ(bios_char_key(0xE9)->word(), 0x00E9);
    for (int ch = 1; ch < 256; ++ch)
        EXPECT_EQ(bios_char_key(static_cast<uint8_t>(ch))->ch, ch);
}

// Alt and Ctrl with a key of the main block, as the desktop's key map and
// the web page name it: by what the key types unshifted on a US layout.
TEST(BiosKeys, AltAndCtrlWithMainBlockKeys) {
    struct ModCase {
        char key;
        int alt, ctrl; // the words, -1 where there is none
    };
    static constexpr ModCase cases[] = {
        {'a', 0x1E00, 0x1E01}, {'Z', 0x2C00, 0x2C1A}, {'1', 0x7800, -1},     {'9', 0x8000, -1},
        {'0', 0x8100, -1},     {'2', 0x7900, 0x0300}, {'6', 0x7D00, 0x071E}, {'-', 0x8200, 0x0C1F},
        {'=', 0x8300, -1},     {'[', -1, 0x1A1B},     {'\\', -1, 0x2B1C},    {']', -1, 0x1B1D},
        {';', -1, -1},         {'\0', -1, -1},
    };
    for (const ModCase& c : cases) {
        const auto alt = bios_alt_key(c.key);
        const auto ctrl = bios_ctrl_key(c.key);
        EXPECT_EQ(alt ? alt->word() : -1, c.alt) << "alt " << c.key;
        EXPECT_EQ(ctrl ? ctrl->word() : -1, c.ctrl) << "ctrl " << c.key;
    }
}

TEST(BiosKeys, NamesRoundTrip) {
    for (int i = 0; i <= static_cast<int>(NamedKey::F12); ++i) {
        auto key = static_cast<NamedKey>(i);
        auto name = named_key_name(key);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(named_key_parse(name), key) << name;
    }
    EXPECT_FALSE(named_key_parse("nokey").has_value());
}

// The recorder writes keys back with bios_key_script_text; whatever it
// writes must name the same key word again, for every word there is.
TEST(BiosKeys, ScriptTextRoundTripsEveryWord) {
    std::set<std::string> texts;
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
        BiosKey key{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        std::string text = bios_key_script_text(key);
        auto back = bios_key_parse(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(back->word(), word) << text;
        // And as a line of a script, where '#' would start a comment.
        std::vector<ScriptCommand> commands;
        ScriptError error;
        ASSERT_TRUE(script_parse("key " + text, commands, error)) << script_error_text(error);
        ASSERT_EQ(commands.at(0).key.word(), word) << text;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 65536u);
    EXPECT_EQ(bios_key_script_text({0x1F, 's'}), "s");
    EXPECT_EQ(bios_key_script_text({0x39, ' '}), "space");
    EXPECT_EQ(bios_key_script_text({0x54, 0}), "shift+f1");
    EXPECT_EQ(bios_key_script_text({0x74, 0}), "ctrl+right");
    EXPECT_EQ(bios_key_script_text({0x2C, 26}), "ctrl+z");
    EXPECT_EQ(bios_key_script_text({0x00, 's'}), "code 0x0073");
    EXPECT_EQ(bios_key_script_text({0x04, '#'}), "code 0x0423");
}
