// SPDX-License-Identifier: MIT
#include "host/desktop/xdg_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/text/quote.h"

// Finds the user's base folders from the environment, with the password database as fallback for
// the home, and makes folders along a path. The variable getters return the raw value, so callers
// test it with xdg_absolute before use.
bool xdg_absolute(const char* path) {
    return path && path[0] == '/';
}

const char* xdg_home() {
    const char* home = std::getenv("HOME");
    if (xdg_absolute(home)) return home;
    const passwd* user = getpwuid(getuid());
    return user && xdg_absolute(user->pw_dir) ? user->pw_dir : nullptr;
}

const char* xdg_pictures_dir() {
    return std::getenv("XDG_PICTURES_DIR");
}

const char* xdg_state_home() {
    return std::getenv("XDG_STATE_HOME");
}

const char* xdg_state_in_home() {
    return "/.local/state";
}

const char* xdg_config_home() {
    return std::getenv("XDG_CONFIG_HOME");
}

const char* xdg_config_in_home() {
    return "/.config";
}

std::string xdg_without_trailing_slashes(std::string path) {
    // Stops at one character, so "/" stays the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool xdg_make_folder(const std::string& folder, mode_t mode, std::string_view lead,
                     std::string& error) {
    // Starts at 1 to pass the leading slash: "/a/b" makes "/a" at 2, then "/a/b" at 4.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), mode) == 0 || errno == EEXIST) continue;
        error = "cannot make the folder " + quote_path(part) + ": " + std::strerror(errno);
        return false;
    }
    // EEXIST is also what mkdir gives for a plain file, so the end result is checked here.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = std::string(lead) + " " + quote_path(folder) + ": not a folder";
        return false;
    }
    return true;
}
