// SPDX-License-Identifier: MIT
#include "host/desktop/placed_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/text/quote.h"

// Writes a file's whole content before giving it a name, so that no partly written file appears
// under the final one. The write puts the bytes into an anonymous file, or a hidden one where the
// system has none; naming links that file to a name and may be repeated to move it; the discard
// closes it and removes what should not stay. PlacedFile carries the descriptor and both names
// between these calls, and naming needs a write that succeeded.
static constexpr mode_t FILE_MODE = 0644;

static bool write_whole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // Waits until the data is on disk, so a late write error shows up before the file gets its
    // name.
    return ::fsync(fd) == 0;
}

bool placed_file_write(const std::string& folder, const std::string& bytes, PlacedFile& file,
                       std::string& error) {
    file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, FILE_MODE);
    // These errors mean that the file system or kernel has no O_TMPFILE; others, such as a missing
    // folder, are reported below.
    if (file.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = (folder == "/" ? "" : folder) + "/.egabrot-shot-XXXXXX";
        file.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (file.fd >= 0) {
            file.hidden = name;
            // As an exclusive open with 0644 would have made it.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(file.fd, FILE_MODE & ~mask);
        }
    }
    if (file.fd >= 0 && write_whole(file.fd, bytes)) return true;
    // The reason is taken before the discard, whose close and unlink may change errno.
    error = "cannot write into " + quote_path(folder) + ": " + std::strerror(errno);
    placed_file_discard(file, false);
    return false;
}

int placed_file_name(PlacedFile& file, const std::string& name, std::string& error) {
    int done;
    if (!file.name.empty()) {
        // An anonymous file can be linked only once: from its name.
        done = ::link(file.name.c_str(), name.c_str());
    } else if (file.hidden.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
        done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        // No /proc: the same by descriptor, which needs CAP_DAC_READ_SEARCH.
        if (done != 0 && errno == ENOENT)
            done = ::linkat(file.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    } else {
        done = ::link(file.hidden.c_str(), name.c_str());
    }
    // link does not replace an existing file, so a taken name gives 0 and leaves file as it was,
    // ready for another name; 1 means named, -1 an error.
    if (done != 0 && errno == EEXIST) return 0;
    if (done != 0) {
        error = "cannot write " + quote_path(name) + ": " + std::strerror(errno);
        return -1;
    }
    // The old name goes only after the new one exists, so the file is never without a name during
    // a move.
    if (!file.name.empty()) ::unlink(file.name.c_str());
    file.name = name;
    return 1;
}

// With unname false a file already named stays in place, and only the descriptor and the hidden
// name go; an anonymous file without a name vanishes with the close.
void placed_file_discard(PlacedFile& file, bool unname) {
    if (file.fd >= 0) ::close(file.fd);
    if (!file.hidden.empty()) ::unlink(file.hidden.c_str());
    if (unname && !file.name.empty()) ::unlink(file.name.c_str());
    file = PlacedFile{};
}
