// SPDX-License-Identifier: MIT
// Presentation: the screen into the window, sharply scaled, only when it
// changed.
//
// A frame is built from one snapshot of display memory (frame.h draws the
// cursor into it), enlarged by whole multiples with nearest neighbour and
// then fitted smoothly into the picture's rectangle (view.h), with black bars
// around it. A frame is due again only when the screen's colours, the
// cursor or the window changed: the rubber band rewrites display memory at
// every pass without changing a pixel, and that is not worth a frame.
#pragma once

#include <SDL2/SDL.h>

// Creates the textures for this renderer; false when it cannot draw.
bool present_open(SDL_Renderer* renderer, bool squarePixels);
void present_close();
// The window must be drawn afresh (shown, resized, its targets lost).
void present_invalidate();
// Whether the window would show something new.
bool present_changed();
// Builds and shows the frame.
void present_frame();
