// SPDX-License-Identifier: MIT
// EGA adapter model: display memory and the registers the explorer programs.
//
// Models the adapter in video mode 16 (640x350, 16 colours): four bit planes
// of 80 bytes x 350 rows at segment A000h, four latches, the Graphics
// Controller (index port 3CEh, data port 3CFh) and the Sequencer Map Mask
// (3C4h/3C5h). Write mode 0 is modelled in full: Set/Reset and Enable
// Set/Reset, Data Rotate / Function Select (replace, AND, OR, XOR; the rotate
// count too), Bit Mask against the latches, Map Mask. Write mode 1 (latches
// copied) and write mode 2 (CPU bits 0-3 as a colour) come with it, since
// they share the same path; the EGA has no write mode 3, such writes store
// nothing. Read mode 0 loads all four latches and returns the plane chosen by
// Read Map Select; read mode 1 returns the Colour Compare match. The CRT
// controller, the attribute controller and the palette are not modelled: the
// palette is always the default one.
//
// The explorer's ega/ code reaches the adapter only through port_out(),
// vram_read() and vram_write(), as it would reach hardware. An offset outside
// display memory is ignored: never read into the latches (the read gives
// FFh, an undriven bus), never written. A data write through an index that
// names no register is dropped.
// The graphics library and the hosts read and write the planes directly.
#pragma once

#include <cstdint>

constexpr int EGA_WIDTH = 640;
constexpr int EGA_HEIGHT = 350;
constexpr int EGA_BYTES_PER_ROW = 80;
constexpr int EGA_PLANE_BYTES = EGA_BYTES_PER_ROW * EGA_HEIGHT; // 28000
constexpr int EGA_PLANES = 4;

// I/O ports.
constexpr uint16_t EGA_SEQ_INDEX = 0x3C4;
constexpr uint16_t EGA_SEQ_DATA = 0x3C5;
constexpr uint16_t EGA_GC_INDEX = 0x3CE;
constexpr uint16_t EGA_GC_DATA = 0x3CF;

// Sequencer register indexes.
constexpr uint8_t SEQ_MAP_MASK = 2;
constexpr int SEQ_REGISTERS = 5;

// Map Mask and Enable Set/Reset: bit p stands for plane p.
constexpr uint8_t EGA_ALL_PLANES = 0x0F;

// Graphics Controller register indexes.
constexpr uint8_t GC_SET_RESET = 0;
constexpr uint8_t GC_ENABLE_SET_RESET = 1;
constexpr uint8_t GC_COLOUR_COMPARE = 2;
constexpr uint8_t GC_DATA_ROTATE = 3;
constexpr uint8_t GC_READ_MAP_SELECT = 4;
constexpr uint8_t GC_MODE = 5;
constexpr uint8_t GC_MISC = 6;
constexpr uint8_t GC_COLOUR_DONT_CARE = 7;
constexpr uint8_t GC_BIT_MASK = 8;
constexpr int GC_REGISTERS = 9;

// Bit Mask: a 1 bit takes the written result, a 0 bit keeps the latch.
constexpr uint8_t GC_BIT_MASK_ALL = 0xFF;

// Data Rotate register: bits 0-2 rotate count, bits 3-4 function select.
constexpr uint8_t GC_ROTATE_MASK = 0x07;
constexpr uint8_t GC_FUNCTION_MASK = 0x18;
constexpr uint8_t GC_FUNCTION_REPLACE = 0x00;
constexpr uint8_t GC_FUNCTION_AND = 0x08;
constexpr uint8_t GC_FUNCTION_OR = 0x10;
constexpr uint8_t GC_FUNCTION_XOR = 0x18;

// Mode register: bits 0-1 write mode, bit 3 read mode.
constexpr uint8_t GC_MODE_WRITE_MASK = 0x03;
constexpr uint8_t GC_MODE_READ_COMPARE = 0x08;

struct EgaAdapter {
    uint8_t plane[EGA_PLANES][EGA_PLANE_BYTES];
    uint8_t latch[EGA_PLANES];
    uint8_t gcIndex;
    uint8_t gc[GC_REGISTERS];
    uint8_t seqIndex;
    uint8_t seq[SEQ_REGISTERS];
    // Counts every port write, so tests can tell that nothing was programmed.
    uint32_t portWrites;
    // Bumped by every change to display memory, so a host can tell whether
    // the screen needs presenting again.
    uint32_t generation;
};

extern EgaAdapter ega;

// The default palette as 8-bit RGB, indexed by colour number.
struct EgaRgb {
    uint8_t r, g, b;
};
extern const EgaRgb ega_default_palette[16];

// Power-on state for mode 16: planes cleared, registers at the values the
// graphics library leaves (write mode 0, Map Mask 0Fh, Bit Mask FFh, the rest 0),
// portWrites 0. The generation goes on counting, so a host sees the change.
void ega_reset();

void port_out(uint16_t port, uint8_t value);
uint8_t vram_read(uint32_t offset);
void vram_write(uint32_t offset, uint8_t value);

// Colour number (0..15) of a pixel, read straight from the planes; 0 off screen.
uint8_t ega_pixel(int x, int y);
// Sets a pixel's colour straight in the planes, past the registers; ignored
// off screen. Only bits 0 to 3 of the colour count, one a plane. Inline: the
// drawing loop writes a pixel a sample, and the call would cost it more than
// the write.
inline void ega_put_pixel(int x, int y, uint8_t colour) {
    if (x < 0 || x >= EGA_WIDTH || y < 0 || y >= EGA_HEIGHT) return;
    const int offset = y * EGA_BYTES_PER_ROW + x / 8;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
    for (int p = 0; p < EGA_PLANES; ++p) {
        // The plane's bit of the colour, spread over the byte: 00h or FFh.
        const uint8_t fill = static_cast<uint8_t>(0u - ((colour >> p) & 1u));
        uint8_t& byte = ega.plane[p][offset];
        byte = static_cast<uint8_t>((byte & ~mask) | (fill & mask));
    }
    ++ega.generation;
}
// Pixels set along one row y, one after another, as ega_put_pixel sets
// them, with the four planes of the byte last written held in one word until
// a pixel of another byte, or flush, stores them, and the generation counted
// on at the store: a run of pixels along a row costs a load and a store a
// plane a byte, not a read-modify-write a plane a pixel. Nothing else may
// read or write the planes or the generation between a put and the flush.
class EgaRowRun {
  public:
    // A row off screen takes no pixel.
    explicit EgaRowRun(int y)
        : row_(y * EGA_BYTES_PER_ROW), width_(y >= 0 && y < EGA_HEIGHT ? EGA_WIDTH : 0) {}
    EgaRowRun(const EgaRowRun&) = delete;
    EgaRowRun& operator=(const EgaRowRun&) = delete;
    ~EgaRowRun() { flush(); }
    // Colour bit p spread over byte p of a word (bit p to bit 8p, no two of
    // the multiplier's terms overlapping), then over the byte: put's fill.
    static constexpr uint32_t spread(uint8_t colour) {
        return ((colour & 15u) * 0x00204081u & 0x01010101u) * 0xFFu;
    }
    void put(int x, uint32_t fill) {
        if (static_cast<unsigned>(x) >= width_) return;
        const int offset = row_ + x / 8;
        if (offset != offset_) {
            flush();
            offset_ = offset;
            planes_ = 0;
            for (int p = 0; p < EGA_PLANES; ++p)
                planes_ |= uint32_t{ega.plane[p][offset]} << 8 * p;
        }
        const uint32_t mask = 0x80808080u >> (x % 8);
        planes_ = (planes_ & ~mask) | (fill & mask);
        ++pixels_;
    }
    void flush() {
        if (offset_ < 0) return;
        for (int p = 0; p < EGA_PLANES; ++p)
            ega.plane[p][offset_] = static_cast<uint8_t>(planes_ >> 8 * p);
        ega.generation += pixels_;
        offset_ = -1;
        pixels_ = 0;
    }

  private:
    int row_;
    unsigned width_;
    int offset_ = -1; // the byte held, -1 none
    uint32_t planes_ = 0;
    uint32_t pixels_ = 0;
};

// The whole screen as colour numbers, row by row (640 x 350 bytes).
void ega_snapshot(uint8_t* out);
