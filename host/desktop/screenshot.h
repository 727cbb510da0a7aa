// The desktop's screenshots (Ctrl+F5): egabrot-NNNN.png in a folder, the
// first number not taken, never overwriting a file.
//
// The image is the headless host's indexed PNG of the screen (no cursor),
// with a pHYs chunk that gives the pixels their 4:3 shape and a tEXt chunk
// with the window and the sampling parameters the picture was drawn from.
#pragma once

#include <string>
#include <vector>

#include "core/explorer.h"
#include "host/common/screenshot_chunks.h"

constexpr int SCREENSHOT_MAX_NUMBER = 9999;

// Writes the screen into `folder` under a fresh name; false with a one-line
// reason when no name is free or the file cannot be written.
bool screenshot_save(const std::string& folder, const ExplorerState& state, std::string& path,
                     std::string& error);
