// SPDX-License-Identifier: MIT
// End-to-end: a screenshot carries the session that led to it, and
// `--script shot.png` (or a page link) replays that session to the same
// screen and state; a PNG or link that holds none, or a damaged one, is
// refused before anything runs.
#include "tests/e2e/e2e.h"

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
