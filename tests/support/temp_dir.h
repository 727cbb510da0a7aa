// SPDX-License-Identifier: MIT
// The test program's own temporary folder: made fresh at the first call
// (a new random name under GoogleTest's temporary folder), so two runs of the suite on
// one machine, or two builds' suites at once, never share a file. It is
// removed when the program ends with every test passed, and kept, with its
// path printed, when one failed, so that its files can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline const std::filesystem::path& test_temp_dir() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            // A fresh name: create_directory fails on one that exists.
            std::random_device random;
            for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
                const auto name = std::filesystem::path(testing::TempDir()) /
                                  ("egabrot." + std::to_string(random() % 1000000000u));
                std::error_code ec;
                if (std::filesystem::create_directory(name, ec)) path = name;
            }
            if (path.empty()) {
                std::perror("egabrot tests: no temporary folder");
                std::abort();
            }
        }
        ~Folder() {
            const auto* unit = testing::UnitTest::GetInstance();
            if (unit->Failed()) {
                std::fprintf(stderr, "egabrot tests: files kept in %s\n", path.string().c_str());
                return;
            }
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// The running test's own folder, made empty: PREFIX and the test's name,
// under the program's folder, as an absolute path.
inline std::filesystem::path test_case_dir(const std::string& prefix) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::absolute(test_temp_dir()) / (prefix + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
