// SPDX-License-Identifier: MIT
// End-to-end on Windows: `egabrot --resume` looks for the sessions in
// %LOCALAPPDATA%\egabrot, says there is none it can replay in one line
// naming the folder with \ alone, and leaves the files as they were.
#include "tests/e2e/e2e.h"

#include <shlobj.h>
#include <windows.h>

#include "host/os/wide_text.h"

namespace fs = std::filesystem;

namespace {

class ResumeE2e : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (!EGABROT_BINARY_HAS_DESKTOP) GTEST_SKIP() << "built without the desktop window";
    }
    std::string win(const std::string& name) const {
        return (dir / name).make_preferred().string();
    }
    RunResult resume(const std::string& localAppData, const std::string& profile) {
        std::ofstream(path("stdin.txt"));
        RunResult r;
        r.status = run_program(dir.string(), {EGABROT_BINARY, "--resume"},
                               {"LOCALAPPDATA=" + localAppData, "USERPROFILE=" + profile},
                               "stdin.txt", "out.txt", "err.txt");
        r.err = read(path("err.txt"));
        return r;
    }
};

} // namespace

TEST_F(ResumeE2e, BadSessionFilesAreRefusedAndLeftAsTheyWere) {
    const std::string file = win("state/egabrot/session.txt");
    const std::string none =
        "egabrot: cannot resume: no session to resume in '" + win("state/egabrot") + "'";
    struct Case {
        const char* bytes; // nullptr: no file
        std::string err;
    };
    const Case cases[] = {
        {nullptr, none + "\n"},
        {"key s\r\njump 3\r\nkey s\r\n", none + " (1 damaged: egabrot --sessions tells why)\n"},
        {"\x89PNG\r\n\x1a\nnot a picture", none + " (1 damaged: egabrot --sessions tells why)\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("state"));
        fs::create_directories(path("state/egabrot"));
        if (c.bytes) std::ofstream(file, std::ios::binary) << c.bytes;
        const RunResult r = resume(win("state"), win("home"));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find('/'), std::string::npos) << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        if (c.bytes) {
            EXPECT_EQ(read(file), c.bytes);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// A %LOCALAPPDATA% that is no absolute path is not one: the session is
// looked for in the system's known local application data folder.
TEST_F(ResumeE2e, ARelativeLocalAppDataFallsBackToTheKnownFolder) {
    wchar_t* known = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known), S_OK);
    const std::string folder = utf8_from_wide(known) + "\\egabrot";
    CoTaskMemFree(known);
    if (fs::exists(fs::u8path(folder))) GTEST_SKIP() << "this user has sessions kept";
    const RunResult r = resume("relative\\state", win("home"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "egabrot: cannot resume: no session to resume in '" + folder + "'\n");
}
