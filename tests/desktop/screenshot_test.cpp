// SPDX-License-Identifier: MIT
// Ctrl+F5 screenshots: the folder they go to, fresh numbers for both files,
// the screen's indexes in each.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/desktop/screenshot.h"
#include "host/picture/screen_4x3.h"
#include "host/session/session_file.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a reset machine and its own new folder under /tmp, which is deleted with
// all its contents afterwards. The saving tests put pixels in the EGA memory, call
// screenshot_save, and judge the result from the disk: file names, decoded pixels and the session
// record read back. One of them lets a forked child die in the middle of a save and looks at what
// stays behind. The folder tests take no screenshot: they give the folder functions chosen texts
// and environment values and compare the path that comes out.
class Screenshot : public testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        // mkdtemp writes the real name over the X's, so this has to be a writable array and is
        // copied to dir only after the call.
        char pattern[] = "/tmp/egabrot-shot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
    ExplorerState state{{-2.2, 1.2, -1.7, 1.7}, {-1, 1, -1, 1}, {400, 300, 60}, 1e15f, 0, 0, 0};
    std::string record = "# egabrot session\nkey s\n";
};

// A file that is missing or empty gives an empty string, so comparing with the planted text
// catches a deleted file as well as an overwritten one.
static std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// Tells only that a chunk of this type is present, not how many there are or what they hold.
static bool has_chunk(const IndexedImage& image, const std::string& type) {
    for (const auto& chunk : image.chunks)
        if (chunk.type == type) return true;
    return false;
}

TEST_F(Screenshot, TakesTheFirstNumberFreeForBothAndNeverOverwrites) {
    {
        // Number 1 is blocked by a screen file and number 2 by a 4:3 copy alone, so the first
        // number free for both is 3. Each stream is a temporary that closes at the end of its
        // statement, so the text is on disk before the save.
        std::ofstream(dir + "/egabrot-0001.png") << "keep me";
        std::ofstream(dir + "/egabrot-0002-4x3.png") << "keep me too";
    }
    // The rectangle covers only part of the screen, so the pixel comparisons below have more than
    // one flat colour to tell apart.
    gfx_set_color(12);
    gfx_rectangle(GFX_FILL, 10, 10, 20, 20);
    ScreenshotFiles files;
    std::string error;
    ASSERT_TRUE(screenshot_save(dir, state, record, files, error)) << error;
    EXPECT_EQ(files.screen, dir + "/egabrot-0003.png");
    EXPECT_EQ(files.copy, dir + "/egabrot-0003-4x3.png");
    // The number whose copy was taken is given back, not left half used.
    EXPECT_FALSE(fs::exists(dir + "/egabrot-0002.png"));
    EXPECT_EQ(first_line(dir + "/egabrot-0001.png"), "keep me");
    EXPECT_EQ(first_line(dir + "/egabrot-0002-4x3.png"), "keep me too");
    // The first save took 3 for both files, so the same call now has to move on to 4.
    ASSERT_TRUE(screenshot_save(dir, state, record, files, error)) << error;
    EXPECT_EQ(files.screen, dir + "/egabrot-0004.png");

    // One byte a pixel, 640 x 350 = 224000. Nothing is drawn after the saves, so a snapshot taken
    // now still equals what shot 3 recorded.
    std::vector<uint8_t> screen(EGA_WIDTH * EGA_HEIGHT);
    ega_snapshot(screen.data());
    IndexedImage image, copy;
    ASSERT_TRUE(png_read_indexed(dir + "/egabrot-0003.png", image, error)) << error;
    ASSERT_TRUE(png_read_indexed(dir + "/egabrot-0003-4x3.png", copy, error)) << error;
    ASSERT_EQ(image.width, EGA_WIDTH);
    ASSERT_EQ(image.height, EGA_HEIGHT);
    EXPECT_EQ(image.pixels, screen);
    // The expected copy is made from the same snapshot by screen_4x3 itself: this checks that the
    // file holds that function's output, not that the scaling is right.
    std::vector<uint8_t> scaled(size_t{SCREEN_4X3_WIDTH} * SCREEN_4X3_HEIGHT);
    screen_4x3(screen.data(), scaled.data());
    ASSERT_EQ(copy.width, SCREEN_4X3_WIDTH);
    ASSERT_EQ(copy.height, SCREEN_4X3_HEIGHT);
    EXPECT_EQ(copy.pixels, scaled);
    ASSERT_EQ(copy.palette.size(), image.palette.size());
    // The sizes were asserted equal just before, which keeps copy.palette[i] in range.
    for (size_t i = 0; i < image.palette.size(); ++i)
        EXPECT_TRUE(copy.palette[i].r == image.palette[i].r &&
                    copy.palette[i].g == image.palette[i].g &&
                    copy.palette[i].b == image.palette[i].b)
            << "palette entry " << i;
    for (const IndexedImage* each : {&image, &copy}) {
        EXPECT_TRUE(has_chunk(*each, "pHYs"));
        EXPECT_TRUE(has_chunk(*each, "tEXt"));
    }
    // Both reopen to the session that led to them.
    for (const char* shot : {"/egabrot-0003.png", "/egabrot-0003-4x3.png"}) {
        // session_file_read is given the PNG itself, and the record has to come back byte for
        // byte, its last newline included.
        const SessionFile opened = session_file_read(dir + shot);
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_EQ(opened.record, record);
    }
}

// The folder is made as mkdir -p makes it; where it cannot be, the reason
// names it and nothing is written.
TEST_F(Screenshot, MakesTheFolderOrSaysWhyNot) {
    // The umask decides the mode of new folders: 0777 without 022 is the 0755 expected below.
    // Setting it here makes the result independent of the shell that runs the test.
    const mode_t before = umask(022);
    ScreenshotFiles files;
    std::string error;
    ASSERT_TRUE(screenshot_save(dir + "/Pictures/egabrot", state, record, files, error)) << error;
    umask(before);
    EXPECT_EQ(files.screen, dir + "/Pictures/egabrot/egabrot-0001.png");
    for (const char* folder : {"/Pictures", "/Pictures/egabrot"})
        EXPECT_EQ(fs::status(dir + folder).permissions(), fs::perms(0755)) << folder;

    // A regular file in the middle of the path means that no folder can be made below it, whatever
    // the user's rights.
    std::ofstream(dir + "/plain") << "a file";
    EXPECT_FALSE(screenshot_save(dir + "/plain/egabrot", state, record, files, error));
    EXPECT_NE(error.find(dir + "/plain/egabrot"), std::string::npos) << error;
}

// A shot killed while it is written (here by the file size limit, inside
// its write) leaves no file under a screenshot's name, empty or cut short,
// and the next shot takes the first number.
TEST_F(Screenshot, KilledWhileWritingLeavesNoNumberTaken) {
    // Noise, so that the files are far larger than the limit.
    uint32_t bits = 12345;
    // A fixed seed gives the same noise on every run. The product wraps at 32 bits and the top
    // byte is used, as the low bits of such a generator repeat quickly: from 12345 the first state
    // is 3554416254, and its top byte is 211.
    for (auto& plane : ega.plane)
        for (uint8_t& byte : plane)
            byte = static_cast<uint8_t>((bits = bits * 1103515245u + 12345u) >> 24);
    // The limits and the fatal signal must hit a child, not the test program. The child inherits
    // the noise, the folder and the record.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A zero core limit keeps the kill from leaving a core file. SIGXFSZ goes back to its
        // default because an ignored one is inherited, and the write would then fail with an error
        // instead of killing. The 4096 byte limit comes last, just before the save.
        const rlimit none{0, 0}, small{4096, 4096};
        setrlimit(RLIMIT_CORE, &none);
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &small);
        ScreenshotFiles files;
        std::string error;
        screenshot_save(dir, state, record, files, error);
        // Reached only if the save returns. _exit leaves without running TearDown, which would
        // delete the folder the parent still needs, and without a second test report.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An ordinary exit would mean that the save was never cut short, and the checks below would
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    // rfind from position 0 gives 0 only for a name that begins with the prefix. A leftover under
    // another name is allowed.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind("egabrot-", 0), 0u) << entry.path();
    ScreenshotFiles files;
    std::string error;
    ASSERT_TRUE(screenshot_save(dir, state, record, files, error)) << error;
    EXPECT_EQ(files.screen, dir + "/egabrot-0001.png");
}

TEST(ScreenshotFolder, UserDirsLines) {
    const std::string home = "/home/ann";
    // Each text is paired with the folder it must give, empty where no line is usable. A trailing
    // slash and a carriage return are dropped, and a backslash keeps the next character as it is.
    // $HOME counts only as a whole name, so $HOMEWORK is refused, and so is a value that is
    // relative, unquoted or not closed by its last quote.
    const std::pair<const char*, const char*> cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
        {"# xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ann/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos/\"\r\n", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME/My\\ Pictures\" \n", "/home/ann/My Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann"},
        {"  XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
        // The last usable line counts; anything a shell would expand is refused.
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$(rm -rf ~)\"\n", "/home/ann/a"},
        {"XDG_PICTURES_DIR=\"$HOME/$USER\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/`id`\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/a\"b\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/a\\\"\n", ""},
        {"#XDG_PICTURES_DIR=\"$HOME/a\"\n", ""},
        {"", ""},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(screenshot_user_dirs_pictures(text, home), want) << text;
    // A NUL cannot be in a path, plain or escaped (the C strings above end
    // at one, so these are written with their lengths).
    for (const std::string& text : {std::string("XDG_PICTURES_DIR=\"$HOME/a\0b\"\n", 29),
                                    std::string("XDG_PICTURES_DIR=\"$HOME/a\\\0b\"\n", 30)})
        EXPECT_EQ(screenshot_user_dirs_pictures(text, home), "") << text.size();
    // Without a home folder $HOME has nothing to stand for, so even a well-formed line gives no
    // folder.
    EXPECT_EQ(screenshot_user_dirs_pictures("XDG_PICTURES_DIR=\"$HOME/a\"\n", ""), "");
}

TEST_F(Screenshot, FolderChoiceInOrder) {
    const std::string config = dir + "/config", home = dir + "/home";
    fs::create_directories(config);
    fs::create_directories(home + "/.config");
    // The two files name different folders, so the result shows which of them was read.
    std::ofstream(config + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/FromConfig\"\n";
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/from/home\"\n";
    const std::string pictures = dir + "/pics";
    // The option wins and is used without egabrot added; then come the pictures variable, the
    // user-dirs file and Pictures in the home folder. Empty and relative values count as unset.
    // Where the configuration folder is dir, which has no user-dirs.dirs, the result is the home's
    // Pictures and not /from/home: an absolute configuration folder is not backed up by the one in
    // the home.
    struct Case {
        std::string option;
        ScreenshotEnv env;
        std::string want;
    } cases[] = {
        {"/tmp/shots/", {pictures.c_str(), config.c_str(), home.c_str()}, "/tmp/shots"},
        {"", {pictures.c_str(), config.c_str(), home.c_str()}, pictures + "/egabrot"},
        {"", {"relative/pics", config.c_str(), home.c_str()}, home + "/FromConfig/egabrot"},
        {"", {"", config.c_str(), home.c_str()}, home + "/FromConfig/egabrot"},
        {"", {nullptr, nullptr, home.c_str()}, "/from/home/egabrot"},
        {"", {nullptr, "relative", home.c_str()}, "/from/home/egabrot"},
        {"", {nullptr, dir.c_str(), home.c_str()}, home + "/Pictures/egabrot"},
        {"", {pictures.c_str(), nullptr, nullptr}, pictures + "/egabrot"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(screenshot_folder(c.option, c.env, error), c.want)
            << c.option << " " << (c.env.picturesDir ? c.env.picturesDir : "(unset)") << " "
            << error;
    }
    // A relative --screenshot-dir is the folder the program was started in.
    std::string error;
    EXPECT_EQ(screenshot_folder("shots", {nullptr, nullptr, home.c_str()}, error),
              (fs::current_path() / "shots").string());
    // With nothing to go by there is no folder, and the message has to name the option that would
    // settle it.
    EXPECT_EQ(screenshot_folder("", {nullptr, nullptr, nullptr}, error), "");
    EXPECT_NE(error.find("--screenshot-dir"), std::string::npos) << error;
}

} // namespace
