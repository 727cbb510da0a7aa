// SPDX-License-Identifier: MIT
// Output files on Windows: replaced whole through a named temporary moved
// over the name, never a temporary left behind; an earlier file Windows
// will not replace (open elsewhere, read-only) left as it was with one
// line; devices written in place; drive letters, shares, \ and / and
// non-ASCII names.
#include "host/files/atomic_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <windows.h>

#include "host/os/wide_text.h"

namespace fs = std::filesystem;

namespace {

class AtomicFile : public testing::Test {
  protected:
    fs::path dir;

    void SetUp() override { dir = test_case_dir("egabrot_af_"); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The UTF-8 path of a name in the test's folder, with \ between names.
    std::string path(const std::string& name) const {
        return utf8_from_wide((dir / wide_from_utf8(name)).make_preferred().wstring());
    }
    static std::string read(const std::string& file) {
        std::ifstream in(fs::path(wide_from_utf8(file)), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every name in the folder, so that a temporary left behind shows.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir))
            out.push_back(utf8_from_wide(entry.path().filename().wstring()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_F(AtomicFile, WritesAndReplacesWholeUnderEveryFormOfPath) {
    const std::string forward = [&] {
        std::string p = path("forward.txt");
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    }();
    struct Case {
        std::string path, shown;
    };
    const Case cases[] = {
        {path("plain.txt"), "plain.txt"},
        {forward, "forward.txt"},
        {path("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.txt"), "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.txt"},
    };
    for (const Case& c : cases) {
        for (const std::string bytes : {"first\nline\n", "second, longer\n\x1a\r\n"}) {
            std::string error;
            ASSERT_TRUE(atomic_file_write(c.path, bytes, error)) << c.path << ": " << error;
            EXPECT_EQ(read(c.path), bytes) << c.path;
        }
        EXPECT_TRUE(fs::exists(dir / wide_from_utf8(c.shown))) << c.shown;
    }
    EXPECT_EQ(names().size(), std::size(cases)) << "a temporary was left";
}

// An earlier file that Windows will not replace stays as it was, the reason
// told in one line, and no temporary is left.
TEST_F(AtomicFile, AFileWindowsWillNotReplaceIsKept) {
    const std::string locked = path("locked.txt"), readOnly = path("read-only.txt");
    std::ofstream(locked) << "earlier";
    std::ofstream(readOnly) << "earlier";
    const HANDLE open = CreateFileW((dir / "locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileAttributesW((dir / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    for (const std::string& file : {locked, readOnly}) {
        std::string error;
        EXPECT_FALSE(atomic_file_write(file, "new", error)) << file;
        EXPECT_EQ(error.rfind("cannot write '" + file + "': ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(read(file), "earlier") << file;
    }
    CloseHandle(open);
    SetFileAttributesW((dir / "read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(names(), (std::vector<std::string>{"locked.txt", "read-only.txt"}));
}

TEST_F(AtomicFile, DevicesAreWrittenInPlace) {
    for (const std::string& device :
         std::vector<std::string>{"NUL", "nul", "NUL.png", path("NUL"), "\\\\.\\NUL"}) {
        std::string error;
        EXPECT_TRUE(atomic_file_write(device, "bytes", error)) << device << ": " << error;
        EXPECT_TRUE(atomic_file_folder_exists(device, error)) << device << ": " << error;
    }
    EXPECT_TRUE(names().empty());
}

TEST_F(AtomicFile, FoldersAreCheckedAndRefused) {
    std::ofstream(path("file.txt")) << "x";
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {path("missing\\out.png"), "cannot write '" + path("missing\\out.png") +
                                       "': there is no folder '" + path("missing") + "'"},
        {"\\\\no-such-server\\share\\out.png",
         "cannot write '\\\\no-such-server\\share\\out.png': there is no folder "
         "'\\\\no-such-server\\share\\'"},
        {"Q:\\no\\out.png", "cannot write 'Q:\\no\\out.png': there is no folder 'Q:\\no'"},
        {path("file.txt\\out.png"), "cannot write '" + path("file.txt\\out.png") + "': '" +
                                        path("file.txt") + "' is not a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(atomic_file_folder_exists(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_TRUE(atomic_file_folder_exists(path("new.png"), error)) << error;
    EXPECT_TRUE(atomic_file_folder_exists(dir.root_name().string() + "\\new.png", error)) << error;
    EXPECT_FALSE(atomic_file_write(dir.string(), "x", error));
    EXPECT_EQ(error, "cannot write '" + dir.string() + "': Is a directory");
}
