// The ZOOM command: a rectangle marked with the mouse or the keyboard
// cross-hair becomes the pending window.
#pragma once

#include "core/explorer.h"

void zoom_command(ExplorerState& state);
void zoom_by_mouse(ExplorerState& state);
void zoom_by_keys(ExplorerState& state);
void pixel_to_plane(const ExplorerState& state, int16_t px, int16_t py, double& re, double& im);
