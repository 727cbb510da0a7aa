// SPDX-License-Identifier: MIT
// Headless movies: frames on the period clock, the last one the final
// screen, the same bytes at any thread count, the cap, a failed write.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "host/pace/period_machines.h"
#include "host/picture/movie.h"
#include "tests/e2e/e2e.h"

namespace {

constexpr int64_t SECOND_NS = 1'000'000'000;
// The default view's counts (tests/host/period_test.cpp checks them).
constexpr RenderCounts DEFAULT_VIEW{398 * 298, 1936845, 102178};

struct MovieFrame {
    int y, height;
    int delayNum, delayDen;
};

uint32_t u32(const std::string& s, size_t at) {
    return uint32_t{static_cast<uint8_t>(s[at])} << 24 |
           uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}
int u16(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]);
}

// The frames of an APNG written by the movie writer, and its last frame
// composed over the ones before (every frame full width, filter None).
struct Movie {
    IndexedImage first;
    std::vector<MovieFrame> frames;
    std::vector<uint8_t> last;
    uint32_t declared = 0;
    uint32_t plays = 0;
};

Movie read_movie(const std::string& file) {
    Movie m;
    std::string error;
    EXPECT_TRUE(png_read_indexed(file, m.first, error)) << error;
    m.last = m.first.pixels;
    const size_t width = static_cast<size_t>(m.first.width);
    for (const PngChunk& chunk : m.first.chunks) {
        if (chunk.type == "acTL") {
            m.declared = u32(chunk.data, 0);
            m.plays = u32(chunk.data, 4);
        }
        if (chunk.type == "fcTL") {
            EXPECT_EQ(u32(chunk.data, 4), width);
            EXPECT_EQ(u32(chunk.data, 12), 0u);
            m.frames.push_back({static_cast<int>(u32(chunk.data, 16)),
                                static_cast<int>(u32(chunk.data, 8)), u16(chunk.data, 20),
                                u16(chunk.data, 22)});
        }
        if (chunk.type == "fdAT") {
            const MovieFrame& f = m.frames.back();
            std::vector<uint8_t> raw((width + 1) * static_cast<size_t>(f.height));
            uLongf size = static_cast<uLongf>(raw.size());
            EXPECT_EQ(uncompress(raw.data(), &size,
                                 reinterpret_cast<const Bytef*>(chunk.data.data() + 4),
                                 static_cast<uLong>(chunk.data.size() - 4)),
                      Z_OK);
            EXPECT_EQ(size, raw.size());
            for (int y = 0; y < f.height; ++y) {
                EXPECT_EQ(raw[y * (width + 1)], 0);
                std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(y * (width + 1) + 1), width,
                            m.last.begin() + static_cast<std::ptrdiff_t>((f.y + y) * width));
            }
        }
    }
    return m;
}

class Movies : public E2eTest {};

} // namespace

// Frames fall on the period clock: a drawing's model time (over the
// time-lapse's factor) plus the pause for each input outside it, however
// long the wait before the input. The final screen comes one boundary after
// the last crossed, held 1.5 s. Played once, or for ever with --movie-loop.
TEST_F(Movies, FramesFollowThePeriodClock) {
    struct Case {
        const char* script;
        const char* speed;
        int fps;
        int64_t pauseNs;
        int timeLapse;
        bool loop;
    };
    // A key's pause is 150 ms, a press's 300 ms, a move's a 30th of a second.
    const Case cases[] = {
        {"key s\n", "486dx2-66", 10, 150'000'000, 1, false},
        {"key s\n", "386-25", 25, 150'000'000, 1, false},
        // A wait of a billion polls is a key's pause like any other.
        {"after 1000000000 polls key q\nkey s\n", "486dx2-66", 10, 300'000'000, 1, false},
        {"click 10 10\nkey s\n", "486dx2-66", 10, 150'000'000 + 300'000'000 + 33'333'333, 1, false},
        // Input taken while a drawing runs earns no pause.
        {"key s\nafter 5000 polls move 10 10\nafter 5000 polls key q\n", "486dx2-66", 10,
         150'000'000, 1, false},
        // A time-lapse: the drawing a hundred times faster, the pause as it is.
        {"key s\n", "xt", 10, 150'000'000, 100, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--movie",      "m.png",  "--speed",
                                            c.speed,        "--fps",  std::to_string(c.fps),
                                            "--screenshot", "end.png"};
        if (c.timeLapse != 1) {
            options.push_back("--movie-speed");
            options.push_back(std::to_string(c.timeLapse));
        }
        if (c.loop) options.push_back("--movie-loop");
        RunResult r = run_script(c.script, options);
        ASSERT_EQ(r.status, 0) << r.err;
        const Movie m = read_movie(path("m.png"));
        ASSERT_GE(m.frames.size(), 2u);
        EXPECT_EQ(m.declared, m.frames.size());
        EXPECT_EQ(m.plays, c.loop ? 0u : 1u);
        const int64_t periodNs =
            period_nanoseconds(period_find(c.speed), DEFAULT_VIEW) / c.timeLapse + c.pauseNs;
        const int64_t crossed = periodNs * c.fps / SECOND_NS;
        int64_t ticks = 0;
        for (size_t i = 0; i + 1 < m.frames.size(); ++i) {
            EXPECT_EQ(m.frames[i].delayDen, c.fps);
            EXPECT_GE(m.frames[i].delayNum, 1);
            ticks += m.frames[i].delayNum;
        }
        EXPECT_EQ(ticks, crossed + 1) << c.speed << " " << c.fps;
        // At most a frame a boundary, and most boundaries of the drawing
        // show new pixels (rows inside the set show none).
        const auto frames = static_cast<int64_t>(m.frames.size());
        EXPECT_LE(frames, crossed + 2);
        EXPECT_GT(frames, crossed / 2);
        EXPECT_EQ(m.frames.front().y, 0);
        EXPECT_EQ(m.frames.front().height, 350);
        EXPECT_EQ(m.frames.back().delayNum * 10 / m.frames.back().delayDen, 15);
        EXPECT_EQ(m.last, screen("end.png").pixels) << c.script;
    }
}

// Each frame is shown from the first boundary after the look before it, a
// frame like the one before is not stored, and a frame longer than 16 bits
// of ticks is told in whole seconds. The final screen comes one boundary
// after the last look's.
TEST_F(Movies, FramesStartAtTheBoundaryTheyAreTakenFor) {
    struct Case {
        const char* script;
        int fps;
        std::vector<std::pair<int, int>> delays;
    };
    const Case cases[] = {
        // The grid at the look after each key's pause of 1.5 ticks (1, 3, 4):
        // the look comes before the explorer reads the key.
        {"key g\nkey g\nkey g\n", 10, {{2, 10}, {2, 10}, {1, 10}, {15, 10}}},
        // The start screen for 62414 keys' pauses (65534 boundaries), then
        // one more: as long a frame as 16 bits tell, and one tick longer.
        {"repeat 62413 key q\nkey g\n", 7, {{65535, 7}, {11, 7}}},
        {"repeat 62414 key q\nkey g\n", 7, {{9363, 1}, {11, 7}}},
        // Two keys, two presses and three moves of the user's (the clicks'
        // and the last), a second in all, at 30 ticks a second; the program's
        // own moves of the pointer (ZOOM's) earn none.
        {"key z\nclick 100 100\nclick 300 250\nmove 10 10\nkey g\n",
         30,
         {{5, 30}, {10, 30}, {10, 30}, {5, 30}, {45, 30}}},
        // Back to the start's screen after the grid was shown: the point's
        // screen is new, and is the last frame.
        {"key g\nkey q\nback\n", 10, {{2, 10}, {2, 10}, {15, 10}}},
    };
    for (const Case& c : cases) {
        RunResult r = run_script(c.script, {"--movie", "m.png", "--speed", "at8", "--fps",
                                            std::to_string(c.fps), "--screenshot", "end.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Movie m = read_movie(path("m.png"));
        std::vector<std::pair<int, int>> delays;
        for (const MovieFrame& f : m.frames)
            delays.emplace_back(f.delayNum, f.delayDen);
        EXPECT_EQ(delays, c.delays) << c.script;
        EXPECT_EQ(m.last, screen("end.png").pixels) << c.script;
    }
}

// Back and Forward put the console's and the driver's counts back to a
// point's, older or newer: the jump is no input, so the movie's clock goes on
// as in the run of the same inputs without it, and no frame lasts longer
// than the run.
TEST_F(Movies, BackAndForwardEarnNoPause) {
    struct Case {
        const char* jumping;
        const char* plain;
    };
    const Case cases[] = {
        {"key s\nkey g\nback\nkey s\n", "key s\nkey g\nkey s\n"},
        {"key s\nkey s\nback\nback\nforward\nkey g\n", "key s\nkey s\nkey g\n"},
        {"key s\nkey z\nclick 100 100\nclick 300 250\nkey c\nkey s\nback\nforward\nkey g\n",
         "key s\nkey z\nclick 100 100\nclick 300 250\nkey c\nkey s\nkey g\n"},
    };
    const auto length = [](const Movie& m) {
        int64_t ticks = 0;
        for (size_t i = 0; i + 1 < m.frames.size(); ++i) {
            EXPECT_EQ(m.frames[i].delayDen, 10);
            ticks += m.frames[i].delayNum;
        }
        return ticks;
    };
    for (const Case& c : cases) {
        const std::vector<std::string> options = {"--movie", "m.png", "--speed", "486dx2-66"};
        RunResult r = run_script(
            c.jumping, {"--movie", "m.png", "--speed", "486dx2-66", "--screenshot", "end.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << c.jumping;
        const Movie m = read_movie(path("m.png"));
        EXPECT_EQ(m.last, screen("end.png").pixels) << c.jumping;
        const int64_t jumping = length(m);
        ASSERT_EQ(run_script(c.plain, options).status, 0);
        EXPECT_EQ(jumping, length(read_movie(path("m.png")))) << c.jumping;
        EXPECT_LT(jumping, 600) << c.jumping;
    }
}

TEST_F(Movies, SameBytesOnOneThreadAndFifteenAndTheCopyIsFourByThree) {
    for (const char* threads : {"1", "15"}) {
        RunResult r =
            run_script("key s\n", {"--movie", std::string("m") + threads + ".png", "--movie-4x3",
                                   std::string("q") + threads + ".png", "--speed", "486-33",
                                   "--threads", threads, "--screenshot-4x3", "end.png"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(read(path("m1.png")), read(path("m15.png")));
    EXPECT_EQ(read(path("q1.png")), read(path("q15.png")));
    const Movie q = read_movie(path("q1.png"));
    EXPECT_EQ(q.first.width, 1400);
    EXPECT_EQ(q.first.height, 1050);
    EXPECT_EQ(q.last, screen("end.png").pixels);
    // The same pHYs as the screenshots: square pixels here.
    bool phys = false;
    for (const PngChunk& chunk : q.first.chunks)
        if (chunk.type == "pHYs") phys = u32(chunk.data, 0) == 1 && u32(chunk.data, 4) == 1;
    EXPECT_TRUE(phys);
}

// A movie looks at the screen at every poll of a drawing: the poll credit,
// which lets polls go uncounted elsewhere, must change no frame.
TEST_F(Movies, SameBytesWithAndWithoutThePollCredit) {
    const std::vector<std::string> options = {"--movie", "m.png", "--speed", "486dx2-66"};
    ASSERT_EQ(run_script("key s\n", options).status, 0);
    const std::string credited = read(path("m.png"));
    set_test_env("EGABROT_POLL_CREDIT", "0");
    const RunResult r = run_script("key s\n", options);
    set_test_env("EGABROT_POLL_CREDIT", nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read(path("m.png")) == credited);
}

TEST_F(Movies, FailedWriteLeavesNothingAndTheOtherOutputsStill) {
    // A folder where the movie should go fails only when it is written (a
    // missing folder is refused before the run).
    std::filesystem::create_directories(path("folder"));
    RunResult r =
        run_script("key s\n", {"--movie", "folder", "--speed", "at8", "--screenshot", "end.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'folder': Is a directory"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
    EXPECT_TRUE(std::filesystem::exists(path("end.png")));

    r = run_script("key s\n", {"--movie", "m.png", "--speed", "fast"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("m.png")));
}
