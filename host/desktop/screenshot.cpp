#include "host/desktop/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool screenshot_save(const std::string& folder, const ExplorerState& state, std::string& path,
                     std::string& error) {
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "egabrot-%04d.png", n);
        const std::string candidate = folder.empty() ? name : folder + "/" + name;
        // Creating the file exclusively claims the name, also against another
        // program writing screenshots into the same folder at the same time.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = "cannot write " + candidate + ": " + std::strerror(errno);
            return false;
        }
        ::close(fd);
        if (!png_write_screen(candidate, screenshot_chunks(state), error)) {
            ::unlink(candidate.c_str());
            return false;
        }
        path = candidate;
        return true;
    }
    error = "no free screenshot name in " + (folder.empty() ? std::string(".") : folder) +
            " (egabrot-0001.png to egabrot-9999.png all taken)";
    return false;
}
