// SPDX-License-Identifier: MIT
#include "host/picture/screenshot_chunks.h"

#include <string>

#include "host/text/number_text.h"

// Pixels per unit across and down, unit unknown: a pixel is 48/35 = 1.3714
// times as tall as it is wide, which is 480/350, the 4:3 shape of 640x350.
static constexpr uint32_t PHYS_PER_UNIT_X = 48;
static constexpr uint32_t PHYS_PER_UNIT_Y = 35;
static constexpr char PHYS_UNIT_UNKNOWN = 0;

std::vector<PngChunk> screenshot_chunks(const ExplorerState& state, ScreenshotPixels pixels) {
    const bool square = pixels == ScreenshotPixels::Square;
    std::string phys;
    png_put_u32(phys, square ? 1 : PHYS_PER_UNIT_X);
    png_put_u32(phys, square ? 1 : PHYS_PER_UNIT_Y);
    phys.push_back(PHYS_UNIT_UNKNOWN);

    const ViewWindow& w = state.current;
    const std::string text = "xMin=" + number_text(w.xMin) + " xMax=" + number_text(w.xMax) +
                             " yMin=" + number_text(w.yMin) + " yMax=" + number_text(w.yMax) +
                             " numX=" + std::to_string(state.params.numX) +
                             " numY=" + std::to_string(state.params.numY) +
                             " iterations=" + std::to_string(state.params.iterations);
    // tEXt: a keyword, a NUL, then the text.
    std::string comment = "Comment";
    comment.push_back('\0');
    comment += text;
    return {PngChunk{"pHYs", phys}, PngChunk{"tEXt", comment}};
}
