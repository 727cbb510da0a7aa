// SPDX-License-Identifier: MIT
// The separator the native hosts put between a folder and a name they join
// themselves, so that a message shows one kind: \ on Windows, / elsewhere;
// and where a path's last name starts, after either kind on Windows.
#pragma once

#include <string>

#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = '\\';
inline constexpr const char* PATH_SEPARATORS = "\\/";
#else
inline constexpr char PATH_SEPARATOR = '/';
inline constexpr const char* PATH_SEPARATORS = "/";
#endif

// The index of the last name's first byte (0 for a bare name).
inline size_t path_name_start(const std::string& path) {
    const size_t slash = path.find_last_of(PATH_SEPARATORS);
    return slash == std::string::npos ? 0 : slash + 1;
}
