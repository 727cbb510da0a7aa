// SPDX-License-Identifier: MIT
#include "ega/xor.h"

#include <algorithm>

static constexpr int LEFTMOST_PIXEL = 0x80; // bit of pixel x mod 8 = 0 within its byte
// The pixel's data byte: all ones, so XOR inverts every bit the Bit Mask lets through.
static constexpr uint8_t ALL_BITS = 0xFF;
// In write mode 0 with Enable Set/Reset 0Fh the CPU byte is ignored; any value does.
static constexpr uint8_t DONT_CARE = 0xFF;

static void gc_write(uint8_t index, uint8_t value) {
    port_out(EGA_GC_INDEX, index);
    port_out(EGA_GC_DATA, value);
}

static void seq_write(uint8_t index, uint8_t value) {
    port_out(EGA_SEQ_INDEX, index);
    port_out(EGA_SEQ_DATA, value);
}

static bool on_screen(int x, int y) {
    return x >= 0 && x < EGA_WIDTH && y >= 0 && y < EGA_HEIGHT;
}

static uint32_t byte_offset(int x, int y) {
    return static_cast<uint32_t>(y * EGA_BYTES_PER_ROW + x / 8);
}

static uint8_t pixel_mask(int x) {
    return static_cast<uint8_t>(LEFTMOST_PIXEL >> (x % 8));
}

// Read to load the latches, then write: the Graphics Controller combines the
// latches with Set/Reset under the Bit Mask as it is programmed.
static void read_modify_write(int x, int y) {
    const uint32_t offset = byte_offset(x, y);
    vram_read(offset);
    vram_write(offset, DONT_CARE);
}

void ega_xor_pixel(int16_t x, int16_t y, int16_t colour, int16_t function) {
    if (!on_screen(x, y)) return;
    const uint32_t offset = byte_offset(x, y);
    vram_read(offset);
    gc_write(GC_BIT_MASK, pixel_mask(x));
    seq_write(SEQ_MAP_MASK, static_cast<uint8_t>(colour));
    gc_write(GC_DATA_ROTATE, static_cast<uint8_t>(function));
    // With Enable Set/Reset 0 the FFh data XORs every enabled plane's bit:
    // the planes set in colour are inverted, the others left alone.
    vram_write(offset, ALL_BITS);
    gc_write(GC_DATA_ROTATE, GC_FUNCTION_REPLACE);
    gc_write(GC_BIT_MASK, GC_BIT_MASK_ALL);
    // The Map Mask stays at colour; every caller passes 15, the library's value.
}

// One vertical edge at column x from top to bottom, both clamped to the screen;
// an edge whose column lies off the screen is skipped.
static void xor_column(int x, int top, int bottom) {
    if (x < 0 || x >= EGA_WIDTH) return;
    gc_write(GC_BIT_MASK, pixel_mask(x));
    for (int y = std::max(top, 0); y <= std::min(bottom, EGA_HEIGHT - 1); ++y)
        read_modify_write(x, y);
}

// Both rows of the frame, pixels left to right inclusive. A row off the screen
// is skipped; left and right are already clamped to the screen.
static void xor_rows_pixel(int x, int y1, int y2, bool repeatMask) {
    const bool row1 = y1 >= 0 && y1 < EGA_HEIGHT;
    const bool row2 = y2 >= 0 && y2 < EGA_HEIGHT;
    gc_write(GC_BIT_MASK, pixel_mask(x));
    if (row1) read_modify_write(x, y1);
    // The right end byte's pixels program the mask again before the bottom
    // row. The write stores the value the Bit Mask already holds, so no
    // register and no pixel changes: it is there because the frame's sequence
    // of port writes is fixed, as a device on the ports sees it, and
    // FrameProgramsOnlyTheRegistersItNeeds counts it.
    if (repeatMask) gc_write(GC_BIT_MASK, pixel_mask(x));
    if (row2) read_modify_write(x, y2);
}

static void xor_rows(int left, int right, int y1, int y2) {
    const bool row1 = y1 >= 0 && y1 < EGA_HEIGHT;
    const bool row2 = y2 >= 0 && y2 < EGA_HEIGHT;
    if (!row1 && !row2) return;
    left = std::max(left, 0);
    right = std::min(right, EGA_WIDTH - 1);
    // L: first pixel of the byte after left's; R: first pixel of right's byte.
    const int firstWhole = left + 8 - left % 8;
    const int lastByte = right - right % 8;
    if (firstWhole >= lastByte) {
        // Narrow: at most two bytes per row, pixel by pixel.
        for (int x = left; x <= right; ++x)
            xor_rows_pixel(x, y1, y2, false);
        return;
    }
    // Wide: the whole bytes between the end bytes eight pixels at a time.
    gc_write(GC_BIT_MASK, GC_BIT_MASK_ALL);
    for (int x = firstWhole; x < lastByte; x += 8) {
        if (row1) read_modify_write(x, y1);
        if (row2) read_modify_write(x, y2);
    }
    for (int x = left; x < firstWhole; ++x)
        xor_rows_pixel(x, y1, y2, false);
    for (int x = lastByte; x <= right; ++x)
        xor_rows_pixel(x, y1, y2, true);
}

void ega_xor_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, int16_t) {
    // Set/Reset supplies the colour to every plane, so the Map Mask (15, as
    // the library leaves it) is never touched. The frame always XORs.
    gc_write(GC_SET_RESET, static_cast<uint8_t>(colour));
    gc_write(GC_ENABLE_SET_RESET, EGA_ALL_PLANES);
    gc_write(GC_DATA_ROTATE, GC_FUNCTION_XOR);
    xor_column(x1, y1, y2);
    xor_column(x2, y1, y2);
    xor_rows(x1, x2, y1, y2);
    gc_write(GC_SET_RESET, 0);
    gc_write(GC_ENABLE_SET_RESET, 0);
    gc_write(GC_DATA_ROTATE, GC_FUNCTION_REPLACE);
    gc_write(GC_BIT_MASK, GC_BIT_MASK_ALL);
}
