// SPDX-License-Identifier: MIT
// The drawing with worker threads: the same pixels, the same polls and the
// same stopping sample whatever the thread count and the kernel.
//
// EGABROT_TEST_THREADS, when set, is the thread count every other test of
// this program draws with (ctest runs the render and explorer tests once
// with 1); these tests set their own counts and put it back. EGABROT_KERNEL,
// when set, is the kernel they draw with (ctest runs them once a kernel);
// one this processor lacks skips every test rather than test another.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/explorer.h"
#include "core/render.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"
#include "tests/core/exact_cases.h"
#include "tests/support/test_host.h"

namespace {

int suite_threads() {
    const char* text = std::getenv("EGABROT_TEST_THREADS");
    return text == nullptr ? 0 : std::atoi(text);
}

struct SuiteThreads : ::testing::Environment {
    void SetUp() override {
        render_set_threads(suite_threads());
        const char* name = std::getenv("EGABROT_KERNEL");
        Kernel kernel;
        if (name != nullptr && !(kernel_from_name(name, kernel) && kernel_available(kernel)))
            GTEST_SKIP() << "EGABROT_KERNEL=" << name << ": no such kernel on this processor";
    }
};
const auto* const suiteThreads = ::testing::AddGlobalTestEnvironment(new SuiteThreads);

constexpr int MANY = 15;

// What a run leaves: the screen, the polls it made and the last key.
struct Outcome {
    std::vector<uint8_t> screen;
    uint64_t polls;
    uint8_t lastKey;
    bool operator==(const Outcome&) const = default;
};

class RenderThreads : public ::testing::Test {
  protected:
    void TearDown() override {
        render_set_threads(suite_threads());
        render_set_kernel(kernel_default());
    }
    // Draws the view on a fresh machine; `setup` queues input for the run.
    template <class Setup>
    Outcome draw(ViewWindow window, int16_t numX, int16_t numY, int16_t iterations, int threads,
                 Kernel kernel, Setup setup) {
        test_machine_reset();
        ExplorerState state{};
        init_explorer(state);
        state.current = window;
        state.params = {numX, numY, iterations};
        render_set_threads(threads);
        render_set_kernel(kernel);
        setup();
        const uint64_t before = testHost.polls;
        render_set(state);
        Outcome outcome{std::vector<uint8_t>(EGA_WIDTH * EGA_HEIGHT), testHost.polls - before,
                        state.lastKey};
        ega_snapshot(outcome.screen.data());
        return outcome;
    }
    Outcome draw(ViewWindow window, int16_t numX, int16_t numY, int16_t iterations, int threads,
                 Kernel kernel = kernel_default()) {
        return draw(window, numX, numY, iterations, threads, kernel, [] {});
    }
};

constexpr ViewWindow DEFAULT_VIEW = {-2.2, 1.2, -1.7, 1.7};
constexpr ViewWindow HEAVY_VIEW = {-0.7445, -0.7425, 0.13065, 0.13215};

} // namespace

// Grids where the order of pixel writes shows: above 400 columns every
// sample of a row lands on pixel x 29 and the last one drawn wins; above 300
// rows every row lands on the bottom line.
TEST_F(RenderThreads, SamePictureForEveryThreadCountAndKernel) {
    struct Case {
        ViewWindow window;
        int16_t numX, numY, iterations;
    };
    const Case cases[] = {
        {DEFAULT_VIEW, 400, 300, 60},
        {HEAVY_VIEW, 199, 151, 1000},
        {DEFAULT_VIEW, 123, 77, 250},
        {DEFAULT_VIEW, 1001, 7, 60},
        {DEFAULT_VIEW, 9, 997, 60},
        {HEAVY_VIEW, 3, 3, 32767},
        {{-0.7436444, -0.7436434, 0.1318255, 0.13182625}, 23, 19, 32767},
    };
    for (const Case& c : cases) {
        // Sanitised builds leave out the costliest grids.
        if (SANITIZED && static_cast<double>(c.iterations) * c.numX * c.numY > 1.0e7) continue;
        const Outcome one = draw(c.window, c.numX, c.numY, c.iterations, 1, Kernel::Portable);
        for (Kernel kernel : KERNELS)
            for (int threads : {1, 2, MANY})
                EXPECT_TRUE(draw(c.window, c.numX, c.numY, c.iterations, threads, kernel) == one)
                    << c.numX << " x " << c.numY << ", " << kernel_name(kernel) << ", " << threads
                    << " threads";
    }
}

// The whole default picture against one drawn from the x87 counts.
TEST_F(RenderThreads, DefaultPictureIsTheExtendedOne) {
    if (!HAVE_X87) GTEST_SKIP() << "long double is not the x87 type";
    const View view = views()[0];
    const std::vector<int16_t> counts = reference_counts(view);
    const Outcome drawn = draw(view.window, view.numX, view.numY, view.iterations, MANY);
    size_t n = 0;
    for (int i = 1; i < view.numY - 1; ++i)
        for (int j = 1; j < view.numX - 1; ++j, ++n) {
            const int count = counts[n];
            const int want = count <= view.iterations - 2 ? count % 7 + 9 : 0;
            ASSERT_EQ(drawn.screen[(322 - i) * EGA_WIDTH + 29 + j], want) << j << ", " << i;
        }
}

// A t typed, or a press on STOP, at a chosen poll ends the run on the same
// sample, with the same pixels, whatever the thread count.
TEST_F(RenderThreads, StopEndsOnTheSameSample) {
    const uint64_t polls[] = {1, 2, 3, 777, 50001, 2 * 398 * 298 - 1};
    for (bool byKey : {true, false})
        for (uint64_t poll : polls) {
            auto stop = [&] {
                test_at_poll(poll, [byKey] {
                    if (byKey) {
                        test_type("t");
                    } else {
                        mdrv_move(480, 300);
                        mdrv_press(0);
                    }
                });
            };
            const Outcome one = draw(HEAVY_VIEW, 400, 300, 1000, 1, kernel_default(), stop);
            const Outcome many = draw(HEAVY_VIEW, 400, 300, 1000, MANY, kernel_default(), stop);
            EXPECT_TRUE(one == many) << (byKey ? "key" : "press") << " at poll " << poll;
            EXPECT_GE(many.polls, poll);
            EXPECT_LE(many.polls, poll + 2) << "the run stopped at once";
        }
}

// Runs stopped early one after the other, with the thread count changed
// between some of them: each picture is the one a single thread draws.
TEST_F(RenderThreads, StoppedRunsAndNewThreadCounts) {
    std::mt19937_64 rng(7);
    for (int run = 0; run < 12; ++run) {
        const uint64_t poll = 1 + rng() % 60000;
        auto stop = [poll] { test_at_poll(poll, [] { test_type("T"); }); };
        const int threads = run % 4 == 3 ? 3 : MANY;
        const Outcome one = draw(HEAVY_VIEW, 400, 300, 1000, 1, kernel_default(), stop);
        EXPECT_TRUE(draw(HEAVY_VIEW, 400, 300, 1000, threads, kernel_default(), stop) == one)
            << "run " << run << ", poll " << poll;
    }
}

// The largest grids: the work ahead stays in its ring whatever numX is.
TEST_F(RenderThreads, LargestGrids) {
    const Outcome wide = draw({100.0, 200.0, 100.0, 200.0}, 32767, 5, 60, MANY);
    EXPECT_EQ(wide.polls, 2ull * 32765 * 3);
    const Outcome tall = draw({100.0, 200.0, 100.0, 200.0}, 5, 32767, 60, MANY);
    EXPECT_EQ(tall.polls, 2ull * 3 * 32765);
    EXPECT_TRUE(tall == draw({100.0, 200.0, 100.0, 200.0}, 5, 32767, 60, 1));
}

// However many threads share a drawing, each chunk of counts is computed
// once: a worker that also took the drawing loop's own first chunk would
// leave every pixel right (and, under ThreadSanitizer, race with the loop).
TEST_F(RenderThreads, EveryChunkIsComputedOnce) {
    const struct {
        int16_t numX, numY, iterations;
    } grids[] = {{400, 300, 1000}, {199, 151, 60}, {3000, 5, 60}};
    for (const auto& g : grids)
        for (int threads : {1, 2, MANY}) {
            const int64_t before = render_chunks_computed();
            draw(HEAVY_VIEW, g.numX, g.numY, g.iterations, threads);
            EXPECT_GT(render_chunks_planned(), 0);
            EXPECT_EQ(render_chunks_computed() - before, render_chunks_planned())
                << g.numX << " x " << g.numY << ", " << threads << " threads";
        }
}

// A stop ends the drawing's job: the workers finish the chunks they hold
// and take no more, though the ring would let them run 512 chunks ahead of
// the drawing loop. Once render_set has returned the job is closed and no
// chunk is computed; a job left open shows only in such counts, as the
// picture stays right. At 32767 iterations the chunks the workers hold at
// the stop take long, so a job that ends without waiting for them shows too.
TEST_F(RenderThreads, NoChunkIsComputedAfterAStop) {
    for (int16_t iterations : {1000, 32767})
        for (uint64_t poll : {1ull, 2ull, 3ull, 777ull}) {
            auto stop = [poll] { test_at_poll(poll, [] { test_type("t"); }); };
            draw(HEAVY_VIEW, 400, 300, iterations, MANY, kernel_default(), stop);
            EXPECT_FALSE(render_job_active()) << "stopped at poll " << poll;
            const int64_t atReturn = render_chunks_computed();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(render_chunks_computed(), atReturn)
                << iterations << " iterations, stopped at poll " << poll;
        }
}

// The thread count is taken at every drawing, not only at the first.
TEST_F(RenderThreads, ThreadCountTakesEffectAtTheNextDrawing) {
    for (int threads : {MANY, 1, 3, 1, 2}) {
        draw(DEFAULT_VIEW, 100, 100, 60, threads);
        EXPECT_EQ(render_workers(), threads - 1) << threads << " threads";
    }
}
