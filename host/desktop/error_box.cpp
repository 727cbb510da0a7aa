// SPDX-License-Identifier: MIT
#include "host/desktop/error_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <unistd.h>

static bool boxEnabled = true;

void error_box_enable(bool enabled) {
    boxEnabled = enabled;
}

void error_box_tell(const std::string& line) {
    std::fprintf(stderr, "egabrot: %s\n", line.c_str());
    if (!boxEnabled || isatty(STDERR_FILENO)) return;
    // SDL shows a simple box before SDL_Init too; with no display it fails
    // at once, and stderr has the line.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "egabrot", line.c_str(), nullptr);
}
