// SPDX-License-Identifier: MIT
#include "platform/ega_adapter.h"

#include <cstring>

EgaAdapter ega;

const EgaRgb ega_default_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// What a read outside display memory returns: nothing drives the data bus.
static constexpr uint8_t EGA_OPEN_BUS = 0xFF;

void ega_reset() {
    // The generation keeps counting across a reset, so a host that remembers
    // the last one it presented still sees the cleared screen as a change.
    const uint32_t generation = ega.generation;
    std::memset(&ega, 0, sizeof ega);
    ega.seq[SEQ_MAP_MASK] = EGA_ALL_PLANES;
    ega.gc[GC_BIT_MASK] = GC_BIT_MASK_ALL;
    ega.generation = generation + 1;
}

void port_out(uint16_t port, uint8_t value) {
    ++ega.portWrites;
    // An index is kept as written; a data write through an index that names
    // no register is dropped, as the hardware decodes nothing for it.
    switch (port) {
    case EGA_SEQ_INDEX:
        ega.seqIndex = value;
        break;
    case EGA_SEQ_DATA:
        if (ega.seqIndex < SEQ_REGISTERS) ega.seq[ega.seqIndex] = value;
        break;
    case EGA_GC_INDEX:
        ega.gcIndex = value;
        break;
    case EGA_GC_DATA:
        if (ega.gcIndex < GC_REGISTERS) ega.gc[ega.gcIndex] = value;
        break;
    default:
        break;
    }
}

uint8_t vram_read(uint32_t offset) {
    if (offset >= static_cast<uint32_t>(EGA_PLANE_BYTES)) return EGA_OPEN_BUS;
    for (int p = 0; p < EGA_PLANES; ++p)
        ega.latch[p] = ega.plane[p][offset];

    if (ega.gc[GC_MODE] & GC_MODE_READ_COMPARE) {
        // Read mode 1: a bit is 1 where the pixel's colour matches Colour
        // Compare in every plane that Colour Don't Care includes.
        uint8_t match = 0xFF;
        for (int p = 0; p < EGA_PLANES; ++p) {
            if (!(ega.gc[GC_COLOUR_DONT_CARE] & (1u << p))) continue;
            const uint8_t want = (ega.gc[GC_COLOUR_COMPARE] & (1u << p)) ? 0xFF : 0x00;
            match &= static_cast<uint8_t>(~(ega.latch[p] ^ want));
        }
        return match;
    }
    // Read mode 0: Read Map Select bits 0-1 pick the plane.
    return ega.latch[ega.gc[GC_READ_MAP_SELECT] & 0x03];
}

// The ALU of write modes 0 and 2: the function of the Data Rotate register
// between data and latch, then the Bit Mask choosing per bit between that
// result and the latch as it was loaded by the last read.
static uint8_t alu(uint8_t data, uint8_t latch) {
    uint8_t result = data;
    switch (ega.gc[GC_DATA_ROTATE] & GC_FUNCTION_MASK) {
    case GC_FUNCTION_AND:
        result = data & latch;
        break;
    case GC_FUNCTION_OR:
        result = data | latch;
        break;
    case GC_FUNCTION_XOR:
        result = data ^ latch;
        break;
    default:
        break;
    }
    const uint8_t mask = ega.gc[GC_BIT_MASK];
    return static_cast<uint8_t>((result & mask) | (latch & ~mask));
}

static uint8_t rotate_right(uint8_t value, unsigned count) {
    count &= 7;
    if (count == 0) return value;
    return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

void vram_write(uint32_t offset, uint8_t value) {
    if (offset >= static_cast<uint32_t>(EGA_PLANE_BYTES)) return;
    // Mode register bits 0-1: 0 CPU data / Set-Reset through the ALU,
    // 1 latches copied unchanged, 2 CPU bits 0-3 as a colour through the ALU.
    // The EGA has no write mode 3; such a write stores nothing.
    const uint8_t writeMode = ega.gc[GC_MODE] & GC_MODE_WRITE_MASK;
    if (writeMode == 3) return;
    const uint8_t mapMask = ega.seq[SEQ_MAP_MASK] & EGA_ALL_PLANES;
    const uint8_t rotated = rotate_right(value, ega.gc[GC_DATA_ROTATE] & GC_ROTATE_MASK);

    for (int p = 0; p < EGA_PLANES; ++p) {
        const uint8_t bit = static_cast<uint8_t>(1u << p);
        if (!(mapMask & bit)) continue;
        const uint8_t latch = ega.latch[p];
        uint8_t out = latch;
        if (writeMode == 0) {
            uint8_t data = rotated;
            if (ega.gc[GC_ENABLE_SET_RESET] & bit)
                data = (ega.gc[GC_SET_RESET] & bit) ? 0xFF : 0x00;
            out = alu(data, latch);
        } else if (writeMode == 2) {
            out = alu((value & bit) ? 0xFF : 0x00, latch);
        }
        ega.plane[p][offset] = out;
    }
    if (mapMask) ++ega.generation;
}

uint8_t ega_pixel(int x, int y) {
    if (x < 0 || x >= EGA_WIDTH || y < 0 || y >= EGA_HEIGHT) return 0;
    const int offset = y * EGA_BYTES_PER_ROW + x / 8;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
    uint8_t colour = 0;
    for (int p = 0; p < EGA_PLANES; ++p)
        if (ega.plane[p][offset] & mask) colour |= static_cast<uint8_t>(1u << p);
    return colour;
}

// For each plane byte, its eight pixels as bytes of 0 or 1, leftmost first:
// a snapshot ORs four of these (shifted by the plane number) per byte.
struct SpreadTable {
    uint64_t bits[256];
};

static SpreadTable make_spread_table() {
    SpreadTable table{};
    for (int value = 0; value < 256; ++value) {
        uint8_t pixels[8];
        for (int i = 0; i < 8; ++i)
            pixels[i] = static_cast<uint8_t>((value >> (7 - i)) & 1);
        std::memcpy(&table.bits[value], pixels, sizeof pixels);
    }
    return table;
}

void ega_snapshot(uint8_t* out) {
    static const SpreadTable spread = make_spread_table();
    for (int offset = 0; offset < EGA_PLANE_BYTES; ++offset) {
        const uint64_t eight =
            spread.bits[ega.plane[0][offset]] | (spread.bits[ega.plane[1][offset]] << 1) |
            (spread.bits[ega.plane[2][offset]] << 2) | (spread.bits[ega.plane[3][offset]] << 3);
        std::memcpy(out + offset * 8, &eight, sizeof eight);
    }
}
