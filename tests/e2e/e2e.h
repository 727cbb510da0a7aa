// SPDX-License-Identifier: MIT
// The end-to-end tests' fixture: each test gets a fresh folder and runs the
// program in it, headless, with its standard streams captured to files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/picture/png.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

struct RunResult {
    int status = -1;
    std::string out, err;
};

class E2eTest : public testing::Test {
  protected:
    std::filesystem::path dir;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = test_temp_dir() / "egabrot_e2e" /
              (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static std::string quote(const std::string& arg) {
        std::string q = "'";
        for (char c : arg)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    // Runs egabrot --headless with these arguments in the test's folder, so
    // relative paths land there; stdinText goes to its standard input.
    RunResult run(const std::vector<std::string>& args, const std::string& stdinText = "") {
        std::ofstream(path("stdin.txt"), std::ios::binary) << stdinText;
        std::vector<std::string> all = {EGABROT_BINARY, "--headless"};
        all.insert(all.end(), args.begin(), args.end());
        RunResult r;
        r.status = run_program(dir.string(), all, {}, "stdin.txt", "stdout.txt", "stderr.txt");
        r.out = read(path("stdout.txt"));
        r.err = read(path("stderr.txt"));
        return r;
    }

    // Writes the script into the test's folder and runs it with these options.
    RunResult run_script(const std::string& script, std::vector<std::string> options = {}) {
        std::ofstream(path("script.txt"), std::ios::binary) << script;
        options.insert(options.begin(), {"--script", "script.txt"});
        return run(options);
    }

    IndexedImage screen(const std::string& name) const {
        IndexedImage image;
        std::string error;
        EXPECT_TRUE(png_read_indexed(path(name), image, error)) << error;
        return image;
    }
};

inline uint8_t pixel(const IndexedImage& image, int x, int y) {
    return image.pixels.at(static_cast<size_t>(y) * image.width + x);
}
