// SPDX-License-Identifier: MIT
// The flags every file the native hosts open with open(2) takes besides its
// own: not inherited by the programs this one starts, and, on Windows, bytes
// as written (the C library's text mode would turn each \n into \r\n).
#pragma once

#include <fcntl.h>

#ifdef _WIN32
inline constexpr int OPEN_OWN = _O_NOINHERIT | _O_BINARY;
#else
inline constexpr int OPEN_OWN = O_CLOEXEC;
#endif
