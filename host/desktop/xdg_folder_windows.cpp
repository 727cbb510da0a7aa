// SPDX-License-Identifier: MIT
// Windows: the user's folders are the system's known folders; a path is
// absolute with a drive (C:\) or a share (\\server\share); folders are made
// with the UTF-16 calls, so that any name works.
#include "host/desktop/xdg_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <shlobj.h>
#include <windows.h>

#include "host/os/wide_text.h"
#include "host/text/quote.h"

static bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool xdg_absolute(const char* path) {
    if (!path) return false;
    if (is_separator(path[0]) && is_separator(path[1])) return true;
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':';
    return drive && is_separator(path[2]);
}

// A known folder's path, read once; null when the system has none.
static const char* known_folder(const KNOWNFOLDERID& id, std::string& kept, bool& read) {
    if (!read) {
        read = true;
        wchar_t* path = nullptr;
        if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
            kept = utf8_from_wide(path);
        CoTaskMemFree(path);
    }
    return kept.empty() ? nullptr : kept.c_str();
}

const char* xdg_home() {
    static std::string kept;
    static bool read = false;
    const char* profile = std::getenv("USERPROFILE");
    if (xdg_absolute(profile)) return profile;
    return known_folder(FOLDERID_Profile, kept, read);
}

const char* xdg_pictures_dir() {
    static std::string kept;
    static bool read = false;
    return known_folder(FOLDERID_Pictures, kept, read);
}

// %LOCALAPPDATA%, which the system sets to the known folder, so that a
// session file can be kept elsewhere as XDG_STATE_HOME keeps it elsewhere.
const char* xdg_state_home() {
    static std::string kept;
    static bool read = false;
    const char* local = std::getenv("LOCALAPPDATA");
    return xdg_absolute(local) ? local : known_folder(FOLDERID_LocalAppData, kept, read);
}

const char* xdg_state_in_home() {
    return "\\AppData\\Local";
}

// %APPDATA%, which the system sets to the known folder.
const char* xdg_config_home() {
    static std::string kept;
    static bool read = false;
    const char* roaming = std::getenv("APPDATA");
    return xdg_absolute(roaming) ? roaming : known_folder(FOLDERID_RoamingAppData, kept, read);
}

const char* xdg_config_in_home() {
    return "\\AppData\\Roaming";
}

std::string xdg_without_trailing_slashes(std::string path) {
    // "C:\" and "\" keep theirs: without it they would name another folder.
    const size_t keep = path.size() >= 2 && path[1] == ':' ? 3 : 1;
    while (path.size() > keep && is_separator(path.back()))
        path.pop_back();
    return path;
}

bool xdg_make_folder(const std::string& folder, mode_t, std::string_view lead, std::string& error) {
    // The root (a drive, a share) is there or not: made are the folders after it.
    size_t start = 1;
    if (folder.size() >= 2 && folder[1] == ':') start = 3;
    if (folder.size() >= 2 && is_separator(folder[0]) && is_separator(folder[1])) {
        start = folder.find_first_of("/\\", 2);
        start = start == std::string::npos ? folder.size() : folder.find_first_of("/\\", start + 1);
        if (start == std::string::npos) start = folder.size();
    }
    for (size_t at = start; at <= folder.size(); ++at) {
        if (at < folder.size() && !is_separator(folder[at])) continue;
        const std::string part = folder.substr(0, at);
        if (CreateDirectoryW(wide_from_utf8(part).c_str(), nullptr)) continue;
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS) continue;
        // A folder one may not make may still be there (a share's root).
        if (code == ERROR_ACCESS_DENIED &&
            GetFileAttributesW(wide_from_utf8(part).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        error = "cannot make the folder " + quote_path(part) + ": " + wide_error_text(code);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide_from_utf8(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = std::string(lead) + " " + quote_path(folder) + ": not a folder";
        return false;
    }
    return true;
}
