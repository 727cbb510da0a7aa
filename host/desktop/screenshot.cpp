// SPDX-License-Identifier: MIT
#include "host/desktop/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/common/file_read.h"
#include "host/common/session_file.h"

// user-dirs.dirs is a few lines; anything larger is not one.
static constexpr size_t USER_DIRS_MAX_BYTES = size_t{64} << 10;
// As mkdir -p makes folders for a user whose umask is the usual 022.
static constexpr mode_t FOLDER_MODE = 0755;

static bool absolute(const char* path) {
    return path && path[0] == '/';
}

ScreenshotEnv screenshot_env() {
    ScreenshotEnv env{std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"),
                      std::getenv("HOME")};
    if (!absolute(env.home)) {
        const passwd* user = getpwuid(getuid());
        env.home = user && absolute(user->pw_dir) ? user->pw_dir : nullptr;
    }
    return env;
}

// A path without its trailing slashes, the root excepted.
static std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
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
            if (++i == value.size()) return {};
            path.push_back(value[i]);
        } else if (c == '"' || c == '$' || c == '`' || c == '\0') {
            return {};
        } else {
            path.push_back(c);
        }
    }
    return without_trailing_slashes(path);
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
    if (absolute(env.configHome))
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
            error = "cannot find the folder " + optionDir + ": " + ec.message();
            return {};
        }
        return without_trailing_slashes(path.lexically_normal().string());
    }
    const std::string home = absolute(env.home) ? without_trailing_slashes(env.home) : "";
    std::string pictures;
    if (absolute(env.picturesDir)) pictures = without_trailing_slashes(env.picturesDir);
    if (pictures.empty()) pictures = user_dirs_pictures(env, home);
    if (pictures.empty() && !home.empty()) pictures = home + "/Pictures";
    if (pictures.empty()) {
        error = "no pictures folder (HOME is not set); choose one with --screenshot-dir DIR";
        return {};
    }
    return (pictures == "/" ? "" : pictures) + "/egabrot";
}

bool screenshot_make_folder(const std::string& folder, std::string& error) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), FOLDER_MODE) == 0 || errno == EEXIST) continue;
        error = "cannot make the folder " + part + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot write into " + folder + ": not a folder";
        return false;
    }
    return true;
}

// Claims `path` by creating it exclusively, also against another program
// writing screenshots into the same folder at the same time. 1 claimed, 0
// taken already, -1 failed (with the reason).
static int claim(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return 1;
    }
    if (errno == EEXIST) return 0;
    error = "cannot write " + path + ": " + std::strerror(errno);
    return -1;
}

bool screenshot_save(const std::string& folder, const ExplorerState& state,
                     const std::string& record, ScreenshotFiles& files, std::string& error) {
    if (!screenshot_make_folder(folder, error)) return false;
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER; ++n) {
        char name[32], copyName[32];
        std::snprintf(name, sizeof name, "egabrot-%04d.png", n);
        std::snprintf(copyName, sizeof copyName, "egabrot-%04d-4x3.png", n);
        const std::string base = folder == "/" ? "" : folder;
        const std::string screen = base + "/" + name, copy = base + "/" + copyName;
        const int got = claim(screen, error);
        if (got < 0) return false;
        if (got == 0) continue;
        const int gotCopy = claim(copy, error);
        if (gotCopy <= 0) {
            ::unlink(screen.c_str());
            if (gotCopy < 0) return false;
            continue;
        }
        auto chunks = screenshot_chunks(state);
        auto copyChunks = screenshot_chunks(state, ScreenshotPixels::Square);
        const PngChunk session = session_file_chunk(record);
        chunks.push_back(session);
        copyChunks.push_back(session);
        if (!png_write_screen(screen, chunks, error) ||
            !png_write_screen_4x3(copy, copyChunks, error)) {
            ::unlink(screen.c_str());
            ::unlink(copy.c_str());
            return false;
        }
        files = ScreenshotFiles{screen, copy};
        return true;
    }
    error = "no free screenshot name in " + folder +
            " (egabrot-0001.png to egabrot-9999.png all taken)";
    return false;
}
