// SPDX-License-Identifier: MIT
#include "host/picture/screen_4x3.h"

#include <algorithm>
#include <cstddef>

#include "platform/ega_adapter.h"

// Stretches the screen to its 4:3 copy, picking a source column for each copy column and writing
// each row three times.
static_assert(SCREEN_4X3_HEIGHT % EGA_HEIGHT == 0, "screen rows repeat a whole number of times");
static constexpr int ROW_REPEAT = SCREEN_4X3_HEIGHT / EGA_HEIGHT;

// Multiplies before dividing, as the ratio is not whole: column 5 gives 3200 / 1400 = 2, and the
// last, 1399, gives 639, still inside the row.
int screen_4x3_source_column(int c) {
    return c * EGA_WIDTH / SCREEN_4X3_WIDTH;
}

void screen_4x3(const uint8_t* screen, uint8_t* copy) {
    const auto width = static_cast<size_t>(SCREEN_4X3_WIDTH);
    for (int y = 0; y < EGA_HEIGHT; ++y) {
        const uint8_t* source = screen + static_cast<size_t>(y) * EGA_WIDTH;
        uint8_t* first = copy + static_cast<size_t>(y) * ROW_REPEAT * width;
        for (int c = 0; c < SCREEN_4X3_WIDTH; ++c)
            first[c] = source[screen_4x3_source_column(c)];
        for (int k = 1; k < ROW_REPEAT; ++k)
            std::copy(first, first + width, first + k * width);
    }
}
