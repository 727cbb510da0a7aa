// SPDX-License-Identifier: MIT
// Back and Forward asked for more than once before the host carries them out
// (two presses of the mouse's back button in one event pump): each one moves
// on from the point the one before asked for, not from the point shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/script.h"
#include "platform/host.h"
#include "tests/support/test_host.h"

namespace {

struct Jumps {
    const char* name;
    std::vector<bool> backs; // true: Back, false: Forward, all asked at one wait
    size_t landing;          // the point the jumps land on, of 0 to 4
};

class HistoryJumps : public testing::TestWithParam<Jumps> {};

} // namespace

// The start and four drawings make points 0 to 4; at the settled wait after
// the last drawing the jumps are all asked for, then carried out at once.
TEST_P(HistoryJumps, LandWhereEachMovesOnFromTheLast) {
    const Jumps& jumps = GetParam();
    test_machine_reset(true);
    feeder_reset();
    std::vector<ScriptCommand> commands;
    ScriptError parseError;
    ASSERT_TRUE(
        script_parse("key s\nkey g\nkey s\nkey g\nkey s\nkey g\nkey s\n", commands, parseError));
    for (ScriptCommand& cmd : commands)
        feeder_push(std::move(cmd));
    history_start(true, "# egabrot session 2\n");
    bool jumped = false;
    test_own_host(TestOwnHost{[] {
                                  feeder_poll();
                                  history_apply();
                              },
                              [](uint32_t polls) { feeder_count_polls(polls); },
                              [&](HostWait why) {
                                  const FeederWait fed = feeder_wait(why);
                                  history_apply();
                                  if (fed != FeederWait::Empty) return;
                                  if (jumped) throw HostStop{0};
                                  jumped = true;
                                  ASSERT_EQ(history_place().points, 5u);
                                  for (bool back : jumps.backs)
                                      EXPECT_TRUE(back ? history_back() : history_forward());
                                  history_apply();
                              }});
    try {
        history_explorer_loop();
    } catch (const HostStop&) {
    }
    test_own_host({});
    ASSERT_TRUE(jumped);
    EXPECT_EQ(history_place().point, jumps.landing);
    EXPECT_EQ(history_record(), history_point_record(jumps.landing));
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryJumps,
                         testing::Values(Jumps{"back", {true}, 3},
                                         Jumps{"back_back", {true, true}, 2},
                                         Jumps{"back_back_back", {true, true, true}, 1},
                                         Jumps{"back_back_forward", {true, true, false}, 3}),
                         [](const testing::TestParamInfo<Jumps>& info) { return info.param.name; });
