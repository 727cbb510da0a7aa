// SPDX-License-Identifier: MIT
// The history's record files after a write error on Windows: writes refused
// (here by a lock on the file's end, as a full disk refuses them) leave the
// file behind, and once it can be written again the next point makes it
// whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

#include "host/os/wide_text.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/script.h"
#include "platform/host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes past `from` refused for the test's span, as on a full disk: an
// exclusive lock on the rest of the file, from a handle of the test's own.
class WriteRefusal {
  public:
    ~WriteRefusal() { lift(); }
    void set(const std::string& path, uint64_t from) {
        file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(from);
        ASSERT_TRUE(LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                               MAXDWORD, 0, &at));
    }
    // Whether the lock refuses writes here (wine's do not).
    bool refuses(const std::string& path, uint64_t from) const {
        const HANDLE other = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(from);
        DWORD n = 0;
        const bool wrote = WriteFile(other, "x", 1, &n, &at) && n == 1;
        if (wrote) { // the probe cut off again
            LARGE_INTEGER back{};
            back.QuadPart = static_cast<LONGLONG>(from);
            SetFilePointerEx(other, back, nullptr, FILE_BEGIN);
            SetEndOfFile(other);
        }
        CloseHandle(other);
        return !wrote;
    }
    void lift() {
        if (file == INVALID_HANDLE_VALUE) return;
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE file = INVALID_HANDLE_VALUE;
};

} // namespace

// Two drawings, writes refused from the first line on and allowed after the
// first: short until the second drawing's point, whole from there, and
// whole still after the lines that follow.
TEST(HistoryFile, AFileBehindAfterAWriteErrorIsWholeAgainAtTheNextPoint) {
    const std::string path = (test_temp_dir() / "behind.txt").string();
    // A header long enough that the limit leaves room for what the test's
    // captured stderr (a file too) takes.
    const std::string header = "# egabrot session" + std::string(4000, ' ') + "\n";
    test_machine_reset(true);
    feeder_reset();
    std::vector<ScriptCommand> commands;
    ScriptError parseError;
    ASSERT_TRUE(
        script_parse("key s\nkey i\ntype 90\nkey enter\nkey s\nkey g\n", commands, parseError));
    for (ScriptCommand& cmd : commands)
        feeder_push(std::move(cmd));
    history_start(true, header);
    WriteRefusal limit;
    std::string error;
    ASSERT_TRUE(history_record_file(path, error)) << error;
    limit.set(path, header.size());
    if (!limit.refuses(path, header.size())) {
        limit.lift();
        history_close_files();
        GTEST_SKIP() << "this system does not refuse writes under a lock (wine)";
    }
    std::string shortBefore;
    testing::internal::CaptureStderr();
    test_own_host(TestOwnHost{[] {
                                  feeder_poll();
                                  history_apply();
                              },
                              [](uint32_t polls) { feeder_count_polls(polls); },
                              [&](HostWait why) {
                                  // The disk freed once `key i` is handed over.
                                  if (feeder_actions() == 2 && shortBefore.empty()) {
                                      shortBefore = read_all(path);
                                      limit.lift();
                                  }
                                  const FeederWait fed = feeder_wait(why);
                                  history_apply();
                                  if (fed == FeederWait::Empty) throw HostStop{0};
                              }});
    try {
        history_explorer_loop();
    } catch (const HostStop&) {
    }
    test_own_host({});
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shortBefore, header);
    EXPECT_EQ(read_all(path), history_record());
    EXPECT_NE(history_record().find("key g\n"), std::string::npos);
    EXPECT_TRUE(history_close_files());
    EXPECT_NE(told.find("it is written again, whole, after the next drawing\n"), std::string::npos)
        << told;
    EXPECT_NE(told.find("behind.txt' is written again, whole\n"), std::string::npos) << told;
}
