// SPDX-License-Identifier: MIT
// The window's kept sessions: the folder, the list newest first with the
// damaged ones told, the N-th picked, fresh numbers, the last ten kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/desktop/resume.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Resume : public testing::Test {
  protected:
    void SetUp() override { folder = test_case_dir("").string(); }
    // A file written with its last change at `seconds` past 2027-01-01.
    void put(const std::string& name, const std::string& text, int seconds) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        const timespec times[2] = {{1798761600 + seconds, 0}, {1798761600 + seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::vector<std::string> names(const std::vector<KeptSession>& list) {
        std::vector<std::string> out;
        for (const KeptSession& kept : list)
            out.push_back(fs::path(kept.path).filename().string() + (kept.ok ? "" : " damaged"));
        return out;
    }
    std::string folder;
};

const std::string HEADER = "# egabrot session; replay: egabrot --headless --script FILE\n";

} // namespace

TEST(ResumeFolder, TheStateFolderByTheXdgRules) {
    struct Case {
        const char* stateHome;
        const char* home;
        const char* folder; // empty: none, with a reason
    };
    const Case cases[] = {
        {"/s", "/h", "/s/egabrot"},
        {"/s/", "/h", "/s/egabrot"},
        {"/", "/h", "/egabrot"},
        {"relative", "/h", "/h/.local/state/egabrot"},
        {nullptr, "/h//", "/h/.local/state/egabrot"},
        {"", "/h", "/h/.local/state/egabrot"},
        {nullptr, nullptr, ""},
        {"relative", "also-relative", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(resume_folder(ResumeEnv{c.stateHome, c.home}, error), c.folder)
            << (c.stateHome ? c.stateHome : "(null)");
        EXPECT_EQ(error.empty(), *c.folder != '\0') << error;
    }
}

// Newest first by the last change (ties by the number), the old session.txt
// among them; damaged files listed with their reason and no number; files
// with no input, other names and anything not a regular file left out.
TEST_F(Resume, TheListIsNewestFirstWithTheDamagedTold) {
    put("session-1.txt", HEADER + "key s\n", 10);
    put("session-2.txt", HEADER + "key s\nkey g\n", 30);
    put("session-3.txt", HEADER + "bogus command\n", 20);
    put("session-4.txt", HEADER, 40);
    put("session-5.txt", HEADER + "key g\n", 30);
    put("session.txt", HEADER + "key r\n", 5);
    put("session-05.txt", HEADER + "key s\n", 50);
    put("session-x.txt", HEADER + "key s\n", 50);
    put("notes.txt", "key s\n", 50);
    ASSERT_EQ(mkfifo((folder + "/session-9.txt").c_str(), 0600), 0);
    const std::vector<KeptSession> list = resume_list(folder);
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"session-5.txt", "session-2.txt", "session-3.txt damaged",
                                        "session-1.txt", "session.txt"}));
    const std::string text = resume_list_text(list, folder);
    EXPECT_NE(text.find("1  2027-01-01 "), std::string::npos) << text;
    EXPECT_NE(text.find("  1 line  " + folder + "/session-5.txt\n2  "), std::string::npos) << text;
    EXPECT_NE(text.find("  2 lines  " + folder + "/session-2.txt\n-  '" + folder +
                        "/session-3.txt': damaged: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n3  "), std::string::npos) << text;
    EXPECT_EQ(text.find("\n5  "), std::string::npos) << text;

    // The N-th that is not damaged; past the end, how many there are.
    const std::pair<int, const char*> picks[] = {
        {1, "session-5.txt"}, {2, "session-2.txt"}, {3, "session-1.txt"}, {4, "session.txt"}};
    for (const auto& [n, name] : picks) {
        std::string error;
        EXPECT_EQ(resume_pick(list, n, folder, error), folder + "/" + name) << n;
    }
    std::string error;
    EXPECT_EQ(resume_pick(list, 5, folder, error), "");
    EXPECT_EQ(error, "there is no session 5; 4 are kept (egabrot --sessions lists them)");
    EXPECT_EQ(resume_pick({}, 1, folder, error), "");
    EXPECT_EQ(error, "no session to resume in '" + folder + "'");
    EXPECT_EQ(resume_pick({list[2]}, 1, folder, error), "");
    EXPECT_EQ(error,
              "no session to resume in '" + folder + "' (1 damaged: egabrot --sessions tells why)");
    EXPECT_EQ(resume_list_text({}, folder), "no session is kept in '" + folder + "'\n");
}

// A new file takes the number after the highest, in a folder made
// user-only; the oldest beyond ten go, the one kept for the session never.
TEST_F(Resume, NewFilesCountOnAndTheLastTenAreKept) {
    const std::string sub = folder + "/state/egabrot";
    std::string path, error;
    ASSERT_TRUE(resume_new_file(sub, path, error)) << error;
    EXPECT_EQ(path, sub + "/session-1.txt");
    struct stat st {};
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    put("session-7.txt", HEADER + "key s\n", 0);
    ASSERT_TRUE(resume_new_file(folder, path, error)) << error;
    EXPECT_EQ(path, folder + "/session-8.txt");
    EXPECT_EQ(fs::file_size(path), 0u);

    fs::remove(path);
    for (int k = 1; k <= 13; ++k)
        put("session-" + std::to_string(k) + ".txt", HEADER + "key s\n", 100 - k);
    resume_prune(folder, folder + "/session-13.txt");
    std::vector<std::string> left;
    for (const KeptSession& kept : resume_list(folder))
        left.push_back(fs::path(kept.path).filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"session-1.txt", "session-2.txt", "session-3.txt",
                                              "session-4.txt", "session-5.txt", "session-6.txt",
                                              "session-7.txt", "session-8.txt", "session-9.txt",
                                              "session-10.txt", "session-13.txt"}));

    EXPECT_FALSE(resume_new_file(folder + "/session-1.txt", path, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}
