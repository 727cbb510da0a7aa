// SPDX-License-Identifier: MIT
// The ZOOM command: a rectangle marked with the mouse or the keyboard
// cross-hair becomes the pending window.
//
// zoom_command resets the mouse driver and picks the path: zoom_by_mouse
// (rubber band, then the selection outlined in colour 12) or, with no mouse,
// zoom_by_keys (arrow keys move the cross-hair, Enter fixes each corner; the
// outline in colour 13). Both leave their outline on the screen and map the
// corners, unordered, through pixel_to_plane against the current window,
// which stays as it is until CLR. pixel_to_plane works on the plot area's
// fixed geometry, never on numX and numY.
#pragma once

#include "core/explorer.h"

void zoom_command(ExplorerState& state);
void zoom_by_mouse(ExplorerState& state);
void zoom_by_keys(ExplorerState& state);
void pixel_to_plane(const ExplorerState& state, int16_t px, int16_t py, double& re, double& im);
