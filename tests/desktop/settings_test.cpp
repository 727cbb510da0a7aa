// SPDX-License-Identifier: MIT
// The settings file ($XDG_CONFIG_HOME/egabrot/egabrot.conf, on Windows
// %APPDATA%\egabrot\egabrot.conf): what it reads, what it refuses (once,
// whole), what it writes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/desktop/settings.h"
#include "host/pace/period_machines.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

// Settings text is parsed into a Settings value, written out and parsed again, first in memory and
// then through a real file. The parser's three outcomes are each provoked: a readable text, a
// damaged one and one of a newer version. At file level the last two become a single warning while
// the settings fall back to their defaults. The path tests need no file, as the two folders are
// passed in as arguments.
TEST(Settings, ParseReadsEachNameAndKeepsTheUnknown) {
    Settings s;
    std::string error;
    // One text mixes the forms allowed: indentation, an equals sign without spaces, a comment
    // after a value, a CRLF ending and an empty line.
    ASSERT_EQ(settings_parse("# egabrot settings\nversion = 1\n  speed=386-25  # the 386\n"
                             "scale = 3\r\nsquare-pixels = yes\nmessages = off\n\n"
                             "movie-speed = 12\nlater-name = 4\n",
                             s, error),
              SettingsRead::Ok)
        << error;
    EXPECT_EQ(s.speed, period_find("386-25"));
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.squarePixels);
    EXPECT_FALSE(s.messages);
    EXPECT_EQ(s.movieSpeed, 12);
    // An unknown name is kept as a line of its own, so that saving does not lose it.
    EXPECT_EQ(s.others, std::vector<std::string>{"later-name = 4"});

    // Written and read again: the same settings.
    Settings again;
    ASSERT_EQ(settings_parse(settings_text(s), again, error), SettingsRead::Ok) << error;
    EXPECT_EQ(again.speed, s.speed);
    EXPECT_EQ(again.scale, 3);
    EXPECT_TRUE(again.squarePixels);
    EXPECT_FALSE(again.messages);
    EXPECT_EQ(again.movieSpeed, 12);
    EXPECT_EQ(again.others, s.others);

    // again still holds the values read above, so the defaults checked here show that a parse
    // starts afresh instead of adding to what it is given.
    ASSERT_EQ(settings_parse("", again, error), SettingsRead::Ok);
    EXPECT_EQ(again.speed, -1);
    EXPECT_TRUE(again.messages);
}

TEST(Settings, ADamagedOrNewerFileIsRefusedWhole) {
    const std::pair<const char*, std::string> damaged[] = {
        {"speed = 8088\n", "line 1: speed is one of "},
        {"scale = 17\n", "line 1: scale is a whole number from 0 to 16, not '17'"},
        {"scale = 2x\n", "line 1: scale is a whole number from 0 to 16, not '2x'"},
        {"messages = maybe\n", "line 1: messages is yes or no, not 'maybe'"},
        {"movie-speed = 0\n", "line 1: movie-speed is a whole number from 1 to 1000, not '0'"},
        {"# ok\nscale 2\n", "line 2: not a 'name = value' line: 'scale 2'"},
        {"= 2\n", "line 1: not a 'name = value' line: '= 2'"},
        {"version = one\n", "line 1: version is a whole number, not 'one'"},
        {"\x89PNG\r\n\x1a\n", "line 1: not a 'name = value' line: '\\x89PNG'"},
    };
    for (const auto& [text, why] : damaged) {
        Settings s;
        std::string error;
        EXPECT_EQ(settings_parse(text, s, error), SettingsRead::Damaged) << text;
        // Only the start is compared, as the message for speed goes on with a list of the accepted
        // names.
        EXPECT_EQ(error.rfind(why, 0), 0u) << error;
    }
    Settings s;
    std::string error;
    // The third line would be damaged in a version 1 file, yet the answer is Newer: the version
    // outweighs lines this program cannot read.
    EXPECT_EQ(settings_parse("scale = 2\nversion = 2\nwhatever\n", s, error), SettingsRead::Newer);
    EXPECT_EQ(error, "of version 2, newer than this egabrot's 1");
}

TEST(Settings, PathByTheXdgRules) {
#ifdef _WIN32
    EXPECT_EQ(settings_path("C:\\c", "C:\\h"), "C:\\c\\egabrot\\egabrot.conf");
    EXPECT_EQ(settings_path("C:\\c\\", "C:\\h"), "C:\\c\\egabrot\\egabrot.conf");
    EXPECT_EQ(settings_path("relative", "C:\\h"), "C:\\h\\AppData\\Roaming\\egabrot\\egabrot.conf");
    // A network share begins with two backslashes instead of a drive letter and still counts as
    // absolute.
    EXPECT_EQ(settings_path("\\\\server\\share", nullptr),
              "\\\\server\\share\\egabrot\\egabrot.conf");
#else
    EXPECT_EQ(settings_path("/c", "/h"), "/c/egabrot/egabrot.conf");
    EXPECT_EQ(settings_path("/c/", "/h"), "/c/egabrot/egabrot.conf");
    EXPECT_EQ(settings_path("relative", "/h"), "/h/.config/egabrot/egabrot.conf");
    // A home of "/" must not lead to a doubled slash at the start.
    EXPECT_EQ(settings_path(nullptr, "/"), "/.config/egabrot/egabrot.conf");
#endif
    // With neither folder known the path is empty.
    EXPECT_EQ(settings_path(nullptr, nullptr), "");
}

// A missing file is no error; a damaged one, a folder in its place or a
// newer one is ignored with one line; saving makes the folder and reads back.
TEST(Settings, LoadAndSave) {
    const fs::path dir = test_temp_dir() / "settings";
    // Removed so that the first load really meets a missing file, even after an earlier run.
    fs::remove_all(dir);
    const std::string path = (dir / "egabrot" / "egabrot.conf").string();
    Settings s;
    std::string warning;
    EXPECT_TRUE(settings_load(path, s, warning));
    EXPECT_EQ(warning, "");

    s.speed = period_find("xt");
    s.scale = 2;
    s.others = {"later = 1"};
    std::string error;
    // The folder egabrot does not exist yet, so this succeeds only if saving makes it.
    ASSERT_TRUE(settings_save(path, s, error)) << error;
    Settings back;
    EXPECT_TRUE(settings_load(path, back, warning)) << warning;
    EXPECT_EQ(back.speed, s.speed);
    EXPECT_EQ(back.others, s.others);

    const std::pair<const char*, std::string> refused[] = {
        {"scale = many\n", "the settings '" + path + "' are ignored: line 1: scale is"},
        {"version = 9\n", "the settings '" + path + "' are ignored: of version 9, newer"},
    };
    for (const auto& [text, told] : refused) {
        std::ofstream(path, std::ios::binary) << text;
        // Emptied so that the text checked next can only come from this load.
        warning.clear();
        EXPECT_FALSE(settings_load(path, back, warning));
        EXPECT_EQ(warning.rfind(told, 0), 0u) << warning;
        // back was loaded from a file saved with scale 2, so 0 shows that a refused file resets
        // the settings instead of leaving the earlier ones.
        EXPECT_EQ(back.scale, 0); // the defaults
    }
    // The file has to go first, as create_directory does not replace a file with a folder.
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_FALSE(settings_load(path, back, warning));
    EXPECT_EQ(warning, "the settings '" + path + "' are not a regular file; they are ignored");
}
