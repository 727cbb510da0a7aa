// SPDX-License-Identifier: MIT
// Alt+Enter: the window full screen and back.
//
// Full screen is the window manager's to grant: SDL asks it and, meanwhile,
// takes the window for the screen's size. With no window manager (a bare X
// server, a kiosk) nobody grants it: the window keeps its size while SDL
// draws for the screen's, and the picture comes out cropped and offset. So
// on X11 without a window manager that can make a window full screen (none
// announces _NET_WM_STATE_FULLSCREEN on the root window), the window is made
// to cover the screen itself, borderless, which the X server does at once;
// the second Alt+Enter gives it back its place, size and border.
#pragma once

#include <SDL2/SDL.h>

// Forgets a window covered by hand (a new window starts windowed).
void fullscreen_reset();
// Full screen on or off for this window.
void fullscreen_toggle(SDL_Window* window);
