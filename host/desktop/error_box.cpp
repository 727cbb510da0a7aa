// SPDX-License-Identifier: MIT
#include "host/desktop/error_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static bool boxEnabled = true;

void error_box_enable(bool enabled) {
    boxEnabled = enabled;
}

// A display to show the box on: without one SDL's box has nowhere to go,
// and on some systems its attempt (a child process on X11) does not end.
static bool display_named() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void error_box_tell(const std::string& line, bool displayAnswers) {
    std::fprintf(stderr, "egabrot: %s\n", line.c_str());
    if (!boxEnabled || !displayAnswers || isatty(STDERR_FILENO) || !display_named()) return;
    // SDL shows a simple box before SDL_Init too.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "egabrot", line.c_str(), nullptr);
}
