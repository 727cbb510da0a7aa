// End-to-end: the headless host's outputs go where they are pointed,
// standard output and devices included, and a failed write is an error.
#include "tests/e2e/e2e.h"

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
    for (const char* option : {"--state", "--screenshot"}) {
        RunResult r = run_script("", {option, "/dev/full"});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_NE(r.err.find("egabrot: cannot write /dev/full: No space left on device"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}
