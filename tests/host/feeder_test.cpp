// SPDX-License-Identifier: MIT
// The feeder: live input handed to the machine one per poll or settled
// wait, the record of what the machine took, and a script's waiting keys.
#include "host/session/feeder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "platform/poll_credit.h"
#include "tests/support/test_host.h"

namespace {

class Feeder : public testing::Test {
  protected:
    void SetUp() override { start(true); }
    void TearDown() override { feeder_reset(); }
    void start(bool mouse) {
        test_machine_reset(mouse);
        feeder_reset();
        feeder_record(true);
    }
    // A blocked read is always settled, so each such wait hands one over.
    static FeederWait wait() { return feeder_wait(HostWait::Blocked); }
    static void wait_until_empty() {
        while (wait() != FeederWait::Empty) {
        }
    }
};

constexpr BiosKey KEY_S{0x1F, 's'};
constexpr BiosKey KEY_UP{0x48, 0};

TEST_F(Feeder, OnePerWaitWrittenPlainly) {
    feeder_push_now(script_key(KEY_S));
    feeder_push_now(script_key(KEY_UP));
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(con_keys_queued(), 1);
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(con_keys_queued(), 2);
    EXPECT_EQ(wait(), FeederWait::Empty);
    EXPECT_EQ(con_get_key(), 's');
    EXPECT_EQ(feeder_take_record(), "key s\nkey up\n");
    EXPECT_EQ(feeder_take_record(), "");
}

// A poll hands over input while the explorer is busy; the record counts the
// polls since the input before, this poll included, as a headless run of
// `after N polls` counts them.
TEST_F(Feeder, AtAPollWrittenWithThePollsSinceTheLastInput) {
    feeder_push_now(script_key(KEY_S));
    wait();
    for (int i = 0; i < 1000; ++i)
        feeder_poll();
    feeder_push_now(script_move(10, 20));
    feeder_push_now(script_press(0));
    feeder_poll();
    feeder_poll();
    feeder_poll();
    feeder_poll();
    feeder_push_now(script_key(KEY_UP));
    wait(); // a wait starts the count afresh
    feeder_poll();
    feeder_push_now(script_press(1));
    feeder_poll();
    EXPECT_EQ(feeder_take_record(), "key s\n"
                                    "after 1001 polls move 10 20\n"
                                    "after 1 polls click\n"
                                    "key up\n"
                                    "after 2 polls rclick\n");
    EXPECT_EQ(mdrv.presses[0], 1);
    EXPECT_EQ(mdrv.presses[1], 1);
}

TEST_F(Feeder, MovesCoalesceUntilAPressAndOnlyChangesAreWritten) {
    feeder_push_now(script_move(5, 5));
    feeder_push_now(script_move(6, 6));
    feeder_push_now(script_move(700, -3)); // off the screen: the driver clamps
    feeder_push_now(script_press(0));
    feeder_push_now(script_move(1, 1));
    feeder_push_now(script_move(639, 0)); // where the driver already is after the clamp
    wait_until_empty();
    EXPECT_EQ(feeder_take_record(), "move 639 0\nclick\n");
    EXPECT_EQ(mdrv.x, 639);
    EXPECT_EQ(mdrv.y, 0);
}

TEST_F(Feeder, KeysTheFullQueueRefusedAreNotWritten) {
    for (int i = 0; i < CON_KEY_QUEUE; ++i)
        ASSERT_TRUE(con_push_key(0x1E, 'a'));
    feeder_push_now(script_key(KEY_S));
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(feeder_take_record(), "");
    // The count runs on from the last input that arrived.
    feeder_push_now(script_key(KEY_UP));
    feeder_poll();
    EXPECT_EQ(feeder_take_record(), "");
    feeder_push_now(script_key(KEY_S));
    con_reset();
    feeder_poll();
    EXPECT_EQ(feeder_take_record(), "after 2 polls key s\n");
}

TEST_F(Feeder, PressesWithoutADriverAreNotWritten) {
    start(false);
    feeder_push_now(script_press(0));
    feeder_push_now(script_key(KEY_S));
    wait_until_empty();
    EXPECT_EQ(feeder_take_record(), "key s\n");
}

TEST_F(Feeder, DroppingMovesKeepsTheOneBeforeAPress) {
    feeder_push_now(script_move(100, 100));
    feeder_push_now(script_press(0));
    feeder_push_now(script_move(200, 200));
    feeder_drop_moves();
    wait_until_empty();
    EXPECT_EQ(feeder_take_record(), "move 100 100\nclick\n");
}

TEST_F(Feeder, AFullQueueRefusesNewInputButKeepsCoalescing) {
    for (size_t i = 0; i + 1 < FEEDER_LIVE_MAX; ++i)
        ASSERT_TRUE(feeder_push_now(script_key(KEY_S)));
    ASSERT_TRUE(feeder_push_now(script_move(1, 1)));
    EXPECT_FALSE(feeder_push_now(script_key(KEY_UP)));
    EXPECT_FALSE(feeder_push_now(script_press(0)));
    EXPECT_TRUE(feeder_push_now(script_move(2, 2))); // takes the waiting move's place
    ScriptCommand screenshot;
    screenshot.action = ScriptAction::Screenshot;
    screenshot.text = "x.png";
    EXPECT_FALSE(feeder_push_now(screenshot)); // not an input
    size_t handed = 0;
    while (wait() == FeederWait::Fed)
        ++handed;
    EXPECT_EQ(handed, FEEDER_LIVE_MAX);
    EXPECT_EQ(mdrv.x, 2);
}

// Nothing is handed over until the explorer has settled in its wait: two
// quiet idle spans, or a blocked read.
TEST_F(Feeder, IdleWaitsHandOverOnlyOnceSettled) {
    feeder_push_now(script_key(KEY_S));
    EXPECT_EQ(feeder_wait(HostWait::Idle), FeederWait::Unsettled);
    EXPECT_EQ(con_keys_queued(), 0);
    EXPECT_EQ(feeder_wait(HostWait::Idle), FeederWait::Fed);
    EXPECT_EQ(con_keys_queued(), 1);
    // Input that came while the host slept in the settled wait goes at once.
    EXPECT_EQ(feeder_wait(HostWait::Idle), FeederWait::Unsettled);
    EXPECT_EQ(feeder_wait(HostWait::Idle), FeederWait::Unsettled);
    EXPECT_EQ(feeder_wait(HostWait::Idle), FeederWait::Empty);
    feeder_push_now(script_key(KEY_UP));
    EXPECT_EQ(feeder_wait_more(HostWait::Idle), FeederWait::Fed);
    EXPECT_EQ(feeder_take_record(), "key s\nkey up\n");
}

// Typed keys of a script that the console's queue cannot hold wait in the
// feeder and go first at later settled waits; a wait that finds the queue
// still full drops them, so a run whose explorer reads no keys cannot hang.
TEST_F(Feeder, ScriptKeysWaitForRoomThenGoFirstOrAreDropped) {
    ScriptCommand typed;
    typed.action = ScriptAction::Type;
    typed.line = 3;
    typed.text = std::string(CON_KEY_QUEUE + 40, 'q');
    feeder_push(typed);
    feeder_push(script_key(KEY_S));
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(con_keys_queued(), CON_KEY_QUEUE);
    for (int i = 0; i < 10; ++i)
        con_get_key();
    EXPECT_EQ(wait(), FeederWait::Fed); // ten of the waiting keys, before key s
    EXPECT_EQ(con_keys_queued(), CON_KEY_QUEUE);

    testing::internal::CaptureStderr();
    EXPECT_EQ(wait(), FeederWait::Fed); // the other 30 dropped; key s waits in their place
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "egabrot: script:3: the key queue stayed full; 30 keys dropped\n");
    con_get_key();
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(wait(), FeederWait::Empty);
    for (int i = 0; i < CON_KEY_QUEUE - 1; ++i)
        EXPECT_EQ(con_get_key(), 'q');
    EXPECT_EQ(con_get_key(), 's');
}

// The web page plays a script while the user may already be at the keys:
// the script's commands (its screenshot lines too, which the host's handler
// takes) each have their wait, and live input pushed meanwhile comes after
// them. The record holds both in the order the explorer got them.
TEST_F(Feeder, LiveInputWaitsBehindAPlayedScript) {
    static int outputs;
    outputs = 0;
    feeder_set_output([](const ScriptCommand&) { ++outputs; });
    std::vector<ScriptCommand> played;
    ScriptError error;
    ASSERT_TRUE(script_parse("key s\nscreenshot a.png\nafter 3 polls key up\n", played, error));
    for (ScriptCommand& cmd : played)
        feeder_push(std::move(cmd));
    feeder_push_now(script_key(KEY_UP));
    feeder_poll(); // a script's plain command is not handed over at a poll
    EXPECT_EQ(con_keys_queued(), 0);
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(wait(), FeederWait::Fed);
    EXPECT_EQ(outputs, 1);
    for (int i = 0; i < 3; ++i)
        feeder_poll();
    EXPECT_EQ(con_keys_queued(), 2);
    feeder_poll(); // the live key, due at once
    EXPECT_EQ(con_keys_queued(), 3);
    EXPECT_EQ(wait(), FeederWait::Empty);
    EXPECT_EQ(feeder_take_record(), "key s\n"
                                    "screenshot a.png\n"
                                    "after 3 polls key up\n"
                                    "after 1 polls key up\n");
}

// Typed keys wait for room up to FEEDER_PENDING_KEYS_MAX and not one more:
// a `type` of the queue's 256 and that many is taken whole, one key beyond
// it is dropped, with the warning.
TEST_F(Feeder, PendingKeysAreBoundedExactly) {
    const std::string warning = "egabrot: script:2: more than 65536 typed keys wait for the "
                                "explorer; keys beyond them are dropped\n";
    for (const auto& [extra, told] : {std::pair{size_t{0}, false}, std::pair{size_t{1}, true}}) {
        start(true);
        ScriptCommand typed;
        typed.action = ScriptAction::Type;
        typed.line = 2;
        typed.text = std::string(CON_KEY_QUEUE + FEEDER_PENDING_KEYS_MAX + extra, 'q');
        feeder_push(typed);
        testing::internal::CaptureStderr();
        EXPECT_EQ(wait(), FeederWait::Fed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), told ? warning : "") << extra;
        EXPECT_EQ(con_keys_queued(), CON_KEY_QUEUE);
    }
}

// Keys dropped by a full queue are told once, at the first wait that drops
// them; the later drops are counted and told in one line at the end.
TEST_F(Feeder, KeysDroppedByAFullQueueAreToldOnceWithACount) {
    ScriptCommand typed;
    typed.action = ScriptAction::Type;
    typed.line = 4;
    typed.text = std::string(CON_KEY_QUEUE + 3, 'q');
    typed.count = 1000;
    feeder_push(typed);
    testing::internal::CaptureStderr();
    wait_until_empty();
    feeder_finish();
    // Each repetition fills what the queue cannot hold; none is ever read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "egabrot: script:4: the key queue stayed full; 3 keys dropped\n"
              "egabrot: the key queue stayed full at 999 more waits; 258741 more keys dropped\n");
}

// The record counts the polls since the input before; past what a script
// line can hold (far past it: 2^32 and more) no line is written, rather
// than one with the count wrapped round to a small, wrong one.
TEST_F(Feeder, RecordedPollCountSaturatesInsteadOfWrapping) {
    feeder_push_now(script_key(KEY_S));
    wait();
    feeder_count_polls((uint64_t{1} << 32) + 5);
    feeder_push_now(script_key(KEY_UP));
    feeder_poll();
    EXPECT_EQ(con_keys_queued(), 2);
    EXPECT_EQ(feeder_take_record(), "key s\n");
}

// At an idle wait that makes the same polls at every pass, an `after N
// polls` skips whole passes, and still lands on its very poll: the poll of
// its pass that N names, for N a multiple of the pass's polls or not.
TEST_F(Feeder, AfterAtQuietIdleWaitsLandsOnItsPoll) {
    struct Case {
        uint32_t polls;
        int span; // polls per pass of the idle loop
    };
    const Case cases[] = {{7, 2}, {8, 2},  {1000, 2},      {999999999, 2}, {1000000000, 2},
                          {9, 3}, {10, 3}, {11, 3},        {999999999, 3}, {1000000000, 3},
                          {2, 2}, {1, 1},  {1000000000, 1}};
    for (const Case& c : cases) {
        start(true);
        std::vector<ScriptCommand> cmds;
        ScriptError error;
        ASSERT_TRUE(
            script_parse("after " + std::to_string(c.polls) + " polls key s\n", cmds, error));
        feeder_push(cmds[0]);
        int passes = 0, at = 0;
        while (con_keys_queued() == 0 && passes < 1000) {
            for (int n = 1; n <= c.span && con_keys_queued() == 0; ++n) {
                feeder_poll();
                at = n;
            }
            if (con_keys_queued() == 0) feeder_wait(HostWait::Idle);
            ++passes;
        }
        ASSERT_EQ(con_keys_queued(), 1) << c.polls << " every " << c.span;
        EXPECT_EQ(at, static_cast<int>((c.polls - 1) % c.span) + 1)
            << c.polls << " every " << c.span;
        EXPECT_EQ(feeder_take_record(), "after " + std::to_string(c.polls) + " polls key s\n");
    }
}

} // namespace

// Back and forward go to the host's handler and are no input: not recorded,
// not counted among the actions that moves and outputs are not either.
TEST_F(Feeder, BackAndForwardGoToTheHandlerUnrecorded) {
    static std::vector<ScriptAction> handled;
    handled.clear();
    feeder_set_output([](const ScriptCommand& cmd) { handled.push_back(cmd.action); });
    std::vector<ScriptCommand> script;
    ScriptError error;
    ASSERT_TRUE(
        script_parse("key s\nback\nmove 5 5\nforward\nstate s.json\nclick\n", script, error));
    for (ScriptCommand& cmd : script)
        feeder_push(std::move(cmd));
    wait_until_empty();
    EXPECT_EQ(handled, (std::vector<ScriptAction>{ScriptAction::Back, ScriptAction::Forward,
                                                  ScriptAction::State}));
    EXPECT_EQ(feeder_take_record(), "key s\nmove 5 5\nstate s.json\nclick\n");
    EXPECT_EQ(feeder_actions(), 2u);
}

// After each poll the feeder grants the polls before the next one at which
// something is due, within its bound; input pushed meanwhile voids the credit,
// and polls counted off it count towards `after` as polls made.
TEST_F(Feeder, PollCreditEndsBeforeTheNextDuePoll) {
    feeder_credit_most(1000);
    feeder_poll();
    EXPECT_EQ(pollCredit, 1000u) << "nothing due";
    ScriptCommand after = script_key(KEY_S);
    after.afterPolls = true;
    after.polls = 100;
    feeder_push(after);
    EXPECT_EQ(pollCredit, 0u) << "a push voids the credit";
    feeder_poll(); // poll 2 of the 100 since the last delivery (none: the reset)
    EXPECT_EQ(pollCredit, 97u);
    feeder_count_polls(97);
    EXPECT_EQ(con_keys_queued(), 0);
    feeder_poll();
    EXPECT_EQ(con_keys_queued(), 1) << "delivered at poll 100";
    EXPECT_EQ(pollCredit, 0u) << "a key waits";
    EXPECT_EQ(con_get_key(), 's');
    feeder_push_now(script_key(KEY_UP));
    feeder_poll();
    feeder_poll();
    EXPECT_EQ(feeder_take_record(), "after 100 polls key s\nafter 1 polls key up\n");
    con_get_key();
    con_get_key();
    feeder_credit_most(0);
    feeder_poll();
    EXPECT_EQ(pollCredit, 0u) << "no credit";
}
