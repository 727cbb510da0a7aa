// SPDX-License-Identifier: MIT
// The extra PNG chunks of a screenshot: a pHYs chunk that gives the pixels
// their shape and a tEXt chunk with the window and the sampling parameters
// the picture was drawn from, its numbers in shortest exact form
// (number_text.h), so that they read back to the window's very doubles.
// Shared by the desktop's screenshot files, the headless host's and the web
// page's screenshot downloads, so all of them carry the same.
#pragma once

#include <vector>

#include "core/explorer.h"
#include "host/picture/png.h"

enum class ScreenshotPixels {
    Screen, // the exact 640x350 screen: each pixel as tall as 4:3 makes it
    Square, // the 4:3 copy (screen_4x3.h), whose pixels are square
};

// The extra chunks for a screenshot of a run in this state.
std::vector<PngChunk> screenshot_chunks(const ExplorerState& state,
                                        ScreenshotPixels pixels = ScreenshotPixels::Screen);
