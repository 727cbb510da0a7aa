// SPDX-License-Identifier: MIT
// A screenshot's pHYs and tEXt, and the 4:3 copy's pixels against the screen.
#include "host/picture/screenshot_chunks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "host/picture/screen_4x3.h"
#include "host/text/number_text.h"
#include "platform/ega_adapter.h"

// Checks the chunks stored with a screenshot, the number formatting and the 4:3 enlargement.
// state_with wraps a window in a full state, screenshot_chunks turns that into a list with pHYs
// first and tEXt second, and be32 reads the big-endian densities back out of the pHYs bytes. The
// Screen4x3 tests pin the column rule first, then hold a whole converted picture to the same rule.
// The tests share no state and can run in any order.
static uint32_t be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
           static_cast<uint8_t>(s[at + 3]);
}

// Only the window varies between tests. The 400, 300 and 60 come out in the tEXt as numX, numY and
// iterations, so changing them here breaks the string expected below.
static ExplorerState state_with(ViewWindow current) {
    return ExplorerState{current, {-1, 1, -1, 1}, {400, 300, 60}, 1e15f, 0, 0, 0};
}

TEST(ScreenshotChunks, PixelShapeOfTheScreenAndOfTheCopy) {
    const ExplorerState state = state_with({-2.2, 1.2, -1.7, 1.7});
    const auto screen = screenshot_chunks(state);
    const auto square = screenshot_chunks(state, ScreenshotPixels::Square);
    ASSERT_EQ(screen.size(), 2u);
    ASSERT_EQ(square.size(), 2u);
    ASSERT_EQ(screen[0].type, "pHYs");
    // Two four-byte densities and one unit byte. The size is asserted first because be32 does not
    // check its bounds.
    ASSERT_EQ(screen[0].data.size(), 9u);
    // More pixels per unit across than down: each pixel is 480/350 times as tall as wide.
    EXPECT_NEAR(double(be32(screen[0].data, 0)) / be32(screen[0].data, 4), 480.0 / 350.0, 0.001);
    // Unit 0 is PNG's "unknown" unit: the two densities then give only a ratio, not a physical
    // size.
    EXPECT_EQ(screen[0].data[8], 0);
    // The explicit length is needed because the literal begins with a NUL. The bytes read as 1 by
    // 1, unit 0: square pixels.
    EXPECT_EQ(square[0].data, std::string("\0\0\0\1\0\0\0\1\0", 9));
    EXPECT_EQ(screen[1].type, "tEXt");
    EXPECT_EQ(screen[1].data, std::string("Comment\0", 8) + "xMin=-2.2 xMax=1.2 yMin=-1.7 yMax=1.7 "
                                                            "numX=400 numY=300 iterations=60");
    EXPECT_EQ(square[1].type, "tEXt");
    EXPECT_EQ(square[1].data, screen[1].data);
}

// Whatever the window, the tEXt's numbers read back to the very doubles.
TEST(ScreenshotChunks, TextReadsBackToTheSameDoubles) {
    const double inf = std::numeric_limits<double>::infinity();
    const ViewWindow windows[] = {
        {-2.2, 1.2, -1.7, 1.7},
        {0.1 + 0.2, 1.0 / 3.0, -0.0, 2.0 / 3.0},
        {-0.7436438870371587, -0.7436438870371586, 0.13182590420531198, 0.131825904205312},
        {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), -1e-300,
         1e300},
        {-inf, inf, 999999986991104.0, std::nextafter(1.0, 2.0)},
    };
    for (const ViewWindow& w : windows) {
        const std::string data = screenshot_chunks(state_with(w))[1].data;
        // rfind from position 0 can match only at the start, so this is a prefix test; substr(8)
        // then skips the keyword and its NUL.
        ASSERT_EQ(data.rfind(std::string("Comment\0", 8), 0), 0u);
        std::istringstream words(data.substr(8));
        std::string word;
        std::vector<double> read;
        // The window's four numbers come first, so reading stops before numX. For "xMin=-2.2" the
        // part after '=' is "-2.2"; strtod also accepts "inf".
        while (words >> word && read.size() < 4)
            read.push_back(std::strtod(word.substr(word.find('=') + 1).c_str(), nullptr));
        ASSERT_EQ(read.size(), 4u) << data;
        const double want[] = {w.xMin, w.xMax, w.yMin, w.yMax};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(read[i], want[i]) << data;
            // -0.0 == 0.0 holds, so the comparison above would miss a lost sign.
            EXPECT_EQ(std::signbit(read[i]), std::signbit(want[i])) << data;
        }
    }
}

TEST(NumberText, ShortestFormAndTheWordsForNonNumbers) {
    EXPECT_EQ(number_text(-2.2), "-2.2");
    EXPECT_EQ(number_text(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(number_text(1.0), "1");
    EXPECT_EQ(number_text(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(number_text(-std::numeric_limits<double>::infinity()), "-inf");
    // The sign of a NaN is dropped, unlike that of an infinity.
    EXPECT_EQ(number_text(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Each column of the copy takes its pixel from floor(c * 640 / 1400); every
// screen column is two or three columns wide, in order, none skipped.
TEST(Screen4x3, ColumnsAreTwoOrThreeWideInOrder) {
    std::vector<int> width(EGA_WIDTH, 0);
    int last = 0;
    for (int c = 0; c < SCREEN_4X3_WIDTH; ++c) {
        const int source = screen_4x3_source_column(c);
        // For example c = 0, 1, 2 give 0 and c = 3, 4 give 1 (3 * 640 / 1400 = 1.37), so the first
        // screen column is three wide and the second two.
        ASSERT_EQ(source, static_cast<int>(std::floor(c * 640.0 / 1400.0))) << c;
        ASSERT_TRUE(source == last || source == last + 1) << c;
        last = source;
        ++width[source];
    }
    EXPECT_EQ(last, EGA_WIDTH - 1);
    for (int x = 0; x < EGA_WIDTH; ++x)
        EXPECT_TRUE(width[x] == 2 || width[x] == 3) << "screen column " << x;
}

// Each screen row becomes exactly three rows of the copy, each the row
// scaled across by the column rule.
TEST(Screen4x3, EachRowBecomesThreeRows) {
    std::vector<uint8_t> screen(size_t{EGA_WIDTH} * EGA_HEIGHT);
    // Modulo 16, neighbours in a row differ by 7 or 8 and neighbours in a column by 3, so a copy
    // shifted by one pixel either way cannot match.
    for (int y = 0; y < EGA_HEIGHT; ++y)
        for (int x = 0; x < EGA_WIDTH; ++x)
            screen[size_t(y) * EGA_WIDTH + x] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
    // 0xFF lies outside the pattern's 0..15, so a pixel left unwritten shows up.
    std::vector<uint8_t> copy(size_t{SCREEN_4X3_WIDTH} * SCREEN_4X3_HEIGHT, 0xFF);
    screen_4x3(screen.data(), copy.data());
    ASSERT_EQ(SCREEN_4X3_HEIGHT, 3 * EGA_HEIGHT);
    for (int r = 0; r < SCREEN_4X3_HEIGHT; ++r)
        for (int c = 0; c < SCREEN_4X3_WIDTH; ++c)
            ASSERT_EQ(copy[size_t(r) * SCREEN_4X3_WIDTH + c],
                      screen[size_t(r / 3) * EGA_WIDTH + c * 640 / 1400])
                << "copy pixel (" << c << ", " << r << ")";
}
