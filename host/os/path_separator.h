// SPDX-License-Identifier: MIT
// The separator the native hosts put between a folder and a name they join
// themselves, so that a message shows one kind: \ on Windows, / elsewhere.
#pragma once

#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = '\\';
#else
inline constexpr char PATH_SEPARATOR = '/';
#endif
