// SPDX-License-Identifier: MIT
// Sessions from files: a screenshot's record chunk written and read back, page
// links and their fragments, scripts; and every damaged or hostile input
// refused with its reason.
#include "host/session/session_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <zlib.h>

#include "host/session/script.h"
#include "tests/support/temp_dir.h"

// A record of format 1 (before sessions had numbers), as the stored links below hold it.
static const std::string RECORD = "# egabrot session; replay: egabrot --headless --script "
                                  "FILE\nkey i\ntype 30\nkey enter\nkey s\n";

// RECORD as links: the page's Copy link (a browser's CompressionStream) and
// the README's one-line maker (Python's zlib) compress it differently.
static const std::string RECORD_PAGE_LINK = "#s=U1ZITU9MKsovUShOLS7OzM-zVihKLchJrLSCS-"
                                            "jqZqQmpuSkFhcr6OoWJxdlFpQouHn6uHJlp1YqZHKVVBakKhgbgHmp"
                                            "eSWpRWBWMRcA";
static const std::string RECORD_LINK = "#s=U1ZITU9MKsovUShOLS7OzM-zVihKLchJrLSCS-"
                                       "jqZqQmpuQApYHM4uSizIISBTdPH1eu7NRKhUyuksqCVAVjAzAvNa8k"
                                       "tQjMKuYCAA";

// In the test program's own folder, so that two builds' tests at once keep apart.
static std::string temp_path(const std::string& name) {
    // The shared prefix keeps these files apart from those of other tests in the folder. The name
    // is taken as it is, even with a line end in it, and callers remove the files they make.
    return (test_temp_dir() / ("session_file_" + name)).string();
}

static std::string read_file(const std::string& path) {
    // Binary mode matters because PNG bytes must not go through line-end translation. A file that
    // cannot be opened gives an empty string, not a failure here.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A 2x1 indexed PNG with these extra chunks, as bytes.
static std::string png_with(const std::vector<PngChunk>& chunks) {
    // Each call writes the same file name and removes it again, so only the returned bytes outlive
    // the call. The writer's result is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    const std::string path = temp_path("made.png");
    const uint8_t pixels[2] = {0, 1};
    const EgaRgb palette[2] = {{0, 0, 0}, {255, 255, 255}};
    std::string error;
    EXPECT_TRUE(png_write_indexed(path, 2, 1, pixels, palette, 2, chunks, error)) << error;
    std::string bytes = read_file(path);
    std::filesystem::remove(path);
    return bytes;
}

// Compresses in one call. The sign of windowBits picks the wrapping: 15 gives a zlib stream with
// header and checksum, as zTXt chunks carry, and -15 gives bare deflate data, as the links carry.
static std::string deflated(const std::string& text, int windowBits, int level = 9) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream and gives the worst-case size, so a single deflate
    // call with Z_FINISH can reach Z_STREAM_END without growing the buffer.
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // The unused tail must go: left in place, its zero bytes would follow the end of the stream,
    // and the decoder refuses bytes there.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Packs bytes into 6-bit digits, high bits first, with no '=' padding. The byte 4Dh (01001101)
// gives 010011 = 19, 'T', then the left-over 01 filled up to 010000 = 16, 'Q', so the result is
// "TQ".
static std::string base64url(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    for (unsigned char c : bytes) {
        // Old bits shifted out at the top were already written as digits. Fewer than 6 are held
        // between bytes, so 32 bits are plenty.
        bits = bits << 8 | c;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out.push_back(digits[bits >> held & 63]);
        }
    }
    // Two or four bits can be left over, and they are moved to the top of a last digit with zeros
    // below. Input whose length is a multiple of three leaves none.
    if (held > 0) out.push_back(digits[bits << (6 - held) & 63]);
    return out;
}

static std::string link_of(const std::string& record) {
    return "#s=" + base64url(deflated(record, -15));
}

// The first zero byte ends the keyword and the second is the compression method, 0 for deflate.
// The stream is not checked, so tests can put damaged data behind a well-formed chunk.
static PngChunk ztxt(const std::string& keyword, const std::string& stream) {
    return PngChunk{"zTXt", keyword + '\0' + '\0' + stream};
}

TEST(SessionFile, ScreenshotChunkReadsBackToTheRecord) {
    // The tEXt chunk comes first, so the decoder must pass over a chunk it does not want. The
    // length 9 is given because the text holds a zero byte, where a plain C string would end.
    const std::string png =
        png_with({PngChunk{"tEXt", std::string("Comment\0x", 9)}, session_file_chunk(RECORD)});
    const SessionFile file = session_file_decode(png);
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.kind, SessionKind::Png);
    EXPECT_EQ(file.record, RECORD);
    EXPECT_TRUE(file.mouse);

    const PngChunk chunk = session_file_chunk(RECORD);
    EXPECT_EQ(chunk.type, "zTXt");
    // 15 bytes of keyword, its ending zero and the method byte make 17.
    EXPECT_EQ(chunk.data.substr(0, 17), std::string("egabrot-session\0\0", 17));
    // Written to a file and read back by path, as a host opens it.
    const std::string path = temp_path("shot.png");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the read below.
    std::ofstream(path, std::ios::binary) << png;
    const SessionFile read = session_file_read(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.record, RECORD);
}

TEST(SessionFile, DamagedOrHostilePngsAreRefused) {
    const std::string good = png_with({session_file_chunk(RECORD)});
    const size_t chunkAt = good.find("zTXt");
    std::string badCrc = good;
    badCrc[chunkAt + 20] ^= 0x01; // inside the compressed record
    std::string badType = good;
    badType[chunkAt + 2] = '\n';
    const std::string huge =
        deflated(std::string(SESSION_FILE_MAX_BYTES + 1, 'x'), 15, Z_BEST_SPEED);
    std::string trailing = deflated(RECORD, 15) + "junk";
    const std::string cut = deflated(RECORD, 15);

    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"no chunk", png_with({PngChunk{"tEXt", std::string("Comment\0x", 9)}}),
         "the PNG holds no session (no zTXt chunk 'egabrot-session')"},
        {"other keyword", png_with({ztxt("Comment", deflated(RECORD, 15))}),
         "the PNG holds no session"},
        {"bad CRC", badCrc, "damaged PNG: bad CRC in chunk 'zTXt'"},
        {"chunk type with a line end", badType, "damaged PNG: bad chunk type"},
        {"file cut in the chunk", good.substr(0, chunkAt + 10), "damaged PNG: truncated chunk"},
        {"no IEND", good.substr(0, good.size() - 12), "damaged PNG: truncated chunk"},
        {"not zlib", png_with({ztxt("egabrot-session", "not a zlib stream")}),
         "the session record is damaged"},
        {"stream cut short", png_with({ztxt("egabrot-session", cut.substr(0, cut.size() / 2))}),
         "the session record is cut short"},
        {"bytes after the stream", png_with({ztxt("egabrot-session", trailing)}),
         "the session record has bytes after its end"},
        {"unknown method",
         png_with(
             {PngChunk{"zTXt", std::string("egabrot-session\0\1", 17) + deflated(RECORD, 15)}}),
         "unknown compression"},
        {"inflates past the cap", png_with({ztxt("egabrot-session", huge)}),
         "the session record is larger than 64 MiB"},
        {"record that does not parse", png_with({session_file_chunk("key s\nfly away\n")}),
         "x.png: the session record, line 2: unknown command 'fly'"},
        {"two records", png_with({session_file_chunk(RECORD), session_file_chunk(RECORD)}),
         "the PNG holds two session records"},
        // A record made whole by its writer: a cut last line is damage.
        {"record cut in its last line", png_with({session_file_chunk("key s\nkey ent")}),
         "x.png: the session record, line 2: "},
    };
    for (const auto& c : cases) {
        const SessionFile file = session_file_decode(c.bytes, "x.png");
        EXPECT_FALSE(file.ok) << c.name;
        EXPECT_TRUE(file.record.empty()) << c.name;
        EXPECT_NE(file.error.find(c.error), std::string::npos) << c.name << ": " << file.error;
        EXPECT_EQ(file.error.find('\n'), std::string::npos) << c.name;
    }
}

TEST(SessionFile, PageLinksAndFragments) {
    const std::string made = link_of(RECORD);
    // Different compressors give different link text for the same record, so the cases compare
    // what is unpacked, never the links themselves.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"the page's fragment", RECORD_PAGE_LINK},
        {"the page's whole address", "http://127.0.0.1:8000/index.html?nomouse" + RECORD_PAGE_LINK},
        {"the README's maker", RECORD_LINK},
        {"a fragment made here", made},
        {"an address in a file, with a line end", "https://example.org/egabrot/" + made + "\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session_file_kind(c.text), SessionKind::Link) << c.name;
        const SessionFile file = session_file_decode(c.text);
        ASSERT_TRUE(file.ok) << c.name << ": " << file.error;
        EXPECT_EQ(file.kind, SessionKind::Link) << c.name;
        EXPECT_EQ(file.record, RECORD) << c.name;
    }
    // Given on the command line as it is, not as a path.
    const SessionFile opened = session_file_open(RECORD_LINK);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.record, RECORD);
}

TEST(SessionFile, DamagedOrHostileLinksAreRefused) {
    const std::string packed = deflated(RECORD, -15);
    const std::string hugeLink =
        "#s=" +
        base64url(deflated(std::string(SESSION_FILE_MAX_BYTES + 1, '\n'), -15, Z_BEST_SPEED));
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"no fragment", "https://example.org/egabrot/", "the link holds no session"},
        {"another fragment", "https://example.org/egabrot/#top", "the link holds no session"},
        {"not base64url", "#s=ab+c", "the link is damaged"},
        {"padding", RECORD_LINK + "==", "the link is damaged"},
        {"impossible length", "#s=abcde", "the link is damaged"},
        {"deflate cut short", "#s=" + base64url(packed.substr(0, packed.size() / 2)),
         "the session record is cut short"},
        {"not deflate", "#s=" + base64url("\xff\xff\xff\xff"), "the session record is damaged"},
        {"inflates past the cap", hugeLink, "larger than 64 MiB"},
        {"record that does not parse", link_of("click 1 1\nkey nonsense\n"),
         "the link: the session record, line 2: "},
        {"record cut in its last line", link_of("key s\nkey ent"),
         "the link: the session record, line 2: "},
    };
    for (const auto& c : cases) {
        const SessionFile file = session_file_decode(c.text, "the link");
        EXPECT_FALSE(file.ok) << c.name;
        EXPECT_NE(file.error.find(c.error), std::string::npos) << c.name << ": " << file.error;
    }
}

TEST(SessionFile, ScriptsAndRecords) {
    const SessionFile plain = session_file_decode("key s\n# a comment\nclick 10 10\n");
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.kind, SessionKind::Script);
    EXPECT_EQ(plain.record, "key s\n# a comment\nclick 10 10\n");
    EXPECT_TRUE(plain.mouse);
    EXPECT_TRUE(plain.warning.empty());

    // Made with --no-mouse: replays the same only without one.
    const SessionFile noMouse = session_file_decode(script_record_header(false) + "key z\n");
    ASSERT_TRUE(noMouse.ok) << noMouse.error;
    EXPECT_FALSE(noMouse.mouse);
    EXPECT_FALSE(session_file_decode(link_of(script_record_header(false))).mouse);
    // A record made before sessions had a format number says so the same way.
    EXPECT_FALSE(session_file_decode(
                     "# egabrot session; replay: egabrot --headless --no-mouse --script FILE\n")
                     .mouse);

    // A record its writer's kill cut short in its last line.
    const SessionFile cut = session_file_decode("key s\nkey ent");
    ASSERT_TRUE(cut.ok) << cut.error;
    EXPECT_EQ(cut.warning.substr(0, 14), "the session:2:");

    const SessionFile bad = session_file_decode("key s\nfly\nkey s\n", "bad.txt");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.substr(0, 10), "bad.txt:2:");

    // Pictures handed over by a file manager are named, not quoted.
    const std::pair<std::string, const char*> pictures[] = {
        {std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), "a JPEG picture"},
        {"GIF89a\x01\0", "a GIF picture"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "a WebP picture"},
    };
    for (const auto& [bytes, kind] : pictures) {
        const SessionFile picture = session_file_decode(bytes, "p");
        EXPECT_FALSE(picture.ok);
        EXPECT_EQ(picture.error,
                  std::string("p: not a session but ") + kind +
                      " (egabrot opens its own screenshots, scripts and page links)");
    }
    // A RIFF header cut before its form type is no picture: read as a script
    // (its one line without a line end, a record cut short).
    for (const std::string& bytes : {std::string("RIFF"), std::string("RIFF\x10\0\0\0", 8),
                                     std::string("RIFF\x10\0\0\0WEB", 11)}) {
        const SessionFile cut = session_file_decode(bytes, "p");
        EXPECT_EQ(cut.error.find("not a session but"), std::string::npos) << cut.error;
    }

    // A file past the cap is refused as it is, whatever it holds.
    const SessionFile large = session_file_decode(std::string(SESSION_FILE_MAX_BYTES + 1, '\n'));
    EXPECT_FALSE(large.ok);
    EXPECT_EQ(large.error, "the session: larger than 64 MiB");

    // A path's control bytes are escaped: the reason stays one line.
    const SessionFile missing = session_file_read(temp_path("no such\nfile"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos) << missing.error;
    EXPECT_NE(missing.error.find("no such\\x0afile"), std::string::npos) << missing.error;
}

TEST(SessionFile, WhatReadsAsALink) {
    // Only the form of the text counts, not whether a session can be unpacked from it. Blanks and
    // line ends around it are ignored, a line end inside rules it out, and a scheme must start
    // with a letter.
    const struct {
        const char* text;
        bool link;
    } cases[] = {
        {"#s=abc", true},
        {"  https://example.org/#s=abc \r\n", true},
        {"file:///home/me/egabrot/index.html#s=abc", true},
        {"http://example.org/", true}, // an address, refused later for want of #s=
        {"#s=abc\nkey s\n", false},    // two lines: a script with a comment
        {"key s", false},
        {"shot.png", false},
        {"://x", false},
        {"1http://x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session_file_is_link(c.text), c.link) << c.text;
}
