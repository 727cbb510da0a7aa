// SPDX-License-Identifier: MIT
// End-to-end: the headless host's outputs go where they are pointed,
// standard output and devices included, and a failed write is an error.
#include "tests/e2e/e2e.h"

#include "host/picture/screen_4x3.h"

namespace fs = std::filesystem;

namespace {
class Outputs : public E2eTest {};
} // namespace

// "-" is standard output, for the options and the script's commands alike.
TEST_F(Outputs, DashIsStandardOutput) {
    RunResult r = run_script("", {"--state", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"exited\": false"), std::string::npos) << r.out;

    r = run_script("screenshot -\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ofstream(path("from_stdout.png"), std::ios::binary) << r.out;
    EXPECT_EQ(screen("from_stdout.png").width, 640);
    EXPECT_FALSE(fs::exists(path("-")));
}

// /dev/stdout and /dev/fd/N are the descriptors they name, whatever those are
// open on (here the files the fixture redirects them to).
TEST_F(Outputs, DescriptorPathsAreTheirDescriptors) {
    if (!fs::is_symlink("/dev/stdout")) GTEST_SKIP() << "no /dev/stdout link here";
    RunResult r = run_script("state /dev/fd/2\n", {"--state", "/dev/stdout"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind("{", 0), 0u) << r.err;
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

TEST_F(Outputs, FullDeviceFailsWithStatusOne) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* option : {"--state", "--screenshot", "--screenshot-4x3"}) {
        RunResult r = run_script("", {option, "/dev/full"});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_NE(r.err.find("egabrot: cannot write '/dev/full': No space left on device"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

static std::string chunk(const IndexedImage& image, const std::string& type) {
    for (const auto& each : image.chunks)
        if (each.type == type) return each.data;
    ADD_FAILURE() << "no " << type << " chunk";
    return {};
}

// The script's screenshot and --screenshot carry the pixel shape and the
// window as Ctrl+F5's do; --screenshot-4x3 (here on standard output) is the
// same screen as the 4:3 copy, in square pixels.
TEST_F(Outputs, HeadlessShotsCarryTheirChunksAndTheCopy) {
    RunResult r = run_script("screenshot early.png\nkey g\n",
                             {"--screenshot", "end.png", "--screenshot-4x3", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ofstream(path("copy.png"), std::ios::binary) << r.out;
    const IndexedImage early = screen("early.png"), end = screen("end.png"),
                       copy = screen("copy.png");
    const std::string text = std::string("Comment\0", 8) +
                             "xMin=-2.2 xMax=1.2 yMin=-1.7 yMax=1.7 numX=400 numY=300 "
                             "iterations=60";
    for (const IndexedImage* shot : {&early, &end}) {
        EXPECT_EQ(chunk(*shot, "pHYs"), std::string("\0\0\0\x30\0\0\0\x23\0", 9));
        EXPECT_EQ(chunk(*shot, "tEXt"), text);
    }
    EXPECT_EQ(chunk(copy, "pHYs"), std::string("\0\0\0\1\0\0\0\1\0", 9));
    EXPECT_EQ(chunk(copy, "tEXt"), text);
    ASSERT_EQ(end.width, EGA_WIDTH);
    ASSERT_EQ(copy.width, SCREEN_4X3_WIDTH);
    ASSERT_EQ(copy.height, SCREEN_4X3_HEIGHT);
    std::vector<uint8_t> scaled(copy.pixels.size());
    screen_4x3(end.pixels.data(), scaled.data());
    EXPECT_EQ(copy.pixels, scaled);
    EXPECT_NE(early.pixels, end.pixels); // g drew the set: the copy is of the last screen
}
