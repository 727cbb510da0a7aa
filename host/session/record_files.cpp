// SPDX-License-Identifier: MIT
#include "host/session/record_files.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/files/atomic_file.h"
#include "host/os/open_flags.h"
#include "host/text/quote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RecordFile {
    std::string path;
    int fd;       // -1 while a regular file waits (it is opened when it starts)
    int error;    // why writing failed, 0 while it has not
    bool waiting; // takes no line until record_files_start
    bool started; // has taken the record once
    bool behind;  // a write failed: the file is written whole again at a point
};

std::vector<RecordFile> files;

} // namespace

static bool is_regular(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The session goes on: what the message says, whether the file has taken
// some of the record or none. A regular file that could not be written (a
// full disk, a quota) is tried again, whole, at the next point.
static void tell_file_error(RecordFile& file, int error, const char* what) {
    file.error = error;
    file.behind = file.fd >= 0 && is_regular(file.fd);
    std::fprintf(stderr, "egabrot: cannot %s %s: %s; %s\n", what, quote_path(file.path).c_str(),
                 std::strerror(error),
                 file.behind    ? "it is written again, whole, after the next drawing"
                 : file.started ? "the record there stops here, the session goes on"
                                : "the session goes on without that record");
}

static void tell_caught_up(RecordFile& file) {
    file.behind = false;
    file.error = 0;
    std::fprintf(stderr, "egabrot: %s is written again, whole\n", quote_path(file.path).c_str());
}

// One piece with one write(2), so a kill loses no line already handed over
// and cuts none in half (short of a full disk, when the loop writes the rest).
static void write_file(RecordFile& file, const std::string& text) {
    if (file.fd < 0 || file.error || file.waiting) return;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(file.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            tell_file_error(file, n < 0 ? errno : EIO, "write");
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The record replaces a regular file whole, in one rename, and the file is
// opened to be appended to. One that could not take it (a full disk) is
// tried again at the next point, told once.
static void replace_whole(RecordFile& file, const std::string& record) {
    // Closed before it is replaced: Windows refuses to replace a file that
    // is open.
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    std::string error;
    if (!atomic_file_write(file.path, record, error)) {
        if (!file.behind)
            std::fprintf(stderr,
                         "egabrot: %s; it is written again, whole, after the next drawing\n",
                         error.c_str());
        file.error = EIO;
        file.behind = true;
        return;
    }
    file.started = true;
    file.fd = open(file.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        file.behind = false;
        tell_file_error(file, errno, "open");
        return;
    }
    if (file.behind) tell_caught_up(file);
}

bool record_files_behind() {
    for (const RecordFile& file : files)
        if (file.behind && !file.waiting) return true;
    return false;
}

void record_files_catch_up(const std::string& record) {
    for (RecordFile& file : files)
        if (file.behind && !file.waiting) replace_whole(file, record);
}

// Each record file replaced whole by the record, then appended to. A file
// that is not a regular one (a FIFO, a device) cannot be taken back: after a
// Back or Forward the record stops there, and says so.
void record_files_replace(const std::string& record) {
    for (RecordFile& file : files) {
        if (file.waiting) continue;
        if (file.behind) {
            replace_whole(file, record);
            continue;
        }
        if (file.fd < 0 || file.error) continue;
        if (!is_regular(file.fd)) {
            std::fprintf(stderr,
                         "egabrot: %s is not a regular file and cannot go back with the "
                         "session; the record there stops here, the session goes on\n",
                         quote_path(file.path).c_str());
            file.error = EINVAL;
            continue;
        }
        replace_whole(file, record);
    }
}

void record_files_hold() {
    for (RecordFile& file : files)
        file.waiting = true;
}

void record_files_start(const std::string& record) {
    for (RecordFile& file : files) {
        if (!file.waiting || (file.error && !file.behind)) continue;
        file.waiting = false;
        if (file.fd >= 0 && !is_regular(file.fd)) {
            write_file(file, record);
            file.started = true;
        } else {
            replace_whole(file, record);
        }
    }
}

// Whether `path` can take a record, touching nothing: a regular file (or a
// new name) must be writable and replaceable; a FIFO, a device or a
// terminal is opened now, without waiting for a reader, and kept open (a
// FIFO whose writer closes tells its reader the end). -1 with the reason
// for a regular file or a new name, else the open descriptor.
static int check_record_path(const std::string& path, std::string& error, bool& ok) {
    ok = false;
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            error = "cannot write " + quote_path(path) +
                    ": nothing reads from this FIFO (start its reader first)";
            return -1;
        }
        if (err != ENOENT) {
            error = "cannot write " + quote_path(path) + ": " + std::strerror(err);
            return -1;
        }
    } else if (!is_regular(fd)) {
        // Written as the lines come, each in one write that may wait.
        if (!open_flags_block(fd)) {
            error = "cannot write " + quote_path(path) + ": " + std::strerror(errno);
            close(fd);
            return -1;
        }
        ok = true;
        return fd;
    } else {
        close(fd);
    }
    ok = atomic_file_can_replace(path, error);
    return -1;
}

bool record_files_open_later(const std::string& path, std::string& error) {
    bool ok = false;
    const int fd = check_record_path(path, error, ok);
    if (!ok) return false;
    files.push_back(RecordFile{path, fd, 0, true, false, false});
    return true;
}

bool record_files_open(const std::string& path, const std::string& record, std::string& error,
                       bool whole) {
    if (whole && !atomic_file_write(path, record, error)) return false;
    const int flags =
        whole ? O_WRONLY | O_APPEND | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = "cannot write " + quote_path(path) + ": " + std::strerror(errno);
        return false;
    }
    files.push_back(RecordFile{path, fd, 0, false, true, false});
    if (whole) return true;
    write_file(files.back(), record);
    if (files.back().error) {
        error = "cannot write " + quote_path(path);
        return false;
    }
    return true;
}

void record_files_close_one(const std::string& path) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].path != path) continue;
        if (files[i].fd >= 0) close(files[i].fd);
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

bool record_files_close() {
    bool whole = true;
    for (RecordFile& file : files) {
        if (file.fd >= 0 && close(file.fd) != 0 && !file.error)
            tell_file_error(file, errno, "write");
        whole = whole && !file.error;
    }
    files.clear();
    return whole;
}

void record_files_write(const std::string& line) {
    for (RecordFile& file : files)
        write_file(file, line);
}
