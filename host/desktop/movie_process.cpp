// SPDX-License-Identifier: MIT
#include "host/desktop/movie_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/desktop/screenshot.h"
#include "host/picture/png.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"

// Makes a movie of a session by running this same executable again as a child process and watching
// for its end. A start claims a file name, puts the record into a memory file and spawns the child
// with that file as its standard input. A poll then collects the exit status and either reports
// the movie or removes the claimed file. Both work on one static state, so a start is refused
// until a poll has collected the child before it, even if that child has already ended.
extern char** environ;

namespace {

// The child being waited for, -1 for none; the path is kept so that the poll can report the file
// or remove it.
struct Making {
    pid_t child = -1;
    std::string path;
};

Making making;

} // namespace

bool movie_process_busy() {
    return making.child > 0;
}

// The first egabrot-movie-NNNN.png free in the folder, claimed by creating
// it (the replay replaces it whole); empty with the reason when none is.
static std::string claim_name(const std::string& folder, std::string& error) {
    if (!screenshot_make_folder(folder, error)) return {};
    // For the root folder the base is empty, so the path becomes /egabrot-movie-0001.png, without
    // a doubled slash.
    const std::string base = folder == "/" ? "" : folder;
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "egabrot-movie-%04d.png", n);
        const std::string path = base + "/" + name;
        // O_EXCL makes the test for a free name and the claim one step, so two processes cannot
        // get the same number.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // A taken number leads to the next one; another error ends the search with its reason,
        // instead of being tried again for thousands of names.
        if (errno == EEXIST) continue;
        error = "cannot write " + quote_path(path) + ": " + std::strerror(errno);
        return {};
    }
    error = "no free movie name in " + quote_path(folder) +
            " (egabrot-movie-0001.png to egabrot-movie-9999.png all taken)";
    return {};
}

// The record in an anonymous file, read from its start; -1 on failure. It
// goes as a screenshot carries it (a 1x1 PNG with its session chunk), not as
// a script: the record's screenshot and state lines name files of the
// session it came from (a file opened, a link), and a replay of a session
// file writes nothing but its movie, where a script's lines would be
// written.
static int record_file(const std::string& record) {
    const int fd = memfd_create("egabrot-record", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const EgaRgb black{};
    std::string png = png_start_indexed(1, 1, &black, 1);
    png_put_chunk(png, "zTXt", session_file_chunk(record).data);
    png_put_chunk(png, "IEND", "");
    // A write may take fewer bytes than asked or be interrupted by a signal, so it goes on from
    // done until the whole PNG is in.
    size_t done = 0;
    while (done < png.size()) {
        const ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    // The child's descriptor will share this file offset; without the rewind its first read would
    // find the end of the file.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool movie_process_start(const std::string& folder, const std::string& record, const char* speed,
                         int timeLapse, bool mouse, std::string& path, std::string& error) {
    if (movie_process_busy()) {
        error = "a movie is still being made (" + making.path + ")";
        return false;
    }
    char self[4096];
    // readlink adds no terminator, so one byte of the buffer is kept back for the one set below.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        error =
            "cannot find this program to replay the session: " + std::string(std::strerror(errno));
        return false;
    }
    self[length] = '\0';
    // From here on path can be set although a later step fails and unlinks the file, so the return
    // value tells whether a movie is under way, not path.
    path = claim_name(folder, error);
    if (path.empty()) return false;
    const int input = record_file(record);
    if (input < 0) {
        error = "cannot hold the record for the replay: " + std::string(std::strerror(errno));
        ::unlink(path.c_str());
        return false;
    }
    std::vector<std::string> args = {self,
                                     "--headless",
                                     "--script",
                                     "-",
                                     "--movie-4x3",
                                     path,
                                     "--speed",
                                     speed,
                                     "--movie-loop",
                                     "--movie-speed",
                                     std::to_string(timeLapse)};
    if (!mouse) args.emplace_back("--no-mouse");
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change between here and the spawn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 0 stays open across the exec, while the original closes there, being
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    pid_t child = -1;
    const int failed = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    // posix_spawn returns the error number itself, so the reason comes from failed and not from
    // errno.
    if (failed) {
        error = "cannot start the replay: " + std::string(std::strerror(failed));
        ::unlink(path.c_str());
        return false;
    }
    // Set only once the child exists, so a failed start leaves movie_process_busy false.
    making = Making{child, path};
    return true;
}

bool movie_process_poll(std::string& saved, std::string& message) {
    if (!movie_process_busy()) return false;
    int status = 0;
    // WNOHANG gives 0 at once while the child runs. When the child has ended this call also reaps
    // it, so making must be cleared before the next poll.
    const pid_t done = ::waitpid(making.child, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return false;
    const size_t slash = making.path.rfind('/');
    const std::string name = making.path.substr(slash + 1);
    saved.clear();
    // A waitpid that fails for another reason than EINTR also counts as a failed movie, with
    // neither status nor signal in the message.
    if (done == making.child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        saved = making.path;
        // A slash at 0 means the file is in the root folder, whose name would otherwise come out
        // empty.
        message = "Saved " + name + " in " + (slash == 0 ? "/" : making.path.substr(0, slash));
    } else {
        ::unlink(making.path.c_str());
        message = "No movie " + name + ": the replay failed";
        if (done == making.child && WIFEXITED(status))
            message += " with status " + std::to_string(WEXITSTATUS(status));
        else if (done == making.child && WIFSIGNALED(status))
            message += " by signal " + std::to_string(WTERMSIG(status));
    }
    making = Making{};
    return true;
}
