// SPDX-License-Identifier: MIT
// The POSIX open(2) flags the native hosts use, on Windows too, where the C
// library has open() but not these flags: a file not inherited by the
// programs this one starts is _O_NOINHERIT there, and every file is opened
// for bytes as written (the C library's text mode would turn each \n into
// \r\n); Windows has no controlling terminal to take and no FIFO whose open
// waits, so O_NOCTTY and O_NONBLOCK ask for nothing there.
#pragma once

#include <fcntl.h>

#ifdef _WIN32
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#define O_NOCTTY 0
#define O_NONBLOCK 0
#else
#include <unistd.h>
#endif

// A descriptor opened with O_NONBLOCK made to block again; false (errno
// set) on failure.
inline bool open_flags_block(int fd) {
#ifdef _WIN32
    (void)fd;
    return true;
#else
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
#endif
}
