// SPDX-License-Identifier: MIT
// The overlay's text: UTF-8 into the font's codes, and lines wrapped to the
// window's width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/desktop/overlay.h"

TEST(Overlay, Latin1TakesWhatTheFontHasAndMarksTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"Saved egabrot-0001.png", "Saved egabrot-0001.png"},
        {"caf\xc3\xa9 \xc3\xbf", "caf\xe9 \xff"}, // U+00E9, U+00FF
        {"\xc2\xa0|\xc2\x9f", "\xa0|?"},          // U+00A0 has a glyph, U+009F none
        {"\xe2\x86\x92 x", "? x"},                // a three-byte character is one '?'
        {"\xf0\x9f\x98\x80!", "?!"},              // four bytes
        {"a\x01\x1b[2Jb\x7f", "a??[2Jb?"},        // control characters
        {"\xc3", "?"},                            // cut short at the end
        {"\xc3(", "?("},                          // a lead without its continuation
        {"\x80\x80z", "??z"},                     // stray continuation bytes
        {"two\nlines", "two\nlines"},
    };
    for (const auto& [utf8, codes] : cases)
        EXPECT_EQ(overlay_latin1(utf8), codes) << utf8;
}

TEST(Overlay, WrapCutsAtBlanksElseInsideAWord) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* text;
        size_t columns;
        Lines lines;
    } cases[] = {
        {"Saved a.png in /tmp", 40, {"Saved a.png in /tmp"}},
        {"Saved a.png in /tmp", 11, {"Saved a.png", "in /tmp"}},
        {"Saved a.png in /tmp", 12, {"Saved a.png", "in /tmp"}},
        {"/home/user/Pictures/egabrot", 10, {"/home/user", "/Pictures/", "egabrot"}},
        {"one\ntwo three", 5, {"one", "two", "three"}},
        {"a  b", 1, {"a", "b"}},
        {"line\n", 10, {"line"}},
        {"x", 0, {"x"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overlay_wrap(c.text, c.columns), c.lines) << c.text << " at " << c.columns;
}

// Off (--no-messages), nothing is ever shown; on, a message goes when its
// time is up, and the tick tells each coming and going once.
TEST(Overlay, ShownForItsTimeAndNeverWhenOff) {
    overlay_start(false);
    overlay_show("hidden", 1000);
    EXPECT_FALSE(overlay_shown());
    EXPECT_FALSE(overlay_tick(1000));

    overlay_start(true);
    overlay_show("Saved", 1000);
    EXPECT_TRUE(overlay_shown());
    EXPECT_TRUE(overlay_tick(1001));
    EXPECT_FALSE(overlay_tick(1000 + OVERLAY_MESSAGE_MS - 1));
    EXPECT_TRUE(overlay_shown());
    EXPECT_TRUE(overlay_tick(1000 + OVERLAY_MESSAGE_MS));
    EXPECT_FALSE(overlay_shown());
    EXPECT_FALSE(overlay_tick(1000 + OVERLAY_MESSAGE_MS + 1));
    overlay_start(false);
}
