// SPDX-License-Identifier: MIT
// End-to-end: a screenshot carries the session that led to it, and
// `--script shot.png` (or a page link) replays that session to the same
// screen and state; a PNG or link that holds none, or a damaged one, is
// refused before anything runs.
#include "tests/e2e/e2e.h"

#include <zlib.h>

#include "host/session/session_file.h"

namespace fs = std::filesystem;

namespace {

class Reopen : public E2eTest {};

// ITERATION: 100, a mouse zoom, CLR and START, then a grid over the drawing.
const char* SESSION = "key i\n"
                      "type 100\n"
                      "key enter\n"
                      "key z\n"
                      "click 128 97\n"
                      "click 328 247\n"
                      "key c\n"
                      "key s\n"
                      "screenshot drawn.png\n"
                      "key g\n";

// "key i / type 30 / key enter / key s" as the page's Copy link writes it.
const char* PAGE_LINK = "#s=U1ZITU9MKsovUShOLS7OzM-zVihKLchJrLSCS-jqZqQmpuSkFhcr6OoWJxdlFpQouHn6"
                        "uHJlp1YqZHKVVBakKhgbgHmpeSWpRWBWMRcA";

const std::string* chunk_of(const IndexedImage& image, const std::string& type) {
    for (const PngChunk& chunk : image.chunks)
        if (chunk.type == type) return &chunk.data;
    return nullptr;
}

// A page link of this script, as any tool may make one: raw DEFLATE in
// unpadded base64url.
std::string link_of(const std::string& script) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string packed(deflateBound(&zs, static_cast<uLong>(script.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(script.data()));
    zs.avail_in = static_cast<uInt>(script.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string link = "#s=";
    uint32_t bits = 0;
    int held = 0;
    for (unsigned char c : packed) {
        bits = bits << 8 | c;
        for (held += 8; held >= 6;)
            link.push_back(digits[bits >> (held -= 6) & 63]);
    }
    if (held > 0) link.push_back(digits[bits << (6 - held) & 63]);
    return link;
}

} // namespace

TEST_F(Reopen, ScreenshotsReplayToTheirScreenAndState) {
    RunResult r = run_script(SESSION, {"--screenshot", "end.png", "--screenshot-4x3", "end-4x3.png",
                                       "--state", "end.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::rename(path("drawn.png"), path("first-drawn.png"));

    // The end of the run, from its exact shot and from its 4:3 copy, and the
    // script's own shot in the middle of it.
    const struct {
        const char* shot;
        const char* sameAs;
    } cases[] = {
        {"end.png", "end.png"}, {"end-4x3.png", "end.png"}, {"first-drawn.png", "first-drawn.png"}};
    for (const auto& c : cases) {
        r = run({"--script", c.shot, "--screenshot", "again.png", "--state", "again.json"});
        ASSERT_EQ(r.status, 0) << c.shot << ": " << r.err;
        EXPECT_EQ(screen("again.png").pixels, screen(c.sameAs).pixels) << c.shot;
        if (std::string(c.sameAs) == "end.png") {
            EXPECT_EQ(read(path("again.json")), read(path("end.json"))) << c.shot;
        }
        // The record's own screenshot line names a file of the first run: a
        // replay from a file writes nothing there.
        EXPECT_FALSE(fs::exists(path("drawn.png"))) << c.shot;
        // The shot of a replay reopens too.
        r = run({"--script", "again.png", "--screenshot", "third.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(screen("third.png").pixels, screen(c.sameAs).pixels) << c.shot;
    }
    const IndexedImage end = screen("end.png");
    const std::string* record = chunk_of(end, "zTXt");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->substr(0, 16), std::string("egabrot-session\0", 16));
}

// A session made without a mouse reopens without one, whatever the options.
TEST_F(Reopen, SessionWithoutAMouseReplaysWithoutOne) {
    RunResult r = run_script("key z\nrepeat 20 key left\nkey enter\nkey right\nkey enter\n",
                             {"--no-mouse", "--screenshot", "end.png", "--state", "end.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"--script", "end.png", "--screenshot", "again.png", "--state", "again.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(path("again.json")), read(path("end.json")));
    EXPECT_EQ(screen("again.png").pixels, screen("end.png").pixels);
}

TEST_F(Reopen, PageLinksReplayAsTheirScript) {
    RunResult r = run_script("key i\ntype 30\nkey enter\nkey s\n", {"--screenshot", "script.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ofstream(path("link.txt")) << "http://127.0.0.1:8000/" << PAGE_LINK << "\n";
    for (const std::string& given : {std::string(PAGE_LINK), std::string("link.txt")}) {
        r = run({"--script", given, "--screenshot", "link.png"});
        ASSERT_EQ(r.status, 0) << given << ": " << r.err;
        EXPECT_EQ(screen("link.png").pixels, screen("script.png").pixels) << given;
    }
}

// `back` and `forward` in a session opened from a screenshot or a link go
// through the history as in the same text given as a script file, warnings
// and all; the record a replay's screenshot carries is the point's.
TEST_F(Reopen, BackAndForwardDoTheSameFromAScriptALinkAndAScreenshot) {
    const std::string scripts[] = {
        "key s\nkey g\nback\n",
        "key i\ntype 30\nkey enter\nkey s\nkey i\ntype 40\nkey enter\nkey s\nback\nback\n"
        "forward\nkey g\n",
        "key s\nforward\nkey z\nclick 100 100\nclick 300 250\nkey c\nkey s\nback\nkey g\n",
    };
    for (const std::string& script : scripts) {
        RunResult r = run_script(script, {"--screenshot", "file.png", "--state", "file.json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string warnings = r.err;
        std::string error;
        const uint8_t pixels[1] = {0};
        ASSERT_TRUE(png_write_indexed(path("given.png"), 1, 1, pixels, ega_default_palette, 16,
                                      {session_file_chunk(script)}, error))
            << error;
        std::ofstream(path("link.txt")) << "http://127.0.0.1:8000/" << link_of(script) << "\n";
        for (const std::string& given : {link_of(script), std::string("link.txt"),
                                         std::string("given.png"), std::string("file.png")}) {
            r = run({"--script", given, "--screenshot", "again.png", "--state", "again.json"});
            ASSERT_EQ(r.status, 0) << given << ": " << r.err;
            EXPECT_EQ(screen("again.png").pixels, screen("file.png").pixels) << given << script;
            EXPECT_EQ(read(path("again.json")), read(path("file.json"))) << given << script;
            // The same warnings, each naming its line, from the source given;
            // the screenshot of the first run carries the point's record, which
            // holds neither.
            std::string told = warnings;
            const std::string from = given == "file.png" ? std::string()
                                     : given[0] == '#'   ? std::string("the link:")
                                                         : given + ":";
            for (size_t at = 0; (at = told.find("script.txt:", at)) != std::string::npos;)
                told.replace(at, 11, from);
            EXPECT_EQ(r.err, from.empty() ? std::string() : told) << given;
        }
    }
}

TEST_F(Reopen, FilesWithoutASessionAreRefusedBeforeAnythingRuns) {
    RunResult r = run_script("key s\n", {"--screenshot", "good.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string good = read(path("good.png"));
    std::string damaged = good;
    damaged[good.find("zTXt") + 12] ^= 0x20;
    std::string error;
    const uint8_t pixels[1] = {0};
    ASSERT_TRUE(
        png_write_indexed(path("plain.png"), 1, 1, pixels, ega_default_palette, 16, {}, error))
        << error;
    std::ofstream(path("damaged.png"), std::ios::binary) << damaged;
    std::ofstream(path("cut.png"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::ofstream(path("bad-link.txt")) << "#s=AAAA\n";

    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"plain.png",
         "egabrot: plain.png: the PNG holds no session (no zTXt chunk 'egabrot-session')\n"},
        {"damaged.png", "egabrot: damaged.png: damaged PNG: bad CRC in chunk 'zTXt'\n"},
        {"cut.png", "egabrot: cut.png: damaged PNG: truncated chunk\n"},
        {"bad-link.txt", "egabrot: bad-link.txt: the session record is cut short\n"},
        {"#s=@@", "egabrot: the link: the link is damaged (not base64url after #s=)\n"},
    };
    for (const auto& c : cases) {
        r = run({"--script", c.file, "--screenshot", "out.png", "--state", "out.json"});
        EXPECT_EQ(r.status, 2) << c.file;
        EXPECT_EQ(r.err, c.error) << c.file;
        EXPECT_FALSE(fs::exists(path("out.png"))) << c.file;
        EXPECT_FALSE(fs::exists(path("out.json"))) << c.file;
    }
}

// A record of format 1 (no number, made with a mouse and without) replays
// to the screen and state the same input gives now, as a file (taken as it
// is) and as a link (its header says whether there was a mouse); a format
// this program does not know, in a file or a link, is refused in one line
// before anything runs.
TEST_F(Reopen, RecordsOfEachFormatReplayAndUnknownOnesAreRefused) {
    const std::string body = "key i\ntype 40\nkey enter\nkey z\nclick 120 90\nclick 300 250\n"
                             "key c\nkey s\n";
    for (const bool mouse : {true, false}) {
        const std::vector<std::string> options =
            mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"};
        std::vector<std::string> args = {"--screenshot", "now.png", "--state", "now.json"};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = run_script(body, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string old = std::string("# egabrot session; replay: egabrot --headless") +
                                (mouse ? "" : " --no-mouse") + " --script FILE\n" + body;
        std::ofstream(path("old.txt"), std::ios::binary) << old;
        std::vector<std::string> asFile = {"--script", "old.txt"};
        asFile.insert(asFile.end(), options.begin(), options.end());
        for (std::vector<std::string> given :
             {asFile, std::vector<std::string>{"--script", link_of(old)}}) {
            given.insert(given.end(), {"--screenshot", "old.png", "--state", "old.json"});
            r = run(given);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(screen("old.png").pixels, screen("now.png").pixels) << given[1];
            EXPECT_EQ(read(path("old.json")), read(path("now.json"))) << given[1];
        }
    }
    std::ofstream(path("new.txt"), std::ios::binary)
        << "# egabrot session 99; replay: egabrot --headless --script FILE\n" + body;
    const std::string refusal = "the session is of format 99; this program replays formats 1 to 2";
    const struct {
        std::string given, error;
    } cases[] = {
        {"new.txt", "egabrot: new.txt:1: " + refusal + "\n"},
        {link_of("# egabrot session 99\n" + body),
         "egabrot: the link: the session record, line 1: " + refusal + "\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run({"--script", c.given, "--screenshot", "out.png"});
        EXPECT_EQ(r.status, 2) << c.given;
        EXPECT_EQ(r.err, c.error) << c.given;
        EXPECT_FALSE(fs::exists(path("out.png"))) << c.given;
    }
}
