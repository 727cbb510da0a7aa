// SPDX-License-Identifier: MIT
#include "host/picture/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <zlib.h>

#include "platform/ega_adapter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace fs = std::filesystem;

// Writes palette PNG files to a temporary directory and reads them back, checking what survives,
// what is refused and what is left on disk. Good files come from the writer itself; damaged ones
// are made by changing or cutting the bytes of a good file, which mostly trips the signature,
// length, CRC or chunk order checks. To get past the CRC check, chunk(), ihdr() and deflated()
// build files piece by piece with right checksums around wrong contents. Both sorts go through
// write_bytes() to png_read_indexed(), which must return false with a reason.
static std::string temp_path(const std::string& name) {
    return (test_temp_dir() / ("egabrot_png_" + name)).string();
}

// Binary mode keeps line-end bytes as they are, and the stream buffer iterators do not skip white
// space as >> would. A file that cannot be opened gives an empty string.
static std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// is complete when a reader opens it. An existing file is replaced, which lets the loops below
// reuse one path.
static void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A small image with every index of a 16-colour palette, odd sizes so that
// row arithmetic shows.
struct SmallImage {
    static constexpr int width = 13, height = 7;
    uint8_t pixels[width * height];
    SmallImage() {
        // 7 and 16 share no factor, so any 16 pixels in a row hold each index once: 0, 7, 14, 5
        // and so on. The second row starts at i = 13 with 91 % 16 = 11, not 0, so a row read from
        // the wrong offset does not match.
        for (int i = 0; i < width * height; ++i)
            pixels[i] = static_cast<uint8_t>((i * 7) % 16);
    }
};

TEST(Png, RoundTripKeepsPixelsPaletteAndExtraChunks) {
    SmallImage img;
    std::string path = temp_path("round.png");
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 8 for "Software", 1 for the zero, 7 for "egabrot", 16 in all.
    std::vector<PngChunk> extra = {{"tEXt", std::string("Software\0egabrot", 16)},
                                   {"pHYs", std::string(9, '\1')}};
    std::string error;
    ASSERT_TRUE(png_write_indexed(path, img.width, img.height, img.pixels, ega_default_palette, 16,
                                  extra, error))
        << error;
    IndexedImage back;
    ASSERT_TRUE(png_read_indexed(path, back, error)) << error;
    EXPECT_EQ(back.width, img.width);
    EXPECT_EQ(back.height, img.height);
    EXPECT_EQ(back.pixels, std::vector<uint8_t>(img.pixels, img.pixels + sizeof img.pixels));
    ASSERT_EQ(back.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(back.palette[i].r, ega_default_palette[i].r);
        EXPECT_EQ(back.palette[i].g, ega_default_palette[i].g);
        EXPECT_EQ(back.palette[i].b, ega_default_palette[i].b);
    }
    // Just the two extra chunks come back in the list; the IHDR, PLTE, IDAT and IEND that make up
    // the image itself are not in it.
    ASSERT_EQ(back.chunks.size(), 2u);
    EXPECT_EQ(back.chunks[0].type, "tEXt");
    EXPECT_EQ(back.chunks[0].data, extra[0].data);
    EXPECT_EQ(back.chunks[1].type, "pHYs");

    // The extra chunks sit between PLTE and IDAT, as written.
    std::string bytes = read_bytes(path);
    // The type names are looked for in the raw bytes, since the list read back says nothing of
    // where the chunks stood among the others.
    auto plte = bytes.find("PLTE"), text = bytes.find("tEXt"), idat = bytes.find("IDAT");
    EXPECT_LT(plte, text);
    EXPECT_LT(text, idat);
}

TEST(Png, ScreenIsFullSizeWithColourNumbersAsIndexes) {
    test_machine_reset();
    // The two opposite corners pin the size and the row length, and the third point lies inside.
    // Pixel (x, y) must come back at y * 640 + x, so (639, 349) is the last of the 224000.
    ega_put_pixel(0, 0, 15);
    ega_put_pixel(639, 349, 9);
    ega_put_pixel(320, 175, 4);
    std::string path = temp_path("screen.png"), error;
    ASSERT_TRUE(png_write_screen(path, {}, error)) << error;
    IndexedImage back;
    ASSERT_TRUE(png_read_indexed(path, back, error)) << error;
    ASSERT_EQ(back.width, 640);
    ASSERT_EQ(back.height, 350);
    EXPECT_EQ(back.pixels[0], 15);
    EXPECT_EQ(back.pixels[349 * 640 + 639], 9);
    EXPECT_EQ(back.pixels[175 * 640 + 320], 4);
    EXPECT_EQ(back.palette.size(), 16u);
}

TEST(Png, FailedWriteLeavesNoFileBehind) {
    SmallImage img;
    fs::path dir = temp_path("dir");
    // What an earlier run left here would spoil the count of entries at the end.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    // A directory stands where the file should go: the rename fails.
    fs::create_directories(dir / "taken.png");
    EXPECT_FALSE(png_write_indexed((dir / "taken.png").string(), img.width, img.height, img.pixels,
                                   ega_default_palette, 16, {}, error));
    EXPECT_NE(error.find("taken.png"), std::string::npos);
    // Here the parent directory does not exist, so no file can be made at all.
    EXPECT_FALSE(png_write_indexed((dir / "missing" / "x.png").string(), img.width, img.height,
                                   img.pixels, ega_default_palette, 16, {}, error));
    // An extra chunk may not be one the writer makes itself: a second IDAT would mix foreign bytes
    // into the image data.
    EXPECT_FALSE(png_write_indexed((dir / "bad.png").string(), img.width, img.height, img.pixels,
                                   ega_default_palette, 16, {{"IDAT", "x"}}, error));
    int entries = 0;
    // Counting whatever is in the directory also finds a half-written file under a temporary name,
    // which a look for the final names would miss.
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1); // only the directory that was in the way
}

// Every way a file can be damaged is refused with a reason, never a crash.
TEST(Png, ReadRejectsMalformedFiles) {
    SmallImage img;
    std::string good = temp_path("good.png"), error;
    ASSERT_TRUE(png_write_indexed(good, img.width, img.height, img.pixels, ega_default_palette, 16,
                                  {}, error));
    const std::string bytes = read_bytes(good);
    // A chunk is 12 bytes around its data: length, type and CRC, 4 each. After the 8-byte
    // signature IHDR takes 12 + 13 = 25, so PLTE starts at 33; with 16 colours of 3 bytes it takes
    // 60, so IDAT starts at 93. The check below stops the test if the writer's layout differs, as
    // the cases would then damage the wrong bytes.
    const size_t ihdr = 8, plte = ihdr + 25, idat = plte + 12 + 48;
    ASSERT_EQ(bytes.substr(idat + 4, 4), "IDAT");

    // Works on a copy, so each case has one changed byte and the good file stays whole for the
    // next.
    auto with = [&](size_t at, char value) {
        std::string b = bytes;
        b[at] = value;
        return b;
    };
    // A chunk's data starts 8 bytes after the chunk, so ihdr + 8 is the top byte of the width and
    // idat + 10 the third byte of the compressed data. The XOR makes sure that byte really
    // changes. The last 12 bytes are the empty IEND. A first length byte of 0x7F claims some 2
    // billion bytes, and 0x70 in IDAT's second byte over 7 million, both far past the end of the
    // file.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"signature", with(1, 'Q')},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"no IEND", bytes.substr(0, bytes.size() - 12)},
        {"IHDR CRC", with(ihdr + 8, 1)},
        {"IDAT data", with(idat + 10, static_cast<char>(bytes[idat + 10] ^ 0x55))},
        {"huge length", with(ihdr, static_cast<char>(0x7F))},
        {"length past end", with(idat + 1, static_cast<char>(0x70))},
        {"PLTE first", bytes.substr(0, 8) + bytes.substr(plte)},
        {"no PLTE", bytes.substr(0, plte) + bytes.substr(idat)},
        {"just the signature", bytes.substr(0, 8)},
    };
    for (const auto& [name, data] : cases) {
        std::string path = temp_path("bad.png");
        write_bytes(path, data);
        // A new image for each case, so that pixels found after a refusal can only have come from
        // that read.
        IndexedImage back;
        EXPECT_FALSE(png_read_indexed(path, back, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(back.pixels.empty()) << name;
    }
    IndexedImage back;
    EXPECT_FALSE(png_read_indexed(temp_path("does-not-exist.png"), back, error));
}

// One chunk with its CRC right, so the reader's later checks are reached.
static std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    // The length counts the data alone, without the type or the CRC.
    png_put_u32(out, static_cast<uint32_t>(data.size()));
    // The CRC runs over type and data together but not the length, so the two are joined before it
    // is taken.
    std::string body = type + data;
    out += body;
    png_put_u32(out, static_cast<uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}

// The defaults, depth 8 and colour type 3, describe one palette index per byte without
// interlacing; a case changes just the field it is about. The two fixed zeros are the compression
// and filter methods, and the data comes to 13 bytes.
static std::string ihdr(uint32_t width, uint32_t height, char depth = 8, char colour = 3,
                        char interlace = 0) {
    std::string d;
    png_put_u32(d, width);
    png_put_u32(d, height);
    d += depth;
    d += colour;
    d += '\0';
    d += '\0';
    d += interlace;
    return chunk("IHDR", d);
}

static std::string deflated(const std::string& raw) {
    // compressBound gives the most the result can take. compress then sets size to what it used,
    // and the string is cut to that, or trailing zeros would end up in the chunk.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    out.resize(size);
    return out;
}

// Files whose every CRC is right but whose contents are unusable.
TEST(Png, ReadRejectsWellFormedButUnusableImages) {
    const std::string sig("\x89PNG\r\n\x1a\n", 8);
    const std::string plte = chunk("PLTE", std::string(48, '\0'));
    const std::string iend = chunk("IEND", "");
    // A 2x2 image: each row a filter byte and two indexes.
    const std::string rows = std::string("\0\1\2\0\3\4", 6);
    // A right 2x2 image unpacks to 2 * (1 + 2) = 6 bytes; the short and long cases give 4 and 12.
    // "forged size" claims 10 billion pixels over those same 6 bytes. Filter types run from 0 to
    // 4, so 9 is none of them. A 6-byte palette has two colours, while the rows use indexes up to
    // 4. "ABCD" starts with a capital, which in PNG marks a chunk a reader may not skip.
    const std::pair<const char*, std::string> cases[] = {
        {"zero width", sig + ihdr(0, 2) + plte + chunk("IDAT", deflated(rows)) + iend},
        {"forged size", sig + ihdr(100000, 100000) + plte + chunk("IDAT", deflated(rows)) + iend},
        {"depth 4", sig + ihdr(2, 2, 4) + plte + chunk("IDAT", deflated(rows)) + iend},
        {"truecolour", sig + ihdr(2, 2, 8, 2) + plte + chunk("IDAT", deflated(rows)) + iend},
        {"interlaced", sig + ihdr(2, 2, 8, 3, 1) + plte + chunk("IDAT", deflated(rows)) + iend},
        {"not deflate", sig + ihdr(2, 2) + plte + chunk("IDAT", "garbage!") + iend},
        {"short data", sig + ihdr(2, 2) + plte + chunk("IDAT", deflated(rows.substr(0, 4))) + iend},
        {"long data", sig + ihdr(2, 2) + plte + chunk("IDAT", deflated(rows + rows)) + iend},
        {"filter 9", sig + ihdr(2, 2) + plte +
                         chunk("IDAT", deflated(std::string("\x09\1\2\0\3\4", 6))) + iend},
        {"index past palette", sig + ihdr(2, 2) + chunk("PLTE", std::string(6, '\0')) +
                                   chunk("IDAT", deflated(rows)) + iend},
        {"palette of 0",
         sig + ihdr(2, 2) + chunk("PLTE", "") + chunk("IDAT", deflated(rows)) + iend},
        {"unknown critical",
         sig + ihdr(2, 2) + plte + chunk("ABCD", "x") + chunk("IDAT", deflated(rows)) + iend},
        {"no IDAT", sig + ihdr(2, 2) + plte + iend},
        {"two IHDR", sig + ihdr(2, 2) + ihdr(2, 2) + plte + chunk("IDAT", deflated(rows)) + iend},
    };
    std::string error;
    for (const auto& [name, data] : cases) {
        std::string path = temp_path("unusable.png");
        write_bytes(path, data);
        IndexedImage back;
        EXPECT_FALSE(png_read_indexed(path, back, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }

    // The same pieces put together rightly do read, with the Sub filter undone.
    write_bytes(temp_path("usable.png"),
                sig + ihdr(2, 2) + plte + chunk("IDAT", deflated(std::string("\1\1\1\0\3\4", 6))) +
                    iend);
    IndexedImage back;
    ASSERT_TRUE(png_read_indexed(temp_path("usable.png"), back, error)) << error;
    // The first row has filter 1 (Sub), where each byte is added to the one on its left: 1, 1
    // becomes 1, 1 + 1 = 2. The second row has filter 0 and stays 3, 4.
    EXPECT_EQ(back.pixels, (std::vector<uint8_t>{1, 2, 3, 4}));

    // The writer refuses unusable input as well: first a width of 0, then a palette without
    // colours, which would leave the indexes nothing to point at.
    uint8_t pixels[4] = {0, 1, 2, 3};
    EXPECT_FALSE(
        png_write_indexed(temp_path("w.png"), 0, 2, pixels, ega_default_palette, 16, {}, error));
    EXPECT_FALSE(
        png_write_indexed(temp_path("w.png"), 2, 2, pixels, ega_default_palette, 0, {}, error));
}
