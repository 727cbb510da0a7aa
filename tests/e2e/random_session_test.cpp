// SPDX-License-Identifier: MIT
// End-to-end: sessions generated from fixed seeds (the session fuzz
// target's decoder fed from a seeded generator), each run by the program.
// Every run must end with status 0 and write every screenshot and state it
// was asked for, as a PNG that decodes and JSON that parses.
#include <random>

#include "fuzz/session_script.h"
#include "tests/e2e/e2e.h"

namespace fs = std::filesystem;

namespace {

class RandomSessions : public E2eTest {};

constexpr uint32_t SEEDS = 40;
constexpr size_t BYTES_PER_SESSION = 256; // enough for the decoder's 48 commands

// mt19937's output is the same everywhere (unlike the distributions').
std::vector<uint8_t> session_bytes(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(BYTES_PER_SESSION);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random() >> 24);
    return bytes;
}

size_t lines_of(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST_F(RandomSessions, EverySessionEndsWellWithItsOutputs) {
    std::vector<std::string> jsonFiles;
    size_t events = 0;
    for (uint32_t seed = 1; seed <= SEEDS; ++seed) {
        // Strings are appended here, not joined by a literal + string: GCC 12
        // warns falsely (-Wrestrict) about that form's insert on s390x and i686.
        std::string out = "out";
        out += std::to_string(seed);
        fs::create_directories(dir / out);
        const std::vector<uint8_t> bytes = session_bytes(seed);
        const std::string script = session_script::decode(bytes.data(), bytes.size(), out);
        events += lines_of(script);
        std::vector<std::string> options = {"--screenshot", out + "/final.png", "--state",
                                            out + "/final.json"};
        if (seed % 4 == 0) options.push_back("--no-mouse");
        const RunResult r = run_script(script, options);
        ASSERT_EQ(r.status, 0) << "seed " << seed << ": " << r.err << "\n" << script;
        ASSERT_TRUE(fs::exists(dir / out / "final.png")) << "seed " << seed;
        ASSERT_TRUE(fs::exists(dir / out / "final.json")) << "seed " << seed;
        for (const auto& entry : fs::directory_iterator(dir / out)) {
            const std::string file = entry.path().string();
            if (entry.path().extension() == ".json") {
                jsonFiles.push_back(file);
                continue;
            }
            IndexedImage image;
            std::string error;
            EXPECT_TRUE(png_read_indexed(file, image, error)) << file << ": " << error;
            EXPECT_EQ(image.width, 640) << file;
            EXPECT_EQ(image.height, 350) << file;
        }
    }
    EXPECT_GE(events, 1500u);

    // One interpreter checks every state file: a JSON object with every key.
#ifdef _WIN32
    return; // no python3 for Windows programs to start
#endif
    std::string cmd = "python3 -c 'import json, sys\n"
                      "keys = {\"current\", \"pending\", \"numX\", \"numY\", \"iterations\",\n"
                      "        \"lastKey\", \"mouse\", \"exited\"}\n"
                      "for name in sys.argv[1:]:\n"
                      "    state = json.load(open(name))\n"
                      "    assert keys <= set(state), name\n"
                      "' ";
    for (const auto& file : jsonFiles) {
        cmd += ' ';
        cmd += quote(file);
    }
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "a state file is not valid JSON";
}

// Inputs made of the decoder's prefixes: `repeat` and `after` nested as deep
// as the bytes go, with counts of 3 behind them. A command holds only a few
// prefixes, so every such script parses and runs, long ones too.
TEST_F(RandomSessions, NestedPrefixesStayWithinTheScriptsLimits) {
    const auto pattern = [](std::initializer_list<std::pair<uint8_t, int>> runs) {
        std::vector<uint8_t> bytes;
        while (bytes.size() < 4096)
            for (const auto& [byte, count] : runs)
                bytes.insert(bytes.end(), static_cast<size_t>(count), byte);
        return bytes;
    };
    const std::vector<uint8_t> inputs[] = {
        pattern({{8, 21}, {6, 1}, {3, 21}}),          // repeat 3 (repeat 3 (... click))
        pattern({{8, 10}, {7, 10}, {6, 1}, {3, 40}}), // repeats around afters
        pattern({{7, 1}, {8, 1}}),                    // after, repeat, after, ... to the end
    };
    for (const std::vector<uint8_t>& bytes : inputs) {
        const std::string script = session_script::decode(bytes.data(), bytes.size(), ".",
                                                          session_script::MAX_COMMANDS_LONG);
        const RunResult r = run_script(script, {"--state", "final.json"});
        ASSERT_EQ(r.status, 0) << r.err << "\n" << script.substr(0, 2000);
    }
}
