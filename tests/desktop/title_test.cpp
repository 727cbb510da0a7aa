// SPDX-License-Identifier: MIT
// The window title's text: its parts joined, and messages made fit for it.
#include <gtest/gtest.h>

#include <string>

#include "host/desktop/title.h"

namespace {

TEST(TitleText, JoinsTheNonEmptyPartsInOrder) {
    struct Case {
        std::array<std::string, TITLE_PARTS> parts;
        const char* expected;
    };
    const Case cases[] = {
        {{"", "", ""}, "egabrot"}, // nothing to say: the plain name
        {{"view 7 of 12", "", ""}, "egabrot: view 7 of 12"},
        {{"", "", "Saved egabrot-0001.png in /p"}, "egabrot: Saved egabrot-0001.png in /p"},
        {{"view 1 of 2", "turbo", "Saved x"}, "egabrot: view 1 of 2 - turbo - Saved x"},
        {{"", "turbo", "Saved x"}, "egabrot: turbo - Saved x"}, // no leading separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(title_text(c.parts), c.expected);
}

TEST(TitleClean, EscapesControlBytesAndCutsLongMessages) {
    // A folder's name may hold any byte but '/' and NUL: a newline must not
    // reach the window manager as a second line.
    EXPECT_EQ(title_clean("in /a\nb\x1b[2J"), "in /a\\x0ab\\x1b[2J");
    EXPECT_EQ(title_clean("Saved 640×350"), "Saved 640×350"); // UTF-8 stays as it is
    const std::string cut = title_clean(std::string(100000, 'a'));
    EXPECT_EQ(cut, std::string(TITLE_MESSAGE_MAX, 'a') + "...");
    // The cut never splits a character: "é" is two bytes, and one would
    // fall on each side of the limit.
    const std::string accents = title_clean(std::string(TITLE_MESSAGE_MAX - 1, 'a') + "éé");
    EXPECT_EQ(accents, std::string(TITLE_MESSAGE_MAX - 1, 'a') + "...");
}

} // namespace
