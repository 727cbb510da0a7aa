// SPDX-License-Identifier: MIT
// End-to-end: `egabrot --resume` with no session it can replay says so in one
// line, before any window opens, and leaves the files as they were. (The
// window resuming a killed session is tests/desktop/xvfb_test.sh's.)
#include "tests/e2e/e2e.h"

namespace fs = std::filesystem;

namespace {

class ResumeE2e : public E2eTest {
  protected:
    // --resume belongs to the window: a build without it refuses the option.
    void SetUp() override {
        E2eTest::SetUp();
        if (!EGABROT_BINARY_HAS_DESKTOP) GTEST_SKIP() << "built without the desktop window";
    }
    // Runs `egabrot --resume` with no display and the given state and home
    // folders; its standard error in err.
    RunResult resume(const std::string& stateHome, const std::string& home) {
        const std::string cmd =
            "cd " + quote(dir.string()) +
            " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME=" + quote(stateHome) +
            " HOME=" + quote(home) + " " + quote(EGABROT_BINARY) +
            " --resume </dev/null >out.txt 2>err.txt";
        const int raw = std::system(cmd.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = read(path("err.txt"));
        return r;
    }
};

} // namespace

TEST_F(ResumeE2e, BadSessionFilesAreRefusedAndLeftAsTheyWere) {
    const std::string folder = path("state/egabrot");
    const std::string file = folder + "/session.txt";
    const std::string none = "egabrot: cannot resume: no session to resume in '" + folder + "'";
    struct Case {
        const char* bytes; // nullptr: no file
        int status;
        std::string err;
    };
    const Case cases[] = {
        {nullptr, 2, none + "\n"},
        {"key s\njump 3\nkey s\n", 2, none + " (1 damaged: egabrot --sessions tells why)\n"},
        {"\x89PNG\r\n\x1a\nnot a picture", 2,
         none + " (1 damaged: egabrot --sessions tells why)\n"},
        // A session with no input is none.
        {"# egabrot session\n", 2, none + "\n"},
        // A good session still needs a window: without a display it stops
        // there, the file untouched.
        {"# egabrot session\nkey s\n", 1, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("state"));
        fs::create_directories(folder);
        if (c.bytes) std::ofstream(file, std::ios::binary) << c.bytes;
        const RunResult r = resume(path("state"), path("home"));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        if (c.bytes) {
            EXPECT_EQ(read(file), c.bytes);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
    // Not a regular file: no session.
    fs::remove_all(path("state"));
    fs::create_directories(path("state/egabrot/session-1.txt"));
    EXPECT_EQ(resume(path("state"), path("home")).err, none + "\n");
}

// A state folder that is no absolute path is not one: the session is looked
// for under the home folder's .local/state.
TEST_F(ResumeE2e, ARelativeStateFolderFallsBackToTheHomeOne) {
    const RunResult r = resume("relative/state", path("home"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "egabrot: cannot resume: no session to resume in '" +
                         path("home/.local/state/egabrot") + "'\n");
}
