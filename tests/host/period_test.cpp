// SPDX-License-Identifier: MIT
// The period machines: the model's figures for the default view, and the
// pacing measured on a clock the test owns, so no slow machine is needed.
#include "host/pace/pacer.h"

#include <gtest/gtest.h>

#include "core/explorer.h"
#include "core/render.h"
#include "host/session/feeder.h"
#include "panel/layout.h"
#include "tests/support/test_host.h"

namespace {

constexpr int64_t MS = 1'000'000;
constexpr int64_t SECOND = 1000 * MS;
constexpr int64_t FRAME_NS = SECOND / 60;
// What a poll costs on the fake clock: this machine, far faster than any
// period one.
constexpr int64_t POLL_NS = 50;

// The fake clock and what the pacing did with it.
struct FakeClock {
    int64_t now = 0;
    int64_t slept = 0;
    int64_t clickAt = -1; // a press on STOP arrives then; -1 never
    bool clicked = false;
    int sleeps = 0;
    uint64_t polls = 0;
    uint64_t stallAtPoll = 0; // the process stops for stallNs at this poll; 0 never
    int64_t stallNs = 0;
};
FakeClock fake;

// The pacer's host on the fake clock.
struct FakeHost {
    static int64_t now_ns() { return fake.now; }
    static int64_t pace_piece_ns() { return FRAME_NS; }
    static void pace_sleep(int64_t ns) {
        fake.now += ns;
        fake.slept += ns;
        ++fake.sleeps;
    }
    static bool pace_frame() {
        if (fake.clickAt >= 0 && fake.now >= fake.clickAt && !fake.clicked) {
            const ScreenRect& stop = STOP_BUTTON.cell;
            feeder_push_now(script_move((stop.x1 + stop.x2) / 2, (stop.y1 + stop.y2) / 2));
            feeder_push_now(script_press(0));
            fake.clicked = true;
        }
        return feeder_live_waiting();
    }
};

class Period : public ::testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        feeder_reset();
        init_explorer(state);
        fake = FakeClock{};
    }
    void TearDown() override { feeder_reset(); }

    // Draws the current view paced at `machine` (by `kept`, a window's
    // pacer across drawings, when given); the period time of the drawing's
    // counts.
    int64_t paced_drawing(int machine, Pacer* kept = nullptr) {
        Pacer own;
        Pacer& pacer = kept ? *kept : own;
        pacer_set(pacer, machine, false, fake.now);
        test_every_poll([&] {
            feeder_poll();
            fake.now += POLL_NS;
            if (++fake.polls == fake.stallAtPoll) fake.now += fake.stallNs;
            pacer_pace<FakeHost>(pacer);
        });
        render_set(state);
        test_every_poll(nullptr);
        return period_nanoseconds(machine, renderProgress.total - renderProgress.atStart);
    }
    ExplorerState state{};
};

} // namespace

TEST(PeriodMachines, NamesAreFoundAndUnknownOnesRefused) {
    for (int i = 0; i < PERIOD_MACHINES; ++i)
        EXPECT_EQ(period_find(periodMachines[i].name), i);
    EXPECT_EQ(period_find("486DX2-66"), -1);
    EXPECT_EQ(period_find(""), -1);
    EXPECT_EQ(period_names(), "xt, at6, at8, 386-25, 386-33, 486-33, 486dx2-66, max");
}

TEST(PeriodMachines, OverflowNeverWrapsTheClock) {
    const RenderCounts huge{32767LL * 32767, 32767LL * 32767 * 32767, 32767LL * 32767};
    for (int i = 0; i < PERIOD_MAX; ++i) {
        EXPECT_GT(period_cycles(i, huge), 0);
        EXPECT_GT(period_nanoseconds(i, huge), 0);
    }
    EXPECT_EQ(period_nanoseconds(PERIOD_MAX, huge), 0);
}

// The model gives the default view's published times (within a tenth), so
// its table and its comment stay in step.
TEST_F(Period, DefaultViewTakesThePeriodMachinesTimes) {
    test_every_poll([] {});
    render_set(state);
    const RenderCounts counts = renderProgress.total - renderProgress.atStart;
    EXPECT_EQ(counts.samples, 398 * 298);
    struct Case {
        const char* name;
        double seconds;
    };
    const Case cases[] = {{"xt", 23 * 60}, {"at6", 18 * 60}, {"at8", 14 * 60},  {"386-25", 105},
                          {"386-33", 80},  {"486-33", 23},   {"486dx2-66", 12}, {"max", 0}};
    for (const Case& c : cases) {
        const double seconds =
            static_cast<double>(period_nanoseconds(period_find(c.name), counts)) /
            static_cast<double>(SECOND);
        EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.1) << c.name;
    }
}

// The wall time of a paced drawing (the fake clock: polls and the host's
// sleeps) follows the model at a slow and a fast machine.
TEST_F(Period, PacedDrawingTakesTheModelsTime) {
    for (const char* name : {"xt", "486dx2-66"}) {
        state.params = {40, 30, 60};
        fake = FakeClock{};
        const int64_t model = paced_drawing(period_find(name));
        ASSERT_GT(model, 0) << name;
        EXPECT_NEAR(static_cast<double>(fake.now), static_cast<double>(model),
                    0.2 * static_cast<double>(model))
            << name;
        EXPECT_GT(fake.slept, fake.now * 9 / 10) << name;
    }
}

// At the XT's pace a sample of the set at 32767 iterations takes some 21 s;
// a press on STOP still ends the drawing within a frame of its coming.
TEST_F(Period, StopEndsAPacedDrawingWithinAFrame) {
    state.params = {400, 300, 32767};
    fake.clickAt = 600 * SECOND;
    paced_drawing(period_find("xt"));
    ASSERT_TRUE(fake.clicked);
    EXPECT_LE(fake.now - fake.clickAt, FRAME_NS);
    EXPECT_LT(renderProgress.total.samples - renderProgress.atStart.samples, 398 * 298);
}

// A change of machine mid-drawing goes on from the period time reached,
// with no jump: the lead right after it is what it was.
TEST_F(Period, ChangeOfMachineKeepsTheClockWhereItIs) {
    state.params = {40, 30, 60};
    Pacer pacer;
    pacer_set(pacer, period_find("386-25"), false, 0);
    int64_t leadBefore = -1, leadAfter = -1;
    test_at_poll(200, [&] {
        leadBefore = pacer_lead(pacer, fake.now);
        pacer_set(pacer, period_find("xt"), false, fake.now);
        leadAfter = pacer_lead(pacer, fake.now);
    });
    test_every_poll([&] { fake.now += POLL_NS; });
    render_set(state);
    EXPECT_GT(leadBefore, 0);
    EXPECT_EQ(leadAfter, 0);
    // Turbo paces nothing.
    pacer.turbo = true;
    EXPECT_EQ(pacer_machine(pacer), PERIOD_MAX);
}

// Where the wall clock falls far behind (the process was stopped), the
// drawing is paced afresh from there, not run unpaced to catch up; a lead
// under a millisecond is left to grow rather than slept; and a drawing
// started soon after a paced one is paced from its own start, not from the
// other's.
TEST_F(Period, PacingAfterAStallAShortLeadAndAnotherDrawing) {
    const int machine = period_find("486dx2-66");
    state.params = {40, 30, 60};
    Pacer pacer;
    const int64_t model = paced_drawing(machine, &pacer);
    ASSERT_GT(model, 50 * MS);
    EXPECT_LE(fake.sleeps, model / MS + 1);

    // The second drawing starts 90 ms after the first ended.
    fake.now += 90 * MS;
    const int64_t second = fake.now;
    paced_drawing(machine, &pacer);
    EXPECT_NEAR(static_cast<double>(fake.now - second), static_cast<double>(model),
                0.1 * static_cast<double>(model));

    fake = FakeClock{};
    fake.stallAtPoll = 200;
    fake.stallNs = 5 * SECOND;
    paced_drawing(machine);
    EXPECT_NEAR(static_cast<double>(fake.now - fake.stallNs), static_cast<double>(model),
                0.1 * static_cast<double>(model));
}
