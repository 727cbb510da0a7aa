// SPDX-License-Identifier: MIT
// The page's outputs (host/files/atomic_file.h): a page names no files, so
// every write is refused with one line. The shared code that may write one
// (a PNG's or a movie's file, the history's record files) is linked in but
// never asked to on the page: its screenshot, movie and record go to the
// page as bytes. In place of atomic_file.cpp, whose sockets and temporaries
// a page has no system for.
#include "host/files/atomic_file.h"

static bool refused(const std::string& path, std::string& error) {
    error = "cannot write " + path + ": a web page writes no files";
    return false;
}

bool atomic_file_write(const std::string& path, const std::string&, std::string& error) {
    return refused(path, error);
}

bool atomic_file_folder_exists(const std::string& path, std::string& error) {
    return refused(path, error);
}

bool atomic_file_can_replace(const std::string& path, std::string& error) {
    return refused(path, error);
}

void atomic_file_stop_flag(const volatile std::sig_atomic_t*) {}

void atomic_file_force_named_temporary(bool) {}
