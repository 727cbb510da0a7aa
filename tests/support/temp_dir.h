// SPDX-License-Identifier: MIT
// The test program's own temporary folder: made fresh at the first call
// (mkdtemp under GoogleTest's temporary folder), so two runs of the suite on
// one machine, or two builds' suites at once, never share a file. It is
// removed when the program ends with every test passed, and kept, with its
// path printed, when one failed, so that its files can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::filesystem::path& test_temp_dir() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string name =
                (std::filesystem::path(testing::TempDir()) / "egabrot.XXXXXX").string();
            if (mkdtemp(name.data()) == nullptr) {
                std::perror("egabrot tests: mkdtemp");
                std::abort();
            }
            path = name;
        }
        ~Folder() {
            const auto* unit = testing::UnitTest::GetInstance();
            if (unit->Failed()) {
                std::fprintf(stderr, "egabrot tests: files kept in %s\n", path.c_str());
                return;
            }
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}
