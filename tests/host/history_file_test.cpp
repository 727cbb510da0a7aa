// SPDX-License-Identifier: MIT
// The history's record files after a write error: a full disk (here a
// file-size limit) leaves the file behind, and once it can be written again
// the next point makes it whole.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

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

// The file-size limit for the test's span, SIGXFSZ ignored so that a write
// past it fails with EFBIG as one on a full disk does.
class FileSizeLimit {
  public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    void set(rlim_t bytes) {
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void lift() { setrlimit(RLIMIT_FSIZE, &saved); }

  private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

} // namespace

// Two drawings, the disk full from the first line on and freed after the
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
    FileSizeLimit limit;
    std::string error;
    ASSERT_TRUE(history_record_file(path, error)) << error;
    limit.set(header.size());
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
