// SPDX-License-Identifier: MIT
// The movie's frame cap: told once, the screen no longer taken, the final
// screen still the last frame.
#include "host/picture/movie.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/explorer.h"
#include "core/render.h"
#include "host/pace/period_machines.h"
#include "platform/ega_adapter.h"
#include "tests/support/test_host.h"

TEST(Movie, CapIsToldOnceAndTheLastFrameIsStillTheFinalScreen) {
    test_machine_reset();
    ExplorerState state{};
    init_explorer(state);
    // The XT at 60 frames a second: thousands of boundaries for the default view.
    movie_start(period_find("xt"), 60, true, false, 5);
    test_every_poll(movie_look);
    testing::internal::CaptureStderr();
    render_set(state);
    const std::string told = testing::internal::GetCapturedStderr();
    test_every_poll(nullptr);
    EXPECT_EQ(told, "egabrot: the movie reached 5 frames; later frames are left out, the last "
                    "is the final screen (a lower --fps makes fewer)\n");
    EXPECT_EQ(movie_stats().frames, 4u);
    EXPECT_GT(movie_stats().ticks, 1000);

    const std::string file = testing::TempDir() + "movie_cap.png";
    std::string error;
    ASSERT_TRUE(movie_write(file, false, {}, error)) << error;
    EXPECT_EQ(movie_stats().frames, 5u);
    std::filesystem::remove(file);
    movie_stop();
    EXPECT_FALSE(movie_on());
}

// The first look takes the screen as it is, whatever its change count: in a
// process that has drawn nothing yet the count is 0, as the movie's own.
TEST(Movie, FirstLookTakesTheScreen) {
    test_machine_reset();
    ega.generation = 0;
    movie_start(period_find("xt"), 10, true, false);
    movie_look();
    EXPECT_EQ(movie_stats().frames, 1u);
    EXPECT_EQ(movie_stats().ticks, 0);
    movie_stop();
}
