// The extra PNG chunks of a screenshot: a pHYs chunk that gives the pixels
// their 4:3 shape and a tEXt chunk with the window and the sampling
// parameters the picture was drawn from. Shared by the desktop's screenshot
// files and the web page's screenshot downloads, so both carry the same.
#pragma once

#include <vector>

#include "core/explorer.h"
#include "host/common/png.h"

// The extra chunks for a screenshot of a run in this state.
std::vector<PngChunk> screenshot_chunks(const ExplorerState& state);
