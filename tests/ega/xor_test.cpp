// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "ega/xor.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

// A copy of the adapter's register arrays, taken before a drawing call so that the state after it
// can be compared as a whole.
struct Registers {
    uint8_t gc[GC_REGISTERS];
    uint8_t seq[SEQ_REGISTERS];
};

Registers registers() {
    Registers r;
    std::memcpy(r.gc, ega.gc, sizeof r.gc);
    std::memcpy(r.seq, ega.seq, sizeof r.seq);
    return r;
}

// Comparing the arrays byte by byte is exact, as they hold plain bytes with no padding between
// them.
bool same_registers(const Registers& a, const Registers& b) {
    return std::memcmp(a.gc, b.gc, sizeof a.gc) == 0 &&
           std::memcmp(a.seq, b.seq, sizeof a.seq) == 0;
}

class XorTest : public ::testing::Test {
  protected:
    void SetUp() override { test_machine_reset(); }
};

// A row is 80 bytes of 8 pixels with the leftmost pixel in the top bit. x = 639 is 79 * 8 + 7, so
// it is bit 0x01 of byte 349 * 80 + 79 = 27999, and colour 15 sets it in each of the four planes.
TEST_F(XorTest, PixelAtLastScreenPositionFlipsBitZeroOfLastByteInAllPlanes) {
    ega_xor_pixel(639, 349, 15, GC_FUNCTION_XOR);
    const int last = 349 * 80 + 79;
    for (int p = 0; p < EGA_PLANES; ++p) {
        EXPECT_EQ(ega.plane[p][last], 0x01) << "plane " << p;
        for (int i = 0; i < last; ++i)
            ASSERT_EQ(ega.plane[p][i], 0) << "plane " << p << " byte " << i;
    }
}

TEST_F(XorTest, PixelTakesOldXorColourAndLeavesItsByteNeighbours) {
    struct Case {
        uint8_t old, colour, expected;
    };
    // Pixel 203 is 25 * 8 + 3, in the middle of its byte, so a wrong bit mask would change a
    // neighbour on either side.
    for (const Case c : {Case{12, 15, 3}, Case{1, 13, 12}, Case{0, 15, 15}, Case{9, 15, 6}}) {
        // Needed in each round: a pixel call leaves the Map Mask at its colour, so after colour 13
        // plane 1 would still be masked off.
        test_machine_reset();
        fill_pattern();
        // Set before the snapshot, so that the known old colour does not count as a change.
        ega_put_pixel(203, 40, c.old);
        const Screen before = take_screen();
        ega_xor_pixel(203, 40, c.colour, GC_FUNCTION_XOR);
        const Screen after = take_screen();
        EXPECT_EQ(after.at(203, 40), c.expected) << int(c.old) << " ^ " << int(c.colour);
        EXPECT_EQ(changed_pixels(before, after), (PixelSet{{203, 40}}));
    }
}

TEST_F(XorTest, PixelOffScreenTouchesNoRegisterAndNoPixel) {
    fill_pattern();
    const Screen before = take_screen();
    const Registers regs = registers();
    // The write counter catches what the register comparison cannot: a register programmed with
    // the value it already held.
    const uint32_t writes = ega.portWrites;
    // Unchecked, x = 640 would land on byte 80, the start of the next row, and y = 350 on byte
    // 28000, just past the last visible one.
    const Pixel offScreen[] = {{-1, 0},    {640, 0},     {0, -1},     {0, 350},    {-1, 349},
                               {639, 350}, {-32768, 10}, {32767, 10}, {10, 32767}, {10, -32768}};
    for (const auto& [x, y] : offScreen)
        ega_xor_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), 15, GC_FUNCTION_XOR);
    EXPECT_EQ(ega.portWrites, writes);
    EXPECT_TRUE(same_registers(registers(), regs));
    EXPECT_TRUE(changed_pixels(before, take_screen()).empty());
}

TEST_F(XorTest, PixelLeavesFunctionReplaceBitMaskFullAndMapMaskAtColour) {
    const Registers library = registers();
    ega_xor_pixel(5, 5, 13, GC_FUNCTION_XOR);
    EXPECT_EQ(ega.gc[GC_DATA_ROTATE], GC_FUNCTION_REPLACE);
    EXPECT_EQ(ega.gc[GC_BIT_MASK], 0xFF);
    // 13 is binary 1101, so plane 1 stays disabled until something programs the Map Mask again.
    EXPECT_EQ(ega.seq[SEQ_MAP_MASK], 13);

    // With colour 15, as every caller passes, the library's state is back whole.
    ega_xor_pixel(5, 5, 15, GC_FUNCTION_XOR);
    EXPECT_TRUE(same_registers(registers(), library));
}

// The frame's effect in colour terms, case by case: every pixel addressed an
// odd number of times takes old ^ colour, every other keeps its colour.
struct FrameCase {
    const char* name;
    // The corners may come in either order; a reversed pair makes the edges running in that
    // direction empty instead of being swapped.
    int16_t x1, y1, x2, y2;
    // Worked out by hand for each case, as a check on odd_outline as well as on the drawing.
    size_t changed;
};

class FrameShapes : public ::testing::TestWithParam<FrameCase> {
  protected:
    void SetUp() override { test_machine_reset(); }
};

TEST_P(FrameShapes, ChangesTheOddPixelsOnceAndASecondCallRestores) {
    const FrameCase c = GetParam();
    fill_pattern();
    const Screen before = take_screen();
    ega_xor_frame(c.x1, c.y1, c.x2, c.y2, 12, GC_FUNCTION_XOR);
    const Screen drawn = take_screen();
    const PixelSet changed = changed_pixels(before, drawn);
    EXPECT_EQ(changed.size(), c.changed);
    // The count alone would accept the right number of pixels in the wrong places, so the set is
    // compared too.
    EXPECT_EQ(changed, odd_outline(c.x1, c.y1, c.x2, c.y2));
    for (const auto& [x, y] : changed)
        ASSERT_EQ(drawn.at(x, y), before.at(x, y) ^ 12) << x << "," << y;

    ega_xor_frame(c.x1, c.y1, c.x2, c.y2, 12, GC_FUNCTION_XOR);
    EXPECT_TRUE(changed_pixels(before, take_screen()).empty());
}

// Counts follow from two rows x1..x2 and two columns y1..y2, each pixel flipping once per edge
// that holds it. In OneColumn both columns coincide and cancel, but each end also belongs to a
// one-pixel row, three hits in all, so 2 pixels change. In OnePoint four hits cancel.
// ColumnsReversed has empty rows and two columns of 31 pixels, none of them crossed by a row.
INSTANTIATE_TEST_SUITE_P(
    Corners, FrameShapes,
    ::testing::Values(
        // Ordered corners: the boundary but its four corners, 2*99 + 2*29 pixels.
        FrameCase{"Ordered", 100, 50, 200, 80, 256},
        FrameCase{"NarrowSameByteAndNext", 5, 50, 12, 80, 2 * 6 + 2 * 29},
        FrameCase{"WideOneWholeByte", 5, 50, 16, 80, 2 * 10 + 2 * 29},
        FrameCase{"InsideOneByte", 2, 10, 5, 20, 2 * 2 + 2 * 9},
        FrameCase{"ByteBoundaries", 8, 10, 23, 20, 2 * 14 + 2 * 9},
        FrameCase{"WholeScreen", 0, 0, 639, 349, 2 * 638 + 2 * 348},
        FrameCase{"OneColumn", 100, 50, 100, 80, 2}, FrameCase{"OneRow", 100, 50, 200, 50, 2},
        FrameCase{"OnePoint", 100, 50, 100, 50, 0},
        FrameCase{"ColumnsReversed", 200, 50, 100, 80, 2 * 31},
        FrameCase{"ColumnsReversedOneRow", 200, 50, 100, 50, 2},
        FrameCase{"RowsReversed", 100, 80, 200, 50, 2 * 101},
        FrameCase{"RowsReversedOneColumn", 100, 80, 100, 50, 2},
        FrameCase{"BothReversed", 200, 80, 100, 50, 0},
        FrameCase{"AdjacentColumns", 7, 10, 8, 20, 2 * 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XorTest, FrameCornersKeepTheirColour) {
    fill_pattern();
    const Screen before = take_screen();
    ega_xor_frame(100, 50, 200, 80, 15, GC_FUNCTION_XOR);
    const Screen after = take_screen();
    // Each corner belongs to one row and one column, so it is XORed twice and comes back; the
    // pixel next to it along either edge is hit once.
    for (const auto& [x, y] : {Pixel{100, 50}, Pixel{200, 50}, Pixel{100, 80}, Pixel{200, 80}})
        EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
    EXPECT_EQ(after.at(101, 50), before.at(101, 50) ^ 15);
    EXPECT_EQ(after.at(100, 51), before.at(100, 51) ^ 15);
}

TEST_F(XorTest, FrameLeavesTheLibraryRegisterStateWhole) {
    const Registers library = registers();
    // Colour 13 rather than 15, because a Map Mask left at the colour would show here; unlike the
    // pixel call, the frame has to put back 0x0F.
    ega_xor_frame(100, 50, 200, 80, 13, GC_FUNCTION_XOR);
    EXPECT_EQ(ega.gc[GC_SET_RESET], 0);
    EXPECT_EQ(ega.gc[GC_ENABLE_SET_RESET], 0);
    EXPECT_EQ(ega.gc[GC_DATA_ROTATE], GC_FUNCTION_REPLACE);
    EXPECT_EQ(ega.gc[GC_BIT_MASK], 0xFF);
    EXPECT_EQ(ega.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_TRUE(same_registers(registers(), library));
}

// Programs the frame's colour once, one Bit Mask per edge, and masks only the
// end bytes of the rows pixel by pixel: each register write is an index and a
// data byte.
TEST_F(XorTest, FrameProgramsOnlyTheRegistersItNeeds) {
    struct Case {
        int16_t x1, y1, x2, y2;
        uint32_t registerWrites;
    };
    // Setup 3 and restore 4, edges 2, then the rows: wide (100..200) is one
    // full mask, 4 left end pixels and 2 masks for the right end pixel;
    // narrow (5..12) is one mask per pixel.
    for (const Case c : {Case{100, 50, 200, 80, 7 + 2 + 1 + 4 + 2}, Case{5, 50, 12, 80, 7 + 2 + 8},
                         Case{5, 50, 16, 80, 7 + 2 + 1 + 3 + 2}}) {
        // The counter only adds up, so each case is measured as a difference.
        const uint32_t before = ega.portWrites;
        ega_xor_frame(c.x1, c.y1, c.x2, c.y2, 15, GC_FUNCTION_XOR);
        EXPECT_EQ(ega.portWrites - before, 2 * c.registerWrites) << c.x1 << ".." << c.x2;
    }
}

TEST_F(XorTest, LibraryDrawsInItsColoursAfterTheOverlays) {
    ega_xor_pixel(300, 100, 15, GC_FUNCTION_XOR);
    ega_xor_frame(100, 50, 200, 80, 12, GC_FUNCTION_XOR);

    gfx_set_color(9);
    // The fill covers the whole frame, so an overlay pixel showing through, or a plane or bit
    // still masked off, would give a colour other than 9.
    gfx_rectangle(GFX_FILL, 90, 40, 210, 110);
    for (int y = 40; y <= 110; ++y)
        for (int x = 90; x <= 210; ++x)
            ASSERT_EQ(ega_pixel(x, y), 9) << x << "," << y;

    // A plain write through the registers, as the library's state programs it:
    // replace, all planes, all bits.
    const uint32_t offset = 200 * 80 + 10;
    // Offset 200 * 80 + 10 holds pixels 80 to 87 of row 200, below the fill. The read loads the
    // latches, which a write mixes in wherever the function or the Bit Mask asks for them.
    vram_read(offset);
    vram_write(offset, 0xFF);
    for (int x = 80; x < 88; ++x)
        EXPECT_EQ(ega_pixel(x, 200), 15) << x;
}

// Carries no pixel count, unlike FrameCase: the expected set comes from odd_outline alone.
struct OffScreenCase {
    const char* name;
    int16_t x1, y1, x2, y2;
};

class FrameOffScreen : public ::testing::TestWithParam<OffScreenCase> {
  protected:
    void SetUp() override { test_machine_reset(); }
};

// Corners off the screen are clipped: what lies on the screen changes as the
// whole outline would change it, and nothing else is written.
TEST_P(FrameOffScreen, ChangesOnlyTheOutlinesOnScreenPartAndRestores) {
    const OffScreenCase c = GetParam();
    fill_pattern();
    const Screen before = take_screen();
    // Taken after the pattern is drawn, so the comparison covers the frame call alone, even where
    // no part of the outline is visible.
    const Registers library = registers();
    ega_xor_frame(c.x1, c.y1, c.x2, c.y2, 15, GC_FUNCTION_XOR);
    EXPECT_EQ(changed_pixels(before, take_screen()), odd_outline(c.x1, c.y1, c.x2, c.y2));
    EXPECT_TRUE(same_registers(registers(), library));
    ega_xor_frame(c.x1, c.y1, c.x2, c.y2, 15, GC_FUNCTION_XOR);
    EXPECT_TRUE(changed_pixels(before, take_screen()).empty());
}

// Only LeftOff, RightOff, TopOff and BottomOff leave pixels to change. LeftOff keeps x 0 to 99 of
// both rows and 29 pixels of the right column, 229 in all, its two visible corners cancelling. In
// the other cases each edge is off the screen or empty, so the picture must not change at all;
// Extremes does this with the full 16-bit range, where a width of 65535 no longer fits the
// coordinate type.
INSTANTIATE_TEST_SUITE_P(Clipping, FrameOffScreen,
                         ::testing::Values(OffScreenCase{"AroundTheScreen", -10, -10, 700, 400},
                                           OffScreenCase{"LeftOff", -5, 50, 100, 80},
                                           OffScreenCase{"RightOff", 600, 50, 700, 80},
                                           OffScreenCase{"TopOff", 100, -20, 200, 80},
                                           OffScreenCase{"BottomOff", 100, 50, 200, 400},
                                           OffScreenCase{"JustPastTheEdges", -1, -1, 640, 350},
                                           OffScreenCase{"AllLeftAndAbove", -100, -100, -50, -50},
                                           OffScreenCase{"AllRightAndBelow", 700, 400, 800, 500},
                                           OffScreenCase{"ReversedAcrossTheScreen", 700, 10, -20,
                                                         30},
                                           OffScreenCase{"Extremes", -32768, -32768, 32767, 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
