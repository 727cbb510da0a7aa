// SPDX-License-Identifier: MIT
// Screen snapshots and their differences, for every test that checks what a
// routine drew.
//
// Drawing is checked by what it does to colours: take a Screen before, draw,
// and compare pixel by pixel. changed_pixels names the pixels that differ,
// so a failing comparison shows where; count_changed only counts them. The
// exclusive-or overlays are checked against odd_outline on a fill_pattern.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/ega_adapter.h"

using Pixel = std::pair<int, int>; // (x, y)
using PixelSet = std::set<Pixel>;

struct Screen {
    std::vector<uint8_t> colour = std::vector<uint8_t>(EGA_WIDTH * EGA_HEIGHT);
    uint8_t at(int x, int y) const { return colour[static_cast<size_t>(y * EGA_WIDTH + x)]; }
};

inline Screen take_screen() {
    Screen s;
    ega_snapshot(s.colour.data());
    return s;
}

// Pixels whose colour differs between two screens.
inline PixelSet changed_pixels(const Screen& before, const Screen& after) {
    PixelSet out;
    for (int y = 0; y < EGA_HEIGHT; ++y)
        for (int x = 0; x < EGA_WIDTH; ++x)
            if (before.at(x, y) != after.at(x, y)) out.insert({x, y});
    return out;
}

inline int count_changed(const Screen& before, const Screen& after) {
    int count = 0;
    for (size_t n = 0; n < before.colour.size(); ++n)
        count += before.colour[n] != after.colour[n];
    return count;
}

// Fills the screen with a pattern in which neighbouring pixels differ and all
// sixteen colours occur, straight into the planes.
inline void fill_pattern() {
    for (int y = 0; y < EGA_HEIGHT; ++y)
        for (int x = 0; x < EGA_WIDTH; ++x)
            ega_put_pixel(x, y, static_cast<uint8_t>((x * 7 + y * 3) % 16));
}

// The colour-level meaning of an exclusive-or outline: the pixels on the
// outline's columns x1 and x2 (rows y1..y2) and rows y1 and y2 (columns
// x1..x2) that are addressed an odd number of times, kept to the screen.
inline PixelSet odd_outline(int x1, int y1, int x2, int y2) {
    PixelSet odd;
    auto toggle = [&odd](int x, int y) {
        if (x < 0 || x >= EGA_WIDTH || y < 0 || y >= EGA_HEIGHT) return;
        if (!odd.erase({x, y})) odd.insert({x, y});
    };
    for (int y = y1; y <= y2; ++y) {
        toggle(x1, y);
        toggle(x2, y);
    }
    for (int x = x1; x <= x2; ++x) {
        toggle(x, y1);
        toggle(x, y2);
    }
    return odd;
}
