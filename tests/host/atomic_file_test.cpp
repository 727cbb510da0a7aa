// SPDX-License-Identifier: MIT
// Output files: replaced whole where a file is, written in place where a
// device, FIFO or socket is, through symbolic links, and never a temporary
// left behind, whatever ends the write.
#include "host/files/atomic_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFile : public testing::Test {
  protected:
    fs::path dir;

    void SetUp() override { dir = test_case_dir("egabrot_af_"); }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets or clears the immutable flag (chattr +i); false where the file
// system or the privileges do not allow it.
bool set_immutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

bool write_ok(const std::string& path, const std::string& bytes) {
    std::string error;
    const bool ok = atomic_file_write(path, bytes, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

} // namespace

// An earlier file is replaced whole and keeps its permission bits, the umask
// notwithstanding; a new file gets the usual 0666 less the umask.
TEST_F(AtomicFile, ReplacementKeepsThePermissionBits) {
    const mode_t mask = umask(022);
    for (mode_t mode : {0600, 0664, 0640, 0777}) {
        const std::string file = path("kept");
        write_bytes(file, "old contents, longer than the new");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(write_ok(file, "new"));
        EXPECT_EQ(read_bytes(file), "new");
        EXPECT_EQ(mode_of(file), mode) << std::oct << mode;
    }
    ASSERT_TRUE(write_ok(path("fresh"), "x"));
    EXPECT_EQ(mode_of(path("fresh")), 0644u);
    umask(mask);
    EXPECT_EQ(entries(), (std::vector<std::string>{"fresh", "kept"}));
}

// A link is written through: its destination changes, the link stays a
// link, relative links resolve from the link's own folder, and a dangling
// link creates the file it names.
TEST_F(AtomicFile, SymbolicLinksAreWrittenThrough) {
    fs::create_directories(dir / "sub");
    write_bytes(path("sub/dest"), "old");
    fs::create_symlink("sub/dest", dir / "link");
    fs::create_symlink("link", dir / "chain");
    fs::create_symlink("sub/new", dir / "dangling");

    const std::pair<const char*, const char*> cases[] = {
        {"link", "sub/dest"}, {"chain", "sub/dest"}, {"dangling", "sub/new"}};
    for (const auto& [link, destination] : cases) {
        const std::string bytes = std::string("through ") + link;
        ASSERT_TRUE(write_ok(path(link), bytes));
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        EXPECT_EQ(read_bytes(path(destination)), bytes) << link;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"chain", "dangling", "link", "sub"}));
    fs::create_symlink("loop", dir / "loop");
    std::string error;
    EXPECT_FALSE(atomic_file_write(path("loop"), "x", error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

// Reads what a descriptor holds until end of input or until nothing more is there.
std::string drain(int fd) {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    close(fd);
    return got;
}

// A FIFO's reader gets the bytes and the FIFO stays; so does a socket's.
// The reader is there before the write and never blocks (both ends take the
// bytes into their buffers), so a write that goes elsewhere fails the test
// instead of hanging it.
TEST_F(AtomicFile, FifoAndSocketAreWrittenInPlace) {
    const std::string bytes(1000, 'f');
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_ok(fifo, bytes));
    EXPECT_EQ(drain(reader), bytes);
    EXPECT_TRUE(fs::is_fifo(fifo));

    const std::string socketPath = path("sock");
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path) GTEST_SKIP() << "socket path too long";
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    EXPECT_TRUE(write_ok(socketPath, bytes));
    const int peer = accept(server, nullptr, nullptr);
    EXPECT_GE(peer, 0) << "nobody connected";
    if (peer >= 0) {
        EXPECT_EQ(drain(peer), bytes);
    }
    close(server);
    EXPECT_TRUE(fs::is_socket(socketPath));
}

// A device is written, not replaced, and a full one is an error.
TEST_F(AtomicFile, DevicesAreWrittenInPlace) {
    if (!fs::is_character_file("/dev/null") || !fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/null or /dev/full here";
    EXPECT_TRUE(write_ok("/dev/null", "nothing"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    std::string error;
    EXPECT_FALSE(atomic_file_write("/dev/full", "full", error));
    EXPECT_EQ(error, "cannot write '/dev/full': No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The temporary name adds nothing to the user's name: names up to the file
// system's 255 bytes are written, new or over an earlier file.
TEST_F(AtomicFile, LongestNamesAreWritten) {
    for (size_t length : {250u, 255u}) {
        const std::string file = path(std::string(length - 4, 'n') + ".png");
        ASSERT_TRUE(write_ok(file, "first"));
        ASSERT_TRUE(write_ok(file, "second"));
        EXPECT_EQ(read_bytes(file), "second") << length;
    }
    EXPECT_EQ(entries().size(), 2u);
}

// A write that fails, or a process killed in the middle of one, leaves the
// earlier file as it was and nothing else. The file size limit does both
// without privileges: past it a write fails with EFBIG, or, with SIGXFSZ at
// its default, the process is killed inside the write.
TEST_F(AtomicFile, FailedOrKilledWritesLeaveNothingBehind) {
    const std::string file = path("out.png");
    write_bytes(file, "earlier");
    const std::string big(1 << 20, 'b');
    for (bool killed : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit none{0, 0}, small{4096, 4096};
            setrlimit(RLIMIT_CORE, &none);
            signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            std::string error;
            const bool ok = atomic_file_write(file, big, error);
            _exit(!ok && error.find("File too large") != std::string::npos ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);
        }
        EXPECT_EQ(entries(), std::vector<std::string>{"out.png"}) << (killed ? "killed" : "failed");
        EXPECT_EQ(read_bytes(file), "earlier");
    }
}

// Both ways of writing a replacement, through an anonymous file (O_TMPFILE)
// and through a named temporary (file systems without it), leave nothing
// but the earlier file when the write fails (past the file size limit) or
// when the final rename does (the earlier file immutable).
TEST_F(AtomicFile, FailuresLeaveNoTemporaryEitherWay) {
    const std::string file = path("out.png");
    write_bytes(file, "earlier");
    bool renameTried = false;
    for (bool named : {false, true}) {
        atomic_file_force_named_temporary(named);
        const char* way = named ? "named temporary" : "anonymous file";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit small{4096, 4096};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            std::string error;
            const bool ok = atomic_file_write(file, std::string(1 << 20, 'b'), error);
            _exit(!ok && error.find("File too large") != std::string::npos ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << way;
        EXPECT_EQ(entries(), std::vector<std::string>{"out.png"}) << way;

        if (set_immutable(file, true)) {
            renameTried = true;
            std::string error;
            EXPECT_FALSE(atomic_file_write(file, "new", error)) << way;
            EXPECT_NE(error.find("Operation not permitted"), std::string::npos) << error;
            EXPECT_EQ(entries(), std::vector<std::string>{"out.png"}) << way;
            ASSERT_TRUE(set_immutable(file, false));
        }
        EXPECT_EQ(read_bytes(file), "earlier") << way;
    }
    atomic_file_force_named_temporary(false);
    if (!renameTried) GTEST_SKIP() << "no immutable files here: the failed rename was not tried";
}

// Paths at the edges: 40 links followed and no more, the bare /dev/fd/ (a
// folder, not a descriptor), a link whose target ends in a slash, and a
// folder that lies through a file.
TEST_F(AtomicFile, PathsAtTheEdges) {
    write_bytes(path("dest"), "old");
    std::string previous = "dest";
    for (int n = 1; n <= 41; ++n) {
        std::string name = "l"; // appended: GCC 12 warns wrongly on "l" + string
        name += std::to_string(n);
        fs::create_symlink(previous, dir / name);
        previous = name;
    }
    std::string error;
    EXPECT_TRUE(atomic_file_write(path("l40"), "through 40", error)) << error;
    EXPECT_EQ(read_bytes(path("dest")), "through 40");
    EXPECT_FALSE(atomic_file_write(path("l41"), "through 41", error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
    EXPECT_EQ(read_bytes(path("dest")), "through 40");

    EXPECT_FALSE(atomic_file_write("/dev/fd/", "x", error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    fs::create_symlink("gone/", dir / "slashed");
    EXPECT_FALSE(atomic_file_write(path("slashed"), "x", error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "gone"));

    EXPECT_FALSE(atomic_file_folder_exists(path("dest/sub/out.png"), error));
    EXPECT_NE(error.find("there is no folder"), std::string::npos) << error;
    EXPECT_FALSE(atomic_file_folder_exists(path("dest/out.png"), error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

// A kill between a temporary's link and its rename leaves it: the next
// replacement in its folder removes those of ours gone stale, and nothing
// that only looks like one.
TEST_F(AtomicFile, StaleTemporariesOfOursAreRemoved) {
    const timespec dayOld[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    const timespec fiveMinutesOld[2] = {{time(nullptr) - 300, 0}, {time(nullptr) - 300, 0}};
    const struct {
        const char* name;
        bool old, removed;
    } cases[] = {
        {".egabrot-abc123", true, true},   {".egabrot-z0z0z0", true, true},
        {".egabrot-def456", false, false}, // fresh: maybe being written now
        {".egabrot-ghi789", false, false}, // five minutes old: still not stale
        {".egabrot-abc1234", true, false}, {".egabrot-ABC123", true, false},
        {"egabrot-abc123", true, false},   {".egabrot-ab.123", true, false},
    };
    for (const auto& c : cases) {
        write_bytes(path(c.name), "copy");
        if (c.old) {
            ASSERT_EQ(utimensat(AT_FDCWD, path(c.name).c_str(), dayOld, 0), 0);
        }
        if (std::string(c.name) == ".egabrot-ghi789") {
            ASSERT_EQ(utimensat(AT_FDCWD, path(c.name).c_str(), fiveMinutesOld, 0), 0);
        }
    }
    // Not a file of ours alone: a folder, a link, a file with a second name.
    fs::create_directory(path(".egabrot-dir000"));
    fs::create_symlink("out.txt", path(".egabrot-lnk000"));
    fs::create_hard_link(path(".egabrot-abc1234"), path(".egabrot-two222"));
    for (const char* name : {".egabrot-dir000", ".egabrot-lnk000", ".egabrot-two222"})
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), dayOld, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_TRUE(write_ok(path("out.txt"), "new"));
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(path(c.name)), !c.removed) << c.name;
    for (const char* name : {".egabrot-dir000", ".egabrot-lnk000", ".egabrot-two222"})
        EXPECT_TRUE(fs::symlink_status(path(name)).type() != fs::file_type::not_found) << name;
}

// What a record file needs before the window opens, checked without
// touching anything.
TEST_F(AtomicFile, CanReplaceTellsWhyNot) {
    write_bytes(path("file"), "x");
    fs::create_directory(path("folder"));
    const struct {
        std::string path;
        const char* error; // empty: it can
    } cases[] = {
        {path("new.txt"), ""},
        {path("file"), ""},
        {"/dev/null", ""},
        {"-", ""},
        {path("no/such.txt"), "there is no folder '"},
        {path("file/x.txt"), "file' is not a folder"},
        {path("folder"), "Is a directory"},
        {path("folder") + "/", "Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(atomic_file_can_replace(c.path, error), !*c.error) << c.path << ": " << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"file", "folder"}));
    EXPECT_EQ(read_bytes(path("file")), "x");
}
