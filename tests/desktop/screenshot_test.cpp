// Ctrl+F5 screenshots: fresh names, the screen's indexes, the pixel shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/desktop/screenshot.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;

class Screenshot : public testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        char pattern[] = "/tmp/egabrot-shot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
    ExplorerState state{{-2.2, 1.2, -1.7, 1.7}, {-1, 1, -1, 1}, {400, 300, 60}, 1e15f, 0, 0, 0};
};

static uint32_t be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
           static_cast<uint8_t>(s[at + 3]);
}

TEST_F(Screenshot, ChunksGiveTheTallPixelShapeAndTheDrawingsParameters) {
    const auto chunks = screenshot_chunks(state);
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_EQ(chunks[0].type, "pHYs");
    ASSERT_EQ(chunks[0].data.size(), 9u);
    const uint32_t perX = be32(chunks[0].data, 0), perY = be32(chunks[0].data, 4);
    // More pixels per unit across than down: each pixel is 480/350 times as tall as wide.
    EXPECT_NEAR(static_cast<double>(perX) / perY, 480.0 / 350.0, 0.001);
    EXPECT_EQ(chunks[0].data[8], 0);
    ASSERT_EQ(chunks[1].type, "tEXt");
    EXPECT_EQ(chunks[1].data, std::string("Comment\0", 8) +
                                  "xMin=-2.2000000000000002 xMax=1.2 yMin=-1.7 yMax=1.7 "
                                  "numX=400 numY=300 iterations=60");
}

TEST_F(Screenshot, TakesTheFirstFreeNameAndNeverOverwrites) {
    {
        std::ofstream(dir + "/egabrot-0001.png") << "keep me";
        std::ofstream(dir + "/egabrot-0003.png") << "keep me too";
    }
    gfx_set_color(12);
    gfx_rectangle(GFX_FILL, 10, 10, 20, 20);
    std::string path, error;
    ASSERT_TRUE(screenshot_save(dir, state, path, error)) << error;
    EXPECT_EQ(path, dir + "/egabrot-0002.png");
    ASSERT_TRUE(screenshot_save(dir, state, path, error)) << error;
    EXPECT_EQ(path, dir + "/egabrot-0004.png");
    std::ifstream kept(dir + "/egabrot-0001.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");

    IndexedImage image;
    ASSERT_TRUE(png_read_indexed(dir + "/egabrot-0002.png", image, error)) << error;
    ASSERT_EQ(image.width, EGA_WIDTH);
    ASSERT_EQ(image.height, EGA_HEIGHT);
    std::vector<uint8_t> screen(EGA_WIDTH * EGA_HEIGHT);
    ega_snapshot(screen.data());
    EXPECT_EQ(image.pixels, screen);
    bool phys = false, text_chunk = false;
    for (const auto& chunk : image.chunks) {
        phys |= chunk.type == "pHYs";
        text_chunk |= chunk.type == "tEXt";
    }
    EXPECT_TRUE(phys);
    EXPECT_TRUE(text_chunk);
}

TEST_F(Screenshot, AFolderThatCannotBeWrittenGivesAReason) {
    std::string path, error;
    EXPECT_FALSE(screenshot_save(dir + "/missing", state, path, error));
    EXPECT_NE(error.find("missing/egabrot-0001.png"), std::string::npos) << error;
}

} // namespace
