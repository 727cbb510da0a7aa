// SPDX-License-Identifier: MIT
#include "host/desktop/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/desktop/xdg_folder.h"
#include "host/files/file_read.h"
#include "host/picture/png.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"

// user-dirs.dirs is a few lines; anything larger is not one.
static constexpr size_t USER_DIRS_MAX_BYTES = size_t{64} << 10;
// As mkdir -p makes folders for a user whose umask is the usual 022.
static constexpr mode_t FOLDER_MODE = 0755;

ScreenshotEnv screenshot_env() {
    return ScreenshotEnv{std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"),
                         xdg_home()};
}

// The path a `"$HOME/..."` or `"/..."` value stands for; empty for any other
// form. The file is written for a shell to read, but nothing here runs one:
// a `$` or a backquote left unescaped after $HOME would be expanded by a
// shell, so such a value is refused rather than taken literally.
static std::string user_dirs_value(std::string_view value, const std::string& home) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    std::string path;
    constexpr std::string_view HOME_PREFIX = "$HOME";
    if (value.substr(0, HOME_PREFIX.size()) == HOME_PREFIX &&
        (value.size() == HOME_PREFIX.size() || value[HOME_PREFIX.size()] == '/')) {
        if (home.empty()) return {};
        path = home;
        value.remove_prefix(HOME_PREFIX.size());
    } else if (value.empty() || value.front() != '/') {
        return {};
    }
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            // An escaped NUL is refused like a plain one: no path holds it.
            if (++i == value.size() || value[i] == '\0') return {};
            path.push_back(value[i]);
        } else if (c == '"' || c == '$' || c == '`' || c == '\0') {
            return {};
        } else {
            path.push_back(c);
        }
    }
    return xdg_without_trailing_slashes(path);
}

std::string screenshot_user_dirs_pictures(const std::string& text, const std::string& home) {
    constexpr std::string_view KEY = "XDG_PICTURES_DIR=";
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, KEY.size()) != KEY) continue;
        std::string path = user_dirs_value(line.substr(KEY.size()), home);
        if (!path.empty()) found = std::move(path);
    }
    return found;
}

// The XDG_PICTURES_DIR of the user's user-dirs.dirs, if it has a usable one.
static std::string user_dirs_pictures(const ScreenshotEnv& env, const std::string& home) {
    std::string file;
    if (xdg_absolute(env.configHome))
        file = std::string(env.configHome) + "/user-dirs.dirs";
    else if (!home.empty())
        file = home + "/.config/user-dirs.dirs";
    else
        return {};
    // Only a regular file: a FIFO there would block the window for ever.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string text, error;
    if (!file_read_capped(file, file, USER_DIRS_MAX_BYTES, text, error)) return {};
    return screenshot_user_dirs_pictures(text, home);
}

std::string screenshot_folder(const std::string& optionDir, const ScreenshotEnv& env,
                              std::string& error) {
    if (!optionDir.empty()) {
        std::error_code ec;
        const auto path = std::filesystem::absolute(optionDir, ec);
        if (ec) {
            error = "cannot find the folder " + quote_path(optionDir) + ": " + ec.message();
            return {};
        }
        return xdg_without_trailing_slashes(path.lexically_normal().string());
    }
    const std::string home = xdg_absolute(env.home) ? xdg_without_trailing_slashes(env.home) : "";
    std::string pictures;
    if (xdg_absolute(env.picturesDir)) pictures = xdg_without_trailing_slashes(env.picturesDir);
    if (pictures.empty()) pictures = user_dirs_pictures(env, home);
    if (pictures.empty() && !home.empty()) pictures = home + "/Pictures";
    if (pictures.empty()) {
        error = "no pictures folder (HOME is not set); choose one with --screenshot-dir DIR";
        return {};
    }
    return (pictures == "/" ? "" : pictures) + "/egabrot";
}

bool screenshot_make_folder(const std::string& folder, std::string& error) {
    return xdg_make_folder(folder, FOLDER_MODE, "cannot write into", error);
}

// A file written whole into the folder before it has a name: anonymous
// where the system has such files (O_TMPFILE), so that a kill at any moment
// leaves nothing behind; else under a hidden name, which a kill may leave
// but never a final name. It takes its number only once it is complete
// (place), so a kill during a screenshot leaves no empty egabrot-NNNN.png.
struct Unplaced {
    int fd = -1;
    std::string hidden; // the hidden name; empty for an anonymous file
};

static void discard(Unplaced& file) {
    if (file.fd >= 0) ::close(file.fd);
    if (!file.hidden.empty()) ::unlink(file.hidden.c_str());
    file = Unplaced{};
}

static bool write_whole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

static bool write_unplaced(const std::string& folder, const std::string& bytes, Unplaced& file,
                           std::string& error) {
    file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (file.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = (folder == "/" ? "" : folder) + "/.egabrot-shot-XXXXXX";
        file.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (file.fd >= 0) {
            file.hidden = name;
            // As an exclusive open with 0644 would have made it.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(file.fd, 0644 & ~mask);
        }
    }
    if (file.fd >= 0 && write_whole(file.fd, bytes)) return true;
    error = "cannot write into " + quote_path(folder) + ": " + std::strerror(errno);
    discard(file);
    return false;
}

// Gives the file `name` unless another file has it already, also one that
// another program writing screenshots into the same folder has just made:
// a link never replaces a name. From `source` when the file has a name
// already (an anonymous file can be linked only once). 1 placed, 0 taken,
// -1 failed (with the reason).
static int place(const Unplaced& file, const std::string& source, const std::string& name,
                 std::string& error) {
    int done;
    if (!source.empty()) {
        done = ::link(source.c_str(), name.c_str());
    } else if (file.hidden.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
        done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        // No /proc: the same by descriptor, which needs CAP_DAC_READ_SEARCH.
        if (done != 0 && errno == ENOENT)
            done = ::linkat(file.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    } else {
        done = ::link(file.hidden.c_str(), name.c_str());
    }
    if (done == 0) return 1;
    if (errno == EEXIST) return 0;
    error = "cannot write " + quote_path(name) + ": " + std::strerror(errno);
    return -1;
}

bool screenshot_save(const std::string& folder, const ExplorerState& state,
                     const std::string& record, ScreenshotFiles& files, std::string& error) {
    if (!screenshot_make_folder(folder, error)) return false;
    auto chunks = screenshot_chunks(state);
    auto copyChunks = screenshot_chunks(state, ScreenshotPixels::Square);
    const PngChunk session = session_file_chunk(record);
    chunks.push_back(session);
    copyChunks.push_back(session);
    std::string screenBytes, copyBytes;
    if (!png_encode_screen(PngScreen::Exact, chunks, screenBytes, error) ||
        !png_encode_screen(PngScreen::Copy4x3, copyChunks, copyBytes, error))
        return false;
    Unplaced screenFile, copyFile;
    if (!write_unplaced(folder, screenBytes, screenFile, error) ||
        !write_unplaced(folder, copyBytes, copyFile, error)) {
        discard(screenFile);
        return false;
    }
    const std::string base = folder == "/" ? "" : folder;
    // The first number free for both. The screen takes its name first; when
    // the copy's is taken meanwhile, the screen moves on to the next number
    // (linked there, then unlinked where it was).
    std::string screenAt;
    int placed = 0;
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER && placed == 0; ++n) {
        char name[32], copyName[32];
        std::snprintf(name, sizeof name, "egabrot-%04d.png", n);
        std::snprintf(copyName, sizeof copyName, "egabrot-%04d-4x3.png", n);
        const std::string screen = base + "/" + name, copy = base + "/" + copyName;
        placed = place(screenFile, screenAt, screen, error);
        if (placed <= 0) continue;
        if (!screenAt.empty()) ::unlink(screenAt.c_str());
        screenAt = screen;
        placed = place(copyFile, {}, copy, error);
    }
    if (placed > 0)
        files = ScreenshotFiles{screenAt, screenAt.substr(0, screenAt.size() - 4) + "-4x3.png"};
    else if (!screenAt.empty())
        ::unlink(screenAt.c_str());
    discard(screenFile);
    discard(copyFile);
    if (placed == 0)
        error = "no free screenshot name in " + quote_path(folder) +
                " (egabrot-0001.png to egabrot-9999.png all taken)";
    return placed > 0;
}
