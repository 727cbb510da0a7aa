// SPDX-License-Identifier: MIT
#include "host/desktop/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <utility>

#include "host/desktop/placed_file.h"
#include "host/desktop/xdg_folder.h"
#include "host/files/file_read.h"
#include "host/os/path_separator.h"
#include "host/picture/png.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"

// user-dirs.dirs is a few lines; anything larger is not one.
static constexpr size_t USER_DIRS_MAX_BYTES = size_t{64} << 10;
// As mkdir -p makes folders for a user whose umask is the usual 022.
static constexpr mode_t FOLDER_MODE = 0755;

ScreenshotEnv screenshot_env() {
    return ScreenshotEnv{xdg_pictures_dir(), std::getenv("XDG_CONFIG_HOME"), xdg_home()};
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
    if (pictures.empty() && !home.empty()) pictures = home + PATH_SEPARATOR + "Pictures";
    if (pictures.empty()) {
        error = "no pictures folder (HOME is not set); choose one with --screenshot-dir DIR";
        return {};
    }
    return (pictures == "/" ? "" : pictures) + PATH_SEPARATOR + "egabrot";
}

bool screenshot_make_folder(const std::string& folder, std::string& error) {
    return xdg_make_folder(folder, FOLDER_MODE, "cannot write into", error);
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
    PlacedFile screenFile, copyFile;
    if (!placed_file_write(folder, screenBytes, screenFile, error) ||
        !placed_file_write(folder, copyBytes, copyFile, error)) {
        placed_file_discard(screenFile, false);
        return false;
    }
    const std::string base = folder.size() == 1 && folder[0] == PATH_SEPARATOR ? "" : folder;
    // The first number free for both. The screen takes its name first; when
    // the copy's is taken meanwhile, the screen moves on to the next number.
    int placed = 0;
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER && placed == 0; ++n) {
        char name[32], copyName[32];
        std::snprintf(name, sizeof name, "egabrot-%04d.png", n);
        std::snprintf(copyName, sizeof copyName, "egabrot-%04d-4x3.png", n);
        const std::string screen = base + PATH_SEPARATOR + name;
        const std::string copy = base + PATH_SEPARATOR + copyName;
        placed = placed_file_name(screenFile, screen, error);
        if (placed <= 0) continue;
        placed = placed_file_name(copyFile, copy, error);
    }
    if (placed > 0) files = ScreenshotFiles{screenFile.name, copyFile.name};
    placed_file_discard(screenFile, placed <= 0);
    placed_file_discard(copyFile, false);
    if (placed == 0)
        error = "no free screenshot name in " + quote_path(folder) +
                " (egabrot-0001.png to egabrot-9999.png all taken)";
    return placed > 0;
}
