// SPDX-License-Identifier: MIT
// Ctrl+F5 screenshots on Windows: egabrot\ in the known Pictures folder,
// fresh numbers for both files, never a file overwritten or a hidden one
// left, one kind of separator in every path told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <shlobj.h>
#include <string>
#include <windows.h>

#include "host/desktop/screenshot.h"
#include "host/os/wide_text.h"
#include "host/session/session_file.h"
#include "platform/gfx.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;

// The Windows tests save into a folder that is emptied before each test and removed after it, with
// the machine reset first. They compare the returned names, the planted files and the session
// record read back from the picture, then look through the folder for anything extra. The last
// test asks Windows for the Pictures folder and checks that the default choice is built on it.
class Screenshot : public testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        // make_preferred turns every slash into a backslash, so the expected paths can be built by
        // adding "\\" and compared as plain text.
        dir = (fs::absolute(test_temp_dir()) / "shots").make_preferred().string();
        // The folder's name is the same on every run, so files left by a run that was cut off
        // would shift the numbers expected below.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
    ExplorerState state{{-2.2, 1.2, -1.7, 1.7}, {-1, 1, -1, 1}, {400, 300, 60}, 1e15f, 0, 0, 0};
    std::string record = "# egabrot session\nkey s\n";
};

// Gives an empty string for a missing or empty file, which then fails the comparison with the
// planted text.
static std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

TEST_F(Screenshot, TakesTheFirstNumberFreeForBothAndNeverOverwrites) {
    // The screen file blocks number 1 and the lone copy blocks number 2, so both new files must
    // take 3.
    std::ofstream(dir + "\\egabrot-0001.png") << "keep me";
    std::ofstream(dir + "\\egabrot-0002-4x3.png") << "keep me too";
    gfx_set_color(12);
    gfx_rectangle(GFX_FILL, 10, 10, 20, 20);
    ScreenshotFiles files;
    std::string error;
    ASSERT_TRUE(screenshot_save(dir, state, record, files, error)) << error;
    EXPECT_EQ(files.screen, dir + "\\egabrot-0003.png");
    EXPECT_EQ(files.copy, dir + "\\egabrot-0003-4x3.png");
    EXPECT_FALSE(fs::exists(dir + "\\egabrot-0002.png"));
    EXPECT_EQ(first_line(dir + "\\egabrot-0001.png"), "keep me");
    EXPECT_EQ(first_line(dir + "\\egabrot-0002-4x3.png"), "keep me too");
    const SessionFile opened = session_file_read(files.screen);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.record, record);
    // Four entries are expected: the two planted files and the two of shot 3. A temporary file
    // left behind would raise the count even if its name had no leading dot.
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left: " << entry.path();
        ++count;
    }
    EXPECT_EQ(count, 4u);
}

TEST_F(Screenshot, MakesTheFolderOrSaysWhyNot) {
    ScreenshotFiles files;
    std::string error;
    ASSERT_TRUE(screenshot_save(dir + "\\Pictures\\egabrot", state, record, files, error)) << error;
    EXPECT_EQ(files.screen, dir + "\\Pictures\\egabrot\\egabrot-0001.png");
    std::ofstream(dir + "\\plain") << "a file";
    EXPECT_FALSE(screenshot_save(dir + "\\plain\\egabrot", state, record, files, error));
    // Only the path as far as the plain file is required, so the message may name that file or the
    // whole folder below it.
    EXPECT_NE(error.find(dir + "\\plain"), std::string::npos) << error;
}

// No option: egabrot\ in the known Pictures folder, which follows a folder
// the user moved; --screenshot-dir made absolute with \ alone.
TEST_F(Screenshot, FolderChoiceInOrder) {
    // The shell allocates this text and the caller has to free it with CoTaskMemFree, so it is
    // converted to UTF-8 first.
    wchar_t* known = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known), S_OK);
    const std::string pictures = utf8_from_wide(known);
    CoTaskMemFree(known);
    std::string error;
    EXPECT_EQ(screenshot_folder("", screenshot_env(), error), pictures + "\\egabrot") << error;
    // Forward slashes and a trailing one go in; the result must be absolute, without the trailing
    // separator, and hold no forward slash at all.
    const std::string chosen = screenshot_folder("shots/here/", screenshot_env(), error);
    EXPECT_EQ(chosen, (fs::absolute("shots") / "here").string()) << error;
    EXPECT_EQ(chosen.find('/'), std::string::npos) << chosen;
}
