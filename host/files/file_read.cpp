// SPDX-License-Identifier: MIT
#include "host/files/file_read.h"
#include "host/os/open_flags.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr size_t CHUNK_BYTES = 65536;

static const volatile std::sig_atomic_t* stopFlag = nullptr;

void file_read_stop_flag(const volatile std::sig_atomic_t* stop) {
    stopFlag = stop;
}

// An interrupted call is tried again, unless the host has asked to stop.
static bool try_again() {
    return errno == EINTR && !(stopFlag && *stopFlag);
}

bool file_read_capped(std::FILE* in, const std::string& label, size_t maxBytes, std::string& bytes,
                      std::string& error) {
    char buffer[CHUNK_BYTES];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes) {
            error = label + " is larger than " + std::to_string(maxBytes >> 20) + " MiB";
            return false;
        }
        if (std::ferror(in)) {
            if (!try_again()) break;
            std::clearerr(in);
        } else if (n == 0) {
            break;
        }
    }
    if (std::ferror(in)) {
        error = "cannot read " + label + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Opened without waiting (a FIFO's open waits for a writer), and taken only
// when it is a regular file.
static std::FILE* open_regular(const std::string& path, const std::string& label,
                               std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + label + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = label + ": not a regular file";
        close(fd);
        return nullptr;
    }
    std::FILE* in = fdopen(fd, "rb");
    if (!in) {
        error = "cannot read " + label + ": " + std::strerror(errno);
        close(fd);
    }
    return in;
}

bool file_read_capped(const std::string& path, const std::string& label, size_t maxBytes,
                      std::string& bytes, std::string& error, bool regularOnly) {
    std::FILE* in = nullptr;
    if (regularOnly) {
        in = open_regular(path, label, error);
        if (!in) return false;
    } else {
        // A FIFO's open waits for a writer.
        while (!(in = std::fopen(path.c_str(), "rb")) && try_again()) {
        }
    }
    if (!in) {
        error = "cannot read " + label + ": " + std::strerror(errno);
        return false;
    }
    // A file's size known at the start is taken in one allocation; growing
    // by doubling would hold up to three times it at a time.
    struct stat info {};
    if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) <= maxBytes)
        bytes.reserve(static_cast<size_t>(info.st_size));
    const bool ok = file_read_capped(in, label, maxBytes, bytes, error);
    std::fclose(in);
    return ok;
}
