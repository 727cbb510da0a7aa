// Handing queued input to the machine, and the record of what it got.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/desktop/input.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "tests/support/test_host.h"

namespace {

class InputRecord : public testing::Test {
  protected:
    void SetUp() override { start(true); }
    void TearDown() override {
        input_reset();
        if (file) std::fclose(file);
    }
    void start(bool mouse) {
        test_machine_reset(mouse);
        input_reset();
        if (file) std::fclose(file);
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        input_set_record(file);
    }
    std::string recorded() {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        return text;
    }
    std::FILE* file = nullptr;
};

constexpr BiosKey KEY_S{0x1F, 's'};
constexpr BiosKey KEY_UP{0x48, 0};

TEST_F(InputRecord, OnePerWaitWrittenPlainly) {
    input_push_key(KEY_S);
    input_push_key(KEY_UP);
    EXPECT_TRUE(input_at_wait());
    EXPECT_EQ(con_keys_queued(), 1);
    EXPECT_TRUE(input_at_wait());
    EXPECT_EQ(con_keys_queued(), 2);
    EXPECT_FALSE(input_at_wait());
    EXPECT_EQ(con_get_key(), 's');
    EXPECT_EQ(recorded(), "key s\nkey up\n");
}

// A poll hands over input while the explorer is busy; the record counts the
// polls since the input before, this poll included, as the headless runner
// counts them.
TEST_F(InputRecord, AtAPollWrittenWithThePollsSinceTheLastInput) {
    input_push_key(KEY_S);
    input_at_wait();
    for (int i = 0; i < 1000; ++i)
        input_at_poll();
    input_push_move(10, 20);
    input_push_press(0);
    input_at_poll();
    input_at_poll();
    input_at_poll();
    input_at_poll();
    input_push_key(KEY_UP);
    input_at_wait(); // a wait starts the count afresh
    input_at_poll();
    input_push_press(1);
    input_at_poll();
    EXPECT_EQ(recorded(), "key s\n"
                          "after 1001 polls move 10 20\n"
                          "after 1 polls click\n"
                          "key up\n"
                          "after 2 polls rclick\n");
    EXPECT_EQ(mdrv.presses[0], 1);
    EXPECT_EQ(mdrv.presses[1], 1);
}

TEST_F(InputRecord, MovesCoalesceUntilAPressAndOnlyChangesAreWritten) {
    input_push_move(5, 5);
    input_push_move(6, 6);
    input_push_move(700, -3); // off the screen: the driver clamps
    input_push_press(0);
    input_push_move(1, 1);
    input_push_move(639, 0); // where the driver already is after the clamp
    while (input_at_wait()) {
    }
    EXPECT_EQ(recorded(), "move 639 0\nclick\n");
    EXPECT_EQ(mdrv.x, 639);
    EXPECT_EQ(mdrv.y, 0);
}

TEST_F(InputRecord, KeysTheFullQueueRefusedAreNotWritten) {
    for (int i = 0; i < CON_KEY_QUEUE; ++i)
        ASSERT_TRUE(con_push_key(0x1E, 'a'));
    input_push_key(KEY_S);
    EXPECT_TRUE(input_at_wait());
    EXPECT_EQ(recorded(), "");
    // The count runs on from the last input that arrived.
    input_push_key(KEY_UP);
    input_at_poll();
    EXPECT_EQ(recorded(), "");
    input_push_key(KEY_S);
    con_reset();
    input_at_poll();
    EXPECT_EQ(recorded(), "after 2 polls key s\n");
}

TEST_F(InputRecord, PressesWithoutADriverAreNotWritten) {
    start(false);
    input_push_press(0);
    input_push_key(KEY_S);
    input_at_wait();
    input_at_wait();
    EXPECT_EQ(recorded(), "key s\n");
}

TEST_F(InputRecord, DroppingMovesKeepsTheOneBeforeAPress) {
    input_push_move(100, 100);
    input_push_press(0);
    input_push_move(200, 200);
    input_drop_moves();
    while (input_at_wait()) {
    }
    EXPECT_EQ(recorded(), "move 100 100\nclick\n");
}

TEST_F(InputRecord, AFullQueueDropsNewInputButKeepsCoalescing) {
    for (int i = 0; i < INPUT_QUEUE; ++i)
        ASSERT_TRUE(input_push_key(KEY_S));
    EXPECT_FALSE(input_push_key(KEY_UP));
    EXPECT_FALSE(input_push_press(0));
    EXPECT_FALSE(input_push_press(7)); // no such button
    int delivered = 0;
    while (input_at_wait())
        ++delivered;
    EXPECT_EQ(delivered, INPUT_QUEUE);
}

} // namespace
