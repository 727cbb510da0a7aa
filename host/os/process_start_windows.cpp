// SPDX-License-Identifier: MIT
#include "host/os/process_start.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// A stream that goes nowhere (a GUI program started from a console, whose
// handles the console does not pass) is pointed at the parent's console.
static void to_console(FILE* stream, DWORD which, bool attached) {
    const HANDLE handle = GetStdHandle(which);
    if (attached && (handle == nullptr || handle == INVALID_HANDLE_VALUE)) {
        if (which == STD_INPUT_HANDLE)
            (void)std::freopen("CONIN$", "rb", stream);
        else
            (void)std::freopen("CONOUT$", "wb", stream);
    }
    _setmode(_fileno(stream), _O_BINARY);
}

void process_start() {
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool attached = (missing(STD_OUTPUT_HANDLE) || missing(STD_ERROR_HANDLE)) &&
                          GetConsoleWindow() == nullptr && AttachConsole(ATTACH_PARENT_PROCESS);
    to_console(stdin, STD_INPUT_HANDLE, attached);
    to_console(stdout, STD_OUTPUT_HANDLE, attached);
    to_console(stderr, STD_ERROR_HANDLE, attached);
}
