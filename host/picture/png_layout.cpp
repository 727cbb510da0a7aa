// SPDX-License-Identifier: MIT
// The parts of a PNG file every writer lays out the same way (png.h): a
// chunk with its CRC, and the signature, IHDR and PLTE of an indexed image,
// for the screenshots' writer (png.cpp) and the movies' (movie.h).
#include <zlib.h>

#include <string>
#include <string_view>

#include "host/picture/png.h"

void png_put_chunk(std::string& out, std::string_view type, std::string_view data) {
    png_put_u32(out, static_cast<uint32_t>(data.size()));
    size_t crcStart = out.size();
    out.append(type);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + crcStart),
                      static_cast<uInt>(out.size() - crcStart));
    png_put_u32(out, static_cast<uint32_t>(crc));
}

std::string png_start_indexed(int width, int height, const EgaRgb* palette, int paletteSize) {
    std::string header;
    png_put_u32(header, static_cast<uint32_t>(width));
    png_put_u32(header, static_cast<uint32_t>(height));
    header.push_back(static_cast<char>(PNG_DEPTH_8));
    header.push_back(static_cast<char>(PNG_COLOUR_INDEXED));
    header.append(3, '\0'); // deflate, adaptive filtering, no interlace

    std::string plte;
    for (int i = 0; i < paletteSize; ++i) {
        plte.push_back(static_cast<char>(palette[i].r));
        plte.push_back(static_cast<char>(palette[i].g));
        plte.push_back(static_cast<char>(palette[i].b));
    }
    std::string file(reinterpret_cast<const char*>(PNG_SIGNATURE_BYTES),
                     sizeof PNG_SIGNATURE_BYTES);
    png_put_chunk(file, "IHDR", header);
    png_put_chunk(file, "PLTE", plte);
    return file;
}
