// SPDX-License-Identifier: MIT
#include "host/picture/png.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <zlib.h>

#include "host/files/atomic_file.h"
#include "host/files/file_read.h"
#include "host/picture/screen_4x3.h"
#include "host/text/quote.h"

// Turns 8-bit indexed images into PNG bytes or files and reads such files back. On the way out the
// rows are filtered and deflated in memory, then laid out behind the header, palette and extra
// chunks; the screen writers feed a fresh snapshot into that same path. On the way in the chunks
// are walked in order, the image data is gathered and inflated, the row filters are undone and the
// indexes are checked against the palette. The functions keep no state between calls: results go
// into the caller's string or image, with a reason in words on failure.
static constexpr int PNG_MAX_PALETTE = 256;
// Bounds for reading: far above any screen, low enough that a forged header
// cannot make us allocate gigabytes.
static constexpr uint32_t PNG_MAX_SIDE = 16384;
// 2^26 pixels, tighter than the side limit alone: 16384 x 4096 just fits, 16384 x 16384 does not.
// It also keeps the inflated size within zlib's 32-bit counts.
static constexpr size_t PNG_MAX_PIXELS = size_t{1} << 26;
static constexpr size_t PNG_MAX_FILE = size_t{1} << 28;
// 2^31 - 1, the longest data the PNG format allows in one chunk.
static constexpr uint32_t PNG_MAX_CHUNK = 0x7FFFFFFF;

// Row filter types.
static constexpr uint8_t FILTER_NONE = 0, FILTER_SUB = 1, FILTER_UP = 2, FILTER_AVERAGE = 3,
                         FILTER_PAETH = 4;

// Reads four bytes, most significant first: 00 00 02 80 gives 640. Each byte is widened before its
// shift, as a byte of 0x80 or more shifted by 24 would not fit a signed int.
static uint32_t get_u32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// An extra chunk must be ancillary (lower-case first letter): a reader may
// skip those, never the critical ones this writer lays out itself.
static bool valid_extra_chunk(const PngChunk& chunk) {
    return chunk.type.size() == 4 && chunk.type[0] >= 'a' && chunk.type[0] <= 'z' &&
           chunk.data.size() <= PNG_MAX_CHUNK;
}

static bool valid_chunk_type(std::string_view type) {
    if (type.size() != 4) return false;
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool png_encode_indexed(int width, int height, const uint8_t* pixels, const EgaRgb* palette,
                        int paletteSize, const std::vector<PngChunk>& extra, std::string& file,
                        std::string& error, PngEncoding encoding) {
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > PNG_MAX_SIDE ||
        static_cast<uint32_t>(height) > PNG_MAX_SIDE) {
        error = "image size out of range";
        return false;
    }
    if (paletteSize < 1 || paletteSize > PNG_MAX_PALETTE) {
        error = "palette size out of range";
        return false;
    }
    for (const auto& chunk : extra) {
        // Both tests are needed: the first wants four ASCII letters, the second turns away
        // critical types, so "IDAT" passes one and fails the other.
        if (!valid_chunk_type(chunk.type) || !valid_extra_chunk(chunk)) {
            error = "bad chunk '" + chunk.type + "'";
            return false;
        }
    }

    // Rows with filter type None (indexed screens compress well without
    // one), but a row the same as the one above with Up: all zeros, which
    // the 4:3 copy's tripled rows make of two rows in three.
    auto w = static_cast<size_t>(width);
    std::string raw;
    // One filter byte goes before each row, so the 640x350 screen takes 641 * 350 = 224350 bytes.
    raw.reserve((w + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const char* row = reinterpret_cast<const char*>(pixels) + y * w;
        // The y > 0 test must come before the comparison, since the first row has no row above it
        // to read.
        if (encoding.upForRepeatedRows && y > 0 && std::memcmp(row, row - w, w) == 0) {
            raw.push_back(static_cast<char>(FILTER_UP));
            raw.append(w, '\0');
        } else {
            raw.push_back(static_cast<char>(FILTER_NONE));
            raw.append(row, w);
        }
    }
    // The worst-case size, so incompressible pixels still fit. compress2 takes packedSize as the
    // room available and leaves the length used in it, hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  encoding.level) != Z_OK) {
        error = "compression failed";
        return false;
    }
    packed.resize(packedSize);

    // The caller's string is first touched here, after the last step that can fail, so a refused
    // image leaves it as it was.
    file = png_start_indexed(width, height, palette, paletteSize);
    for (const auto& chunk : extra)
        png_put_chunk(file, chunk.type, chunk.data);
    png_put_chunk(file, "IDAT", packed);
    png_put_chunk(file, "IEND", "");
    return true;
}

bool png_write_indexed(const std::string& path, int width, int height, const uint8_t* pixels,
                       const EgaRgb* palette, int paletteSize, const std::vector<PngChunk>& extra,
                       std::string& error) {
    std::string file;
    // The image is built whole in memory before the path is touched, so one that cannot be encoded
    // leaves an existing file alone.
    if (!png_encode_indexed(width, height, pixels, palette, paletteSize, extra, file, error)) {
        error = "cannot write " + quote_path(path) + ": " + error;
        return false;
    }
    return atomic_file_write(path, file, error);
}

// PNG's Paeth predictor: of left (a), up (b) and upper left (c), the one nearest to a + b - c,
// ties going to a, then b. For a = 10, b = 20, c = 12 the target is 18, the distances are 8, 2 and
// 6, and b is chosen.
static uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = p > a ? p - a : a - p;
    int pb = p > b ? p - b : b - p;
    int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place (one byte per pixel) and copies the
// indexes out; false for an unknown filter type.
static bool unfilter(const std::vector<uint8_t>& raw, size_t width, size_t height,
                     std::vector<uint8_t>& out) {
    out.assign(width * height, 0);
    // The row above the first counts as zeros, so the filters that look up need no special case at
    // the top.
    std::vector<uint8_t> prior(width, 0);
    for (size_t y = 0; y < height; ++y) {
        // The stride is width + 1 for the filter byte; raw must hold height such rows, which
        // inflate_exactly has made certain.
        const uint8_t* src = raw.data() + y * (width + 1);
        uint8_t filter = src[0];
        ++src;
        uint8_t* row = out.data() + y * width;
        for (size_t x = 0; x < width; ++x) {
            // Taken from the row already restored, not from src, so the pixels must be undone from
            // left to right.
            int left = x > 0 ? row[x - 1] : 0;
            int up = prior[x];
            int upLeft = x > 0 ? prior[x - 1] : 0;
            int predicted;
            switch (filter) {
            case FILTER_NONE:
                predicted = 0;
                break;
            case FILTER_SUB:
                predicted = left;
                break;
            case FILTER_UP:
                predicted = up;
                break;
            case FILTER_AVERAGE:
                // The sum is an int and does not wrap at 256: 200 and 101 give 150.
                predicted = (left + up) / 2;
                break;
            case FILTER_PAETH:
                predicted = paeth(left, up, upLeft);
                break;
            default:
                return false;
            }
            // Filters work modulo 256, so the cast wraps on purpose: 250 + 10 becomes 4.
            row[x] = static_cast<uint8_t>(src[x] + predicted);
        }
        std::copy(row, row + width, prior.begin());
    }
    return true;
}

// Inflates exactly `expected` bytes; false when the stream is broken, shorter
// or longer.
static bool inflate_exactly(const std::string& packed, size_t expected, std::vector<uint8_t>& raw) {
    raw.assign(expected, 0);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    // zlib's field is not const here, but inflate only reads its input.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = raw.data();
    zs.avail_out = static_cast<uInt>(expected);
    // Input and room for the output are both complete, so one call must finish. A longer stream
    // fills the room without reaching its end; a shorter one ends with total_out below expected.
    int rc = inflate(&zs, Z_FINISH);
    bool ok = rc == Z_STREAM_END && zs.total_out == expected;
    inflateEnd(&zs);
    return ok;
}

bool png_read_indexed(const std::string& path, IndexedImage& image, std::string& error) {
    // Cleared here as well, because a failed read returns before the decoder's own reset.
    image = IndexedImage{};
    std::string bytes;
    if (!file_read_capped(path, path, PNG_MAX_FILE, bytes, error)) return false;
    return png_decode_indexed(bytes, path, image, error);
}

std::string png_next_chunk(std::string_view bytes, size_t& pos, PngChunkView& chunk) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Twelve bytes is an empty chunk: length, type and CRC, four each. Testing pos first keeps the
    // unsigned subtraction from wrapping, here and in the length check below.
    if (pos > bytes.size() || bytes.size() - pos < 12) return "truncated chunk";
    const uint32_t length = get_u32(data + pos);
    if (length > PNG_MAX_CHUNK || length > bytes.size() - pos - 12) return "truncated chunk";
    const std::string_view type = bytes.substr(pos + 4, 4);
    if (!valid_chunk_type(type)) return "bad chunk type";
    // The CRC covers type and data but not the length field, hence the start at pos + 4 and the
    // four extra bytes.
    const uLong crc = crc32(0, data + pos + 4, length + 4);
    if (get_u32(data + pos + 8 + length) != static_cast<uint32_t>(crc))
        return "bad CRC in chunk '" + std::string(type) + "'";
    // The views point into bytes, which must outlive them. chunk and pos change only on success.
    chunk = PngChunkView{type, bytes.substr(pos + 8, length)};
    pos += 12 + size_t{length};
    return {};
}

bool png_decode_indexed(std::string_view bytes, const std::string& label, IndexedImage& image,
                        std::string& error) {
    image = IndexedImage{};
    // Drops whatever was gathered so far, so a caller never gets a half-read image.
    auto fail = [&](const std::string& why) {
        error = label + ": " + why;
        image = IndexedImage{};
        return false;
    };
    if (bytes.size() < sizeof PNG_SIGNATURE_BYTES ||
        std::memcmp(bytes.data(), PNG_SIGNATURE_BYTES, sizeof PNG_SIGNATURE_BYTES) != 0)
        return fail("not a PNG file");

    size_t pos = sizeof PNG_SIGNATURE_BYTES;
    uint32_t width = 0, height = 0;
    bool haveHeader = false, haveEnd = false;
    std::string packed;
    // Only IEND ends the walk without a failure: a file that stops earlier runs into "truncated
    // chunk". Bytes after IEND are not looked at.
    while (!haveEnd) {
        PngChunkView chunk;
        if (std::string why = png_next_chunk(bytes, pos, chunk); !why.empty()) return fail(why);
        const std::string type(chunk.type);
        const auto* body = reinterpret_cast<const uint8_t*>(chunk.data.data());
        const auto length = static_cast<uint32_t>(chunk.data.size());

        if (!haveHeader && type != "IHDR") return fail("IHDR is not the first chunk");
        if (type == "IHDR") {
            // The length is settled before the fixed offsets up to body[12] are read.
            if (haveHeader || length != 13) return fail("bad IHDR");
            width = get_u32(body);
            height = get_u32(body + 4);
            if (width == 0 || height == 0 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE ||
                size_t{width} * height > PNG_MAX_PIXELS)
                return fail("image size out of range");
            if (body[8] != PNG_DEPTH_8 || body[9] != PNG_COLOUR_INDEXED)
                return fail("not an 8-bit indexed image");
            if (body[10] != 0 || body[11] != 0 || body[12] != 0)
                return fail("unsupported compression, filter or interlace method");
            haveHeader = true;
        } else if (type == "PLTE") {
            // Three bytes a colour, so 48 bytes make 16 entries. A non-empty palette means this is
            // a second PLTE.
            if (!image.palette.empty() || length == 0 || length % 3 != 0 ||
                length / 3 > PNG_MAX_PALETTE || !packed.empty())
                return fail("bad PLTE");
            for (uint32_t i = 0; i < length; i += 3)
                image.palette.push_back(EgaRgb{body[i], body[i + 1], body[i + 2]});
        } else if (type == "IDAT") {
            if (image.palette.empty()) return fail("IDAT before PLTE");
            // One compressed stream may be split over several IDAT chunks at any byte, so the
            // pieces are joined before inflating.
            packed.append(reinterpret_cast<const char*>(body), length);
        } else if (type == "IEND") {
            haveEnd = true;
        } else if (type[0] >= 'a' && type[0] <= 'z') {
            image.chunks.push_back(
                PngChunk{type, std::string(reinterpret_cast<const char*>(body), length)});
        } else {
            return fail("unknown critical chunk '" + type + "'");
        }
    }
    if (packed.empty()) return fail("no image data");

    std::vector<uint8_t> raw;
    if (!inflate_exactly(packed, (size_t{width} + 1) * height, raw))
        return fail("corrupt image data");
    if (!unfilter(raw, width, height, image.pixels)) return fail("unknown row filter");
    // After this each pixel can index the palette directly; with 16 colours, index 16 is refused.
    for (uint8_t index : image.pixels)
        if (index >= image.palette.size()) return fail("pixel index outside the palette");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    return true;
}

bool png_encode_screen(PngScreen shape, const std::vector<PngChunk>& extra, std::string& file,
                       std::string& error, PngEncoding encoding) {
    std::vector<uint8_t> screen(size_t{EGA_WIDTH} * EGA_HEIGHT);
    // The snapshot is taken on each call, and the 4:3 copy is made from it rather than from the
    // screen again.
    ega_snapshot(screen.data());
    if (shape == PngScreen::Exact)
        return png_encode_indexed(EGA_WIDTH, EGA_HEIGHT, screen.data(), ega_default_palette, 16,
                                  extra, file, error, encoding);
    std::vector<uint8_t> copy(size_t{SCREEN_4X3_WIDTH} * SCREEN_4X3_HEIGHT);
    screen_4x3(screen.data(), copy.data());
    return png_encode_indexed(SCREEN_4X3_WIDTH, SCREEN_4X3_HEIGHT, copy.data(), ega_default_palette,
                              16, extra, file, error, encoding);
}

static bool write_screen(const std::string& path, PngScreen shape,
                         const std::vector<PngChunk>& extra, std::string& error) {
    std::string file;
    if (!png_encode_screen(shape, extra, file, error)) {
        error = "cannot write " + quote_path(path) + ": " + error;
        return false;
    }
    return atomic_file_write(path, file, error);
}

bool png_write_screen(const std::string& path, const std::vector<PngChunk>& extra,
                      std::string& error) {
    return write_screen(path, PngScreen::Exact, extra, error);
}

bool png_write_screen_4x3(const std::string& path, const std::vector<PngChunk>& extra,
                          std::string& error) {
    return write_screen(path, PngScreen::Copy4x3, extra, error);
}
