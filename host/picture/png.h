// SPDX-License-Identifier: MIT
// Indexed PNG images of the screen: written by the hosts' screenshots, read
// back by the window's icon and the tests, and walked chunk by chunk by the
// session files (session_file.h). 8-bit palette indexes, one palette entry
// per colour number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ega_adapter.h"

constexpr uint8_t PNG_SIGNATURE_BYTES[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t PNG_DEPTH_8 = 8;
constexpr uint8_t PNG_COLOUR_INDEXED = 3;

struct PngChunk {
    std::string type; // four letters, such as "pHYs" or "tEXt"
    std::string data;
};

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // width * height palette indexes, row by row
    std::vector<EgaRgb> palette;
    std::vector<PngChunk> chunks; // ancillary chunks found, in file order
};

// How the pixels are compressed. The product's choice, measured in
// bench/png_bench.cpp on drawn screens: zlib level 7, and a row the same as
// the one above filtered Up. Against level 9 without filters the 1400x1050
// copy is written three to four times as fast and some 5 % larger (levels 8
// and 9 double and treble the time for a few per cent), so the outputs of a
// run cut short by --timeout are written well within 100 ms.
struct PngEncoding {
    int level = 7;
    bool upForRepeatedRows = true;
};

// The image as PNG bytes; extra chunks go between PLTE and IDAT. False with
// a one-line reason for an image that cannot be one.
bool png_encode_indexed(int width, int height, const uint8_t* pixels, const EgaRgb* palette,
                        int paletteSize, const std::vector<PngChunk>& extra, std::string& file,
                        std::string& error, PngEncoding encoding = {});
// Writes the image; extra chunks go between PLTE and IDAT. On failure returns
// false and sets error to a one-line reason.
bool png_write_indexed(const std::string& path, int width, int height, const uint8_t* pixels,
                       const EgaRgb* palette, int paletteSize, const std::vector<PngChunk>& extra,
                       std::string& error);
// Reads an 8-bit indexed PNG; false with a reason for anything else.
bool png_read_indexed(const std::string& path, IndexedImage& image, std::string& error);
// The same from the file's bytes; `label` names them in the reason.
bool png_decode_indexed(std::string_view bytes, const std::string& label, IndexedImage& image,
                        std::string& error);

// One chunk of a PNG file's bytes, as png_next_chunk finds it.
struct PngChunkView {
    std::string_view type;
    std::string_view data;
};
// The chunk at `pos` of a PNG file's bytes (the first stands at
// sizeof PNG_SIGNATURE_BYTES), `pos` moved past it: its length bounded by the
// file, its type checked before it is ever quoted, then its CRC. Empty, or
// why not: "truncated chunk", "bad chunk type", "bad CRC in chunk 'TYPE'".
std::string png_next_chunk(std::string_view bytes, size_t& pos, PngChunkView& chunk);

// Appends v as PNG writes its numbers: four bytes, most significant first.
inline void png_put_u32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Appends one chunk: length, type, data, CRC (png_layout.cpp).
void png_put_chunk(std::string& out, std::string_view type, std::string_view data);
// The signature, IHDR (8-bit indexed) and PLTE of an image, for a writer
// that lays out the rest itself (the movie's frames).
std::string png_start_indexed(int width, int height, const EgaRgb* palette, int paletteSize);

enum class PngScreen {
    Exact,   // the 640x350 screen
    Copy4x3, // its 1400x1050 copy in square pixels (screen_4x3.h)
};

// The screen as it stands now, without the mouse cursor, in the default
// palette, as PNG bytes: for a writer that places the file itself.
bool png_encode_screen(PngScreen shape, const std::vector<PngChunk>& extra, std::string& file,
                       std::string& error, PngEncoding encoding = {});
// The screen as it stands now, without the mouse cursor, in the default palette.
bool png_write_screen(const std::string& path, const std::vector<PngChunk>& extra,
                      std::string& error);
// The same screen as its 4:3 copy (screen_4x3.h), 1400x1050.
bool png_write_screen_4x3(const std::string& path, const std::vector<PngChunk>& extra,
                          std::string& error);
