// SPDX-License-Identifier: MIT
#include "host/files/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "host/text/quote.h"

// The kernel's own limit on links followed in one path lookup (ELOOP).
static constexpr int SYMLINK_MAX_HOPS = 40;
static constexpr int TEMP_NAME_ATTEMPTS = 100;
static constexpr const char TEMP_PREFIX[] = ".egabrot-";
static constexpr int TEMP_RANDOM_CHARS = 6;
// How long a temporary is left alone before it counts as stale: ten minutes.
static constexpr time_t TEMP_STALE_SECONDS = 600;
// A new file is readable and writable by all, less the umask.
static constexpr mode_t NEW_FILE_MODE = 0666;
// What a replacement takes over from the file it replaces: the permission
// bits, not set-user-ID, set-group-ID or sticky, since the new file belongs
// to whoever writes it.
static constexpr mode_t KEPT_MODE_BITS = 0777;

// Every result below is 0 or an errno value, or CANNOT_LINK: an anonymous
// file was written but cannot be given a name here (no /proc, and no
// capability to link by descriptor).
static constexpr int CANNOT_LINK = -1;

static const volatile std::sig_atomic_t* stopFlag = nullptr;
static bool forceNamedTemporary = false;

void atomic_file_stop_flag(const volatile std::sig_atomic_t* stop) {
    stopFlag = stop;
}

void atomic_file_force_named_temporary(bool on) {
    forceNamedTemporary = on;
}

// An interrupted call is tried again, unless the host has asked to stop.
static bool try_again(int err) {
    return err == EINTR && !(stopFlag && *stopFlag);
}

static int write_all(int fd, const std::string& bytes, bool socket) {
    size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const size_t left = bytes.size() - done;
        // A socket whose reader went away reports EPIPE instead of raising SIGPIPE.
        const ssize_t n = socket ? send(fd, from, left, MSG_NOSIGNAL) : write(fd, from, left);
        if (n < 0 && try_again(errno)) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

static int close_checked(int fd) {
    return close(fd) == 0 ? 0 : errno;
}

// An open descriptor of this process: standard output for "-", and where a
// path names one (/dev/stdout, /dev/fd/N, /proc/self/fd/N) it is written
// as it stands, at its offset, in its append mode, whatever it is open on.
static int write_descriptor(int fd, const std::string& bytes) {
    // Whatever the program printed before goes first.
    if (fd == STDOUT_FILENO && std::fflush(stdout) != 0) return errno;
    if (fd == STDERR_FILENO && std::fflush(stderr) != 0) return errno;
    return write_all(fd, bytes, false);
}

// N for /proc/self/fd/N, /proc/PID/fd/N of this process and /dev/fd/N; else -1.
static int descriptor_named(const std::string& path) {
    const std::string prefixes[] = {"/proc/self/fd/", "/proc/" + std::to_string(getpid()) + "/fd/",
                                    "/dev/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) continue;
        int fd = 0;
        for (size_t i = prefix.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9' || fd > 100000000) return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

static std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The path with every symbolic link at its end followed, so that the file
// written is the link's destination. A dangling link gives the name it
// points to, which is then created. A link to one of the process's own
// descriptors (their targets under /proc are no paths) gives the descriptor.
static int follow_links(const std::string& path, std::string& out, int& descriptor) {
    out = path;
    for (int hop = 0;; ++hop) {
        descriptor = descriptor_named(out);
        if (descriptor >= 0) return 0;
        struct stat st;
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (hop == SYMLINK_MAX_HOPS) return ELOOP;
        // st_size is the target's length on most file systems; grow if not.
        std::string target(static_cast<size_t>(st.st_size) + 64, '\0');
        for (;;) {
            const ssize_t n = readlink(out.c_str(), target.data(), target.size());
            if (n < 0) return errno;
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        out = target.front() == '/' ? target : folder_of(out) + "/" + target;
    }
}

static std::string temp_name(const std::string& folder) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    std::string name = folder + "/" + TEMP_PREFIX;
    for (int i = 0; i < TEMP_RANDOM_CHARS; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// Writes the bytes into a file not yet in place and makes them durable.
static int fill(int fd, const std::string& bytes, bool keepMode, mode_t mode) {
    if (keepMode && fchmod(fd, mode) != 0) return errno;
    if (int err = write_all(fd, bytes, false)) return err;
    return fsync(fd) == 0 ? 0 : errno;
}

// Gives an O_TMPFILE file the name `name`, which must not exist.
static int link_anonymous(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    // No /proc: the same by descriptor, which needs CAP_DAC_READ_SEARCH.
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno == EPERM ? CANNOT_LINK : errno;
}

// Links the file under a fresh hidden name and renames that over `path`:
// linkat cannot replace a name, rename can, atomically.
static int link_over(int fd, const std::string& path) {
    const std::string folder = folder_of(path);
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        const std::string temp = temp_name(folder);
        const int err = link_anonymous(fd, temp);
        if (err == EEXIST) continue;
        if (err) return err;
        if (rename(temp.c_str(), path.c_str()) == 0) return 0;
        const int renameErr = errno;
        unlink(temp.c_str());
        return renameErr;
    }
    return EEXIST;
}

static int replace_anonymously(int fd, const std::string& path, const std::string& bytes,
                               bool exists, mode_t mode) {
    int err = fill(fd, bytes, exists, mode);
    if (!err && !exists) {
        err = link_anonymous(fd, path);
        // Someone created the name meanwhile: replace it as an earlier file.
        if (err == EEXIST) err = link_over(fd, path);
    } else if (!err) {
        err = link_over(fd, path);
    }
    const int closeErr = close_checked(fd);
    return err ? err : closeErr;
}

static int replace_through_named_temp(const std::string& path, const std::string& bytes,
                                      bool exists, mode_t mode) {
    const std::string folder = folder_of(path);
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        const std::string temp = temp_name(folder);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        int err = fill(fd, bytes, exists, mode);
        const int closeErr = close_checked(fd);
        if (!err) err = closeErr;
        if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
        if (err) unlink(temp.c_str());
        return err;
    }
    return EEXIST;
}

static bool is_temp_name(const char* name) {
    const size_t prefix = sizeof TEMP_PREFIX - 1;
    if (std::strncmp(name, TEMP_PREFIX, prefix) != 0 ||
        std::strlen(name) != prefix + TEMP_RANDOM_CHARS)
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

// A temporary only SIGKILL (or a crash, or a power cut) can leave behind,
// in the instant between its link and its rename, or, where the file system
// has no anonymous files, while it is written. One is stale when it is ours
// by every sign: our name's very pattern, a regular file with no other
// name, owned by this user and not written to for TEMP_STALE_SECONDS, far
// longer than any write and flush of the largest file written here (at the
// very worst a sweep takes a temporary another process is renaming, whose
// write then fails and says so: no file is lost). Each folder is swept once
// a process, before its first replacement there.
static void remove_stale(const std::string& folder) {
    static std::set<std::string> swept;
    if (!swept.insert(folder).second) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!is_temp_name(entry->d_name)) continue;
        struct stat st {};
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
            now - st.st_mtime < TEMP_STALE_SECONDS)
            continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

static int replace_file(const std::string& path, const std::string& bytes, bool exists,
                        mode_t mode) {
    remove_stale(folder_of(path));
    if (forceNamedTemporary) return replace_through_named_temp(path, bytes, exists, mode);
    const int fd = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        const int err = replace_anonymously(fd, path, bytes, exists, mode);
        return err == CANNOT_LINK ? replace_through_named_temp(path, bytes, exists, mode) : err;
    }
    // The file system (or the kernel, with EISDIR) has no anonymous files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return replace_through_named_temp(path, bytes, exists, mode);
    return errno;
}

static int write_socket(const std::string& path, const std::string& bytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int err = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                  ? write_all(fd, bytes, true)
                  : errno;
    const int closeErr = close_checked(fd);
    return err ? err : closeErr;
}

static int write_in_place(const std::string& path, const std::string& bytes) {
    int fd;
    // A FIFO's open waits for a reader.
    while ((fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)) < 0 && try_again(errno)) {
    }
    if (fd < 0) return errno;
    const int err = write_all(fd, bytes, false);
    const int closeErr = close_checked(fd);
    return err ? err : closeErr;
}

static int write_file(const std::string& path, const std::string& bytes) {
    if (path == "-") return write_descriptor(STDOUT_FILENO, bytes);
    if (path.empty()) return ENOENT;
    std::string target;
    int descriptor = -1;
    if (int err = follow_links(path, target, descriptor)) return err;
    if (descriptor >= 0) return write_descriptor(descriptor, bytes);
    if (target.back() == '/') return EISDIR;

    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno;
        return replace_file(target, bytes, false, NEW_FILE_MODE);
    }
    if (S_ISREG(st.st_mode)) return replace_file(target, bytes, true, st.st_mode & KEPT_MODE_BITS);
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISSOCK(st.st_mode)) return write_socket(target, bytes);
    return write_in_place(target, bytes); // a device or a FIFO
}

bool atomic_file_write(const std::string& path, const std::string& bytes, std::string& error) {
    const int err = write_file(path, bytes);
    if (err == 0) return true;
    const std::string name = path == "-" ? std::string("standard output") : quote_path(path);
    error = "cannot write " + name + ": " +
            (err == EINTR ? std::string("the run was ended before it was written")
                          : std::strerror(err));
    return false;
}

bool atomic_file_folder_exists(const std::string& path, std::string& error) {
    if (path == "-" || descriptor_named(path) >= 0) return true;
    const std::string folder = folder_of(path);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        const int err = errno;
        error = "cannot write " + quote_path(path) + ": " +
                (err == ENOENT || err == ENOTDIR ? "there is no folder " + quote_path(folder)
                                                 : std::string(std::strerror(err)));
        return false;
    }
    if (S_ISDIR(st.st_mode)) return true;
    error = "cannot write " + quote_path(path) + ": " + quote_path(folder) + " is not a folder";
    return false;
}

bool atomic_file_can_replace(const std::string& path, std::string& error) {
    if (path == "-") return true;
    std::string target;
    int descriptor = -1;
    int err = path.empty() ? ENOENT : follow_links(path, target, descriptor);
    if (!err && descriptor >= 0) return true;
    struct stat st {};
    if (!err && target.back() == '/') err = EISDIR;
    if (!err && stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            err = EISDIR;
        else if (!S_ISREG(st.st_mode))
            return true; // a device, a FIFO or a socket, written in place
    }
    const std::string folder = folder_of(target);
    std::string why;
    if (err) {
        why = std::strerror(err);
    } else if (stat(folder.c_str(), &st) != 0) {
        why = errno == ENOENT || errno == ENOTDIR ? "there is no folder " + quote_path(folder)
                                                  : std::string(std::strerror(errno));
    } else if (!S_ISDIR(st.st_mode)) {
        why = quote_path(folder) + " is not a folder";
    } else if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = "the folder " + quote_path(folder) + ": " + std::strerror(errno);
    } else {
        return true;
    }
    error = "cannot write " + quote_path(path) + ": " + why;
    return false;
}
