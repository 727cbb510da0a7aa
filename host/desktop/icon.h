// SPDX-License-Identifier: MIT
// The window's identity for docks and task bars: its icon, the project's
// own (host/desktop/icons/64x64.png, built into the program), and the
// class or app id that matches the window to its desktop entry
// (io.github.egabrot.desktop, whose StartupWMClass is "egabrot").
#pragma once

#include <SDL2/SDL.h>

// Before the window is made: the X11 class and the Wayland app id.
void icon_name_window();
// After: the icon. A window without one still works; nothing is told.
void icon_set(SDL_Window* window);
