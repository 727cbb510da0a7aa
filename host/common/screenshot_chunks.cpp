#include "host/common/screenshot_chunks.h"

#include <cstdio>

// Pixels per unit across and down, unit unknown: a pixel is 48/35 = 1.3714
// times as tall as it is wide, which is 480/350, the 4:3 shape of 640x350.
static constexpr uint32_t PHYS_PER_UNIT_X = 48;
static constexpr uint32_t PHYS_PER_UNIT_Y = 35;
static constexpr char PHYS_UNIT_UNKNOWN = 0;

std::vector<PngChunk> screenshot_chunks(const ExplorerState& state) {
    std::string phys;
    png_put_u32(phys, PHYS_PER_UNIT_X);
    png_put_u32(phys, PHYS_PER_UNIT_Y);
    phys.push_back(PHYS_UNIT_UNKNOWN);

    char text[256];
    std::snprintf(text, sizeof text,
                  "xMin=%.17g xMax=%.17g yMin=%.17g yMax=%.17g numX=%d numY=%d iterations=%d",
                  state.current.xMin, state.current.xMax, state.current.yMin, state.current.yMax,
                  state.params.numX, state.params.numY, state.params.iterations);
    // tEXt: a keyword, a NUL, then the text.
    std::string comment = "Comment";
    comment.push_back('\0');
    comment += text;
    return {PngChunk{"pHYs", phys}, PngChunk{"tEXt", comment}};
}
