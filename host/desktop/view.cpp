// SPDX-License-Identifier: MIT
#include "host/desktop/view.h"

#include <algorithm>

#include "platform/ega_adapter.h"

// The 4:3 monitors showed the 350 lines over the height that 480 square
// pixels would fill at 640 across.
static constexpr int VIEW_TALL_HEIGHT = 480;

int view_logical_height(bool squarePixels) {
    return squarePixels ? EGA_HEIGHT : VIEW_TALL_HEIGHT;
}

static int floor_div(long long num, long long den) {
    long long q = num / den;
    // Division in C++ rounds toward zero, so an inexact quotient of mixed signs comes out one too
    // high. ceil_div relies on this step: 1000 over 640 becomes -1000 / 640 = -1, lowered to -2,
    // negated to 2.
    if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
    return static_cast<int>(q);
}

static int ceil_div(long long num, long long den) {
    return -floor_div(-num, den);
}

ViewRect view_fit(int outW, int outH, bool squarePixels) {
    const long long lw = EGA_WIDTH, lh = view_logical_height(squarePixels);
    if (outW < 1) outW = 1;
    if (outH < 1) outH = 1;
    ViewRect r{};
    // Cross-multiplying compares the two shapes without rounding. An output of 1000x600 at 4:3
    // gives 480000 against 384000, so height decides: w is 800 and x is 100.
    if (outW * lh <= outH * lw) {
        // Width decides; bars above and below.
        r.w = outW;
        // Adding half the divisor rounds to the nearest unit instead of down.
        r.h = static_cast<int>((outW * lh + lw / 2) / lw);
    } else {
        r.h = outH;
        r.w = static_cast<int>((outH * lw + lh / 2) / lh);
    }
    if (r.w < 1) r.w = 1;
    if (r.h < 1) r.h = 1;
    if (r.w > outW) r.w = outW;
    if (r.h > outH) r.h = outH;
    r.x = (outW - r.w) / 2;
    r.y = (outH - r.h) / 2;
    return r;
}

bool view_to_screen(const ViewRect& picture, int wx, int wy, int& sx, int& sy) {
    const long long dx = static_cast<long long>(wx) - picture.x;
    const long long dy = static_cast<long long>(wy) - picture.y;
    const bool inside = dx >= 0 && dy >= 0 && dx < picture.w && dy < picture.h;
    // Both results are set even for a point in a bar, which lands on the nearest edge pixel. The
    // picture must not be empty, since its size is the divisor.
    sx = std::clamp(floor_div(dx * EGA_WIDTH, picture.w), 0, EGA_WIDTH - 1);
    sy = std::clamp(floor_div(dy * EGA_HEIGHT, picture.h), 0, EGA_HEIGHT - 1);
    return inside;
}

// The middle whole coordinate of the window span that shows pixel p of n
// across a picture `size` units long.
static int span_middle(int p, int n, int size) {
    // These bounds invert the floor in view_to_screen. With n 640 and size 1000, pixel 1 covers
    // coordinates 2 to 3.
    const int first = ceil_div(static_cast<long long>(p) * size, n);
    const int last = ceil_div(static_cast<long long>(p + 1) * size, n) - 1;
    // A picture smaller than the screen leaves some pixels no coordinate of their own. At size
    // 320, pixel 639 gives first 320, which the clamp brings back to 319.
    if (last < first) return std::clamp(first, 0, size - 1);
    return first + (last - first) / 2;
}

void view_to_window(const ViewRect& picture, int sx, int sy, int& wx, int& wy) {
    sx = std::clamp(sx, 0, EGA_WIDTH - 1);
    sy = std::clamp(sy, 0, EGA_HEIGHT - 1);
    wx = picture.x + span_middle(sx, EGA_WIDTH, picture.w);
    wy = picture.y + span_middle(sy, EGA_HEIGHT, picture.h);
}

void view_prescale(const ViewRect& picture, int& kx, int& ky) {
    // The axes are independent: a 1280x960 picture gives kx 2 and ky 3.
    kx = picture.w > EGA_WIDTH ? ceil_div(picture.w, EGA_WIDTH) : 1;
    ky = picture.h > EGA_HEIGHT ? ceil_div(picture.h, EGA_HEIGHT) : 1;
}

ViewSize view_default_size(int areaW, int areaH, bool squarePixels) {
    const int logicalH = view_logical_height(squarePixels);
    // The picture's shape, whole: width from the height where the height
    // binds, else height from the width, rounded down.
    int w = areaW, h = static_cast<int>(static_cast<int64_t>(areaW) * logicalH / EGA_WIDTH);
    if (h > areaH) {
        h = areaH;
        w = static_cast<int>(static_cast<int64_t>(areaH) * EGA_WIDTH / logicalH);
    }
    if (w < EGA_WIDTH || h < logicalH) return ViewSize{EGA_WIDTH, logicalH};
    return ViewSize{w, h};
}

int view_default_scale(int areaW, int areaH, bool squarePixels) {
    // The tighter axis decides: 1920x1000 at 4:3 allows 3 across but 2 down, so 2.
    const int k = std::min(areaW / EGA_WIDTH, areaH / view_logical_height(squarePixels));
    return k < 1 ? 1 : k;
}
