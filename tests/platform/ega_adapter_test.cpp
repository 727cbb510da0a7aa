// SPDX-License-Identifier: MIT
// The adapter model: write mode 0 through the latches, reads, ports, bounds.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ega_adapter.h"
#include "tests/support/test_host.h"

namespace {

// Drives the adapter model through its ports, display memory and pixel calls, then checks plane
// bytes, latches, registers and the generation count. All of these live in the one global ega, so
// each test resets the machine before it sets anything up. Memory writes depend on order: a
// vram_read loads the latches, the port helpers set the registers, and only then does vram_write
// combine its byte with both. Tests also store into ega.plane directly, which sets up or inspects
// bytes without going through latches or masks.
constexpr uint32_t OFFSET = 1234;

// The index port chooses the register that the data port then writes, so the order matters. Each
// call adds two to ega.portWrites.
void gc_write(uint8_t index, uint8_t value) {
    port_out(EGA_GC_INDEX, index);
    port_out(EGA_GC_DATA, value);
}

void map_mask(uint8_t value) {
    port_out(EGA_SEQ_INDEX, SEQ_MAP_MASK);
    port_out(EGA_SEQ_DATA, value);
}

// One row of the write table; the rows are brace-initialised by position, so a field moved here
// must move in every row too.
struct WriteCase {
    const char* name;
    // In setReset, enableSetReset and mapMask, bit p stands for plane p: setReset 0x05 with all
    // planes enabled fills planes 0 and 2 with 0xFF and the others with 0x00.
    uint8_t setReset, enableSetReset, dataRotate, bitMask, mapMask;
    uint8_t value;
    uint8_t after[EGA_PLANES];
};

// Every case starts from these plane bytes at OFFSET, loaded into the latches.
constexpr uint8_t BEFORE[EGA_PLANES] = {0x0F, 0xF0, 0xAA, 0x55};

// The data byte is rotated right, combined with the latch, then masked. For "rotate 7 then or",
// 0x81 becomes 0x03, and 0x03 | 0xF0 gives 0xF3 in plane 1. For "xor under bit mask", plane 0 has
// 0x0F ^ 0xFF = 0xF0; mask 0x81 takes 0x80 from that and 0x0E from the latch, giving 0x8E.
const WriteCase WRITE_CASES[] = {
    {"replace", 0, 0, GC_FUNCTION_REPLACE, 0xFF, 0x0F, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
    {"and", 0, 0, GC_FUNCTION_AND, 0xFF, 0x0F, 0x3C, {0x0C, 0x30, 0x28, 0x14}},
    {"or", 0, 0, GC_FUNCTION_OR, 0xFF, 0x0F, 0x3C, {0x3F, 0xFC, 0xBE, 0x7D}},
    {"xor", 0, 0, GC_FUNCTION_XOR, 0xFF, 0x0F, 0x3C, {0x33, 0xCC, 0x96, 0x69}},
    {"bit mask keeps latch", 0, 0, GC_FUNCTION_REPLACE, 0xF0, 0x0F, 0x00, {0x0F, 0x00, 0x0A, 0x05}},
    {"xor under bit mask", 0, 0, GC_FUNCTION_XOR, 0x81, 0x0F, 0xFF, {0x8E, 0x71, 0x2B, 0xD4}},
    {"map mask skips planes",
     0,
     0,
     GC_FUNCTION_REPLACE,
     0xFF,
     0x05,
     0xFF,
     {0xFF, 0xF0, 0xFF, 0x55}},
    {"map mask zero", 0, 0, GC_FUNCTION_REPLACE, 0xFF, 0x00, 0xFF, {0x0F, 0xF0, 0xAA, 0x55}},
    {"set reset all planes",
     0x05,
     0x0F,
     GC_FUNCTION_REPLACE,
     0xFF,
     0x0F,
     0x00,
     {0xFF, 0x00, 0xFF, 0x00}},
    {"set reset some planes",
     0x0F,
     0x03,
     GC_FUNCTION_REPLACE,
     0xFF,
     0x0F,
     0x00,
     {0xFF, 0xFF, 0x00, 0x00}},
    {"set reset xor one pixel",
     0x0C,
     0x0F,
     GC_FUNCTION_XOR,
     0x80,
     0x0F,
     0x00,
     {0x0F, 0xF0, 0x2A, 0xD5}},
    {"rotate 3", 0, 0, GC_FUNCTION_REPLACE | 3, 0xFF, 0x0F, 0x01, {0x20, 0x20, 0x20, 0x20}},
    {"rotate 7 then or", 0, 0, GC_FUNCTION_OR | 7, 0xFF, 0x0F, 0x81, {0x0F, 0xF3, 0xAB, 0x57}},
    {"set reset not rotated",
     0x0F,
     0x0F,
     GC_FUNCTION_REPLACE | 1,
     0xFF,
     0x0F,
     0x00,
     {0xFF, 0xFF, 0xFF, 0xFF}},
};

class WriteMode0 : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteMode0, CombinesDataLatchesAndMasks) {
    test_machine_reset();
    const WriteCase& c = GetParam();
    for (int p = 0; p < EGA_PLANES; ++p)
        ega.plane[p][OFFSET] = BEFORE[p];
    // The returned byte is not needed; the read is there to load BEFORE into the latches, which
    // the stores into the planes leave alone.
    vram_read(OFFSET);
    gc_write(GC_SET_RESET, c.setReset);
    gc_write(GC_ENABLE_SET_RESET, c.enableSetReset);
    gc_write(GC_DATA_ROTATE, c.dataRotate);
    gc_write(GC_BIT_MASK, c.bitMask);
    map_mask(c.mapMask);
    vram_write(OFFSET, c.value);
    for (int p = 0; p < EGA_PLANES; ++p)
        EXPECT_EQ(ega.plane[p][OFFSET], c.after[p]) << "plane " << p;
    // The reset left this byte 0, so any other value means that the write spilled past its offset.
    EXPECT_EQ(ega.plane[0][OFFSET + 1], 0) << "neighbour byte written";
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so two case names may not differ in punctuation or spaces alone.
INSTANTIATE_TEST_SUITE_P(Cases, WriteMode0, testing::ValuesIn(WRITE_CASES),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(EgaAdapter, BitMaskTakesLatchesOfTheLastReadNotTheTargetByte) {
    test_machine_reset();
    for (int p = 0; p < EGA_PLANES; ++p) {
        ega.plane[p][100] = 0xFF; // read here
        ega.plane[p][200] = 0x00; // write there
    }
    vram_read(100);
    // The high four bits now come from the latches (0xF0 of 0xFF) and the low four from the
    // written 0x00, hence 0xF0. Taking the target's own byte instead would give 0x00.
    gc_write(GC_BIT_MASK, 0x0F);
    vram_write(200, 0x00);
    for (int p = 0; p < EGA_PLANES; ++p)
        EXPECT_EQ(ega.plane[p][200], 0xF0);
}

TEST(EgaAdapter, ReadLoadsAllLatchesAndReturnsTheSelectedPlane) {
    test_machine_reset();
    const uint8_t bytes[EGA_PLANES] = {0x11, 0x22, 0x44, 0x88};
    for (int p = 0; p < EGA_PLANES; ++p)
        ega.plane[p][OFFSET] = bytes[p];
    // The select register changes only which plane is returned; the four distinct bytes show up a
    // wrong plane or a latch filled from another one.
    for (uint8_t select = 0; select < EGA_PLANES; ++select) {
        gc_write(GC_READ_MAP_SELECT, select);
        EXPECT_EQ(vram_read(OFFSET), bytes[select]);
    }
    for (int p = 0; p < EGA_PLANES; ++p)
        EXPECT_EQ(ega.latch[p], bytes[p]);
}

TEST(EgaAdapter, OffsetsOutsideDisplayMemoryAreIgnored) {
    test_machine_reset();
    // A different last byte in each plane makes the latches recognisable after the valid read
    // below, so a later reload by a refused read would show.
    for (int p = 0; p < EGA_PLANES; ++p)
        ega.plane[p][EGA_PLANE_BYTES - 1] = static_cast<uint8_t>(0x10 + p);
    EXPECT_EQ(vram_read(EGA_PLANE_BYTES - 1), 0x10); // the last byte still reads
    const uint32_t generation = ega.generation;
    // The first offset past the end, the top of a 16-bit offset and the top of a 32-bit one, where
    // adding to the offset could wrap round to a valid address.
    for (uint32_t offset : {uint32_t(EGA_PLANE_BYTES), uint32_t(0xFFFF), uint32_t(0xFFFFFFFF)}) {
        EXPECT_EQ(vram_read(offset), 0xFF);
        vram_write(offset, 0xAA);
    }
    for (int p = 0; p < EGA_PLANES; ++p)
        EXPECT_EQ(ega.latch[p], 0x10 + p) << "latch " << p << " reloaded";
    EXPECT_EQ(ega.generation, generation);
}

TEST(EgaAdapter, PortsAndIndexesThatNameNoRegisterChangeNothing) {
    test_machine_reset();
    const EgaAdapter before = ega;
    gc_write(GC_REGISTERS, 0x55);
    gc_write(0xFF, 0x55);
    port_out(EGA_SEQ_INDEX, SEQ_REGISTERS);
    port_out(EGA_SEQ_DATA, 0x55);
    port_out(0x3C0, 0x55);
    port_out(0x3D4, 0x55);
    EXPECT_EQ(0, std::memcmp(ega.gc, before.gc, sizeof ega.gc));
    EXPECT_EQ(0, std::memcmp(ega.seq, before.seq, sizeof ega.seq));
    // Two gc_write calls make four writes and the single port_out calls four more: writes that
    // reach no register are counted as well.
    EXPECT_EQ(ega.portWrites, 8u);
}

TEST(EgaAdapter, ResetIsTheModeSixteenPowerOnState) {
    test_machine_reset();
    ega_put_pixel(5, 5, 9);
    gc_write(GC_DATA_ROTATE, GC_FUNCTION_XOR);
    gc_write(GC_BIT_MASK, 0x01);
    map_mask(0x03);
    // Taken after the drawing, because the reset must move the count on from here and not start it
    // again, unlike portWrites, which goes back to 0.
    const uint32_t generation = ega.generation;
    ega_reset();
    EXPECT_EQ(ega_pixel(5, 5), 0);
    EXPECT_EQ(ega.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_EQ(ega.gc[GC_BIT_MASK], 0xFF);
    for (uint8_t r :
         {GC_SET_RESET, GC_ENABLE_SET_RESET, GC_DATA_ROTATE, GC_READ_MAP_SELECT, GC_MODE})
        EXPECT_EQ(ega.gc[r], 0) << "register " << int(r);
    EXPECT_EQ(ega.portWrites, 0u);
    EXPECT_GT(ega.generation, generation) << "a host must see the cleared screen";
}

TEST(EgaAdapter, PixelsRoundTripThroughPlanesAndSnapshot) {
    test_machine_reset();
    // x = 7 and x = 8 lie on either side of a byte boundary, and (0, 0) and (639, 349) are the
    // first and last pixels.
    const struct {
        int x, y;
        uint8_t colour;
    } pixels[] = {{0, 0, 1}, {7, 0, 2}, {8, 0, 15}, {639, 349, 12}, {320, 175, 6}};
    for (auto& px : pixels)
        ega_put_pixel(px.x, px.y, px.colour);
    // These three must be dropped. Without the bounds check, x = 640 on row 0 would land on the
    // first pixel of row 1, and the count of lit pixels below would no longer be 5.
    ega_put_pixel(-1, 0, 15);
    ega_put_pixel(640, 0, 15);
    ega_put_pixel(0, 350, 15);
    // Colour 12 is binary 1100, so plane 3 has its bit set; x = 639 is the eighth pixel of its
    // byte, and the leftmost pixel is bit 7.
    EXPECT_EQ(ega.plane[3][EGA_PLANE_BYTES - 1], 0x01) << "(639, 349) is bit 0 of the last byte";
    std::vector<uint8_t> shot(EGA_WIDTH * EGA_HEIGHT);
    ega_snapshot(shot.data());
    int lit = 0;
    for (int y = 0; y < EGA_HEIGHT; ++y)
        for (int x = 0; x < EGA_WIDTH; ++x) {
            // An assertion that stops at the first mismatch, so a broken snapshot does not report
            // every pixel of the screen.
            ASSERT_EQ(shot[y * EGA_WIDTH + x], ega_pixel(x, y));
            lit += shot[y * EGA_WIDTH + x] != 0;
        }
    EXPECT_EQ(lit, 5);
    for (auto& px : pixels)
        EXPECT_EQ(ega_pixel(px.x, px.y), px.colour);
}

TEST(EgaAdapter, EveryChangeToDisplayMemoryBumpsTheGeneration) {
    test_machine_reset();
    uint32_t g = ega.generation;
    ega_put_pixel(1, 1, 3);
    EXPECT_GT(ega.generation, g);
    g = ega.generation;
    vram_read(0);
    port_out(EGA_GC_INDEX, GC_BIT_MASK);
    EXPECT_EQ(ega.generation, g) << "reads and port writes change no pixel";
    vram_write(0, 0xFF);
    EXPECT_GT(ega.generation, g);
}

// A row's run of pixels leaves the planes and the generation as
// ega_put_pixel does, pixel by pixel, over a screen not cleared: pixels of
// one byte in turn, the same pixel twice, a byte left and come back to,
// every colour, and pixels and rows off screen.
TEST(EgaAdapter, RowRunSetsWhatPutPixelSets) {
    struct Case {
        const char* name;
        int y;
        std::vector<std::pair<int, uint8_t>> pixels; // x, colour
    };
    std::vector<std::pair<int, uint8_t>> everyColour;
    // The pixels are three apart, so two or three of them share each byte and a colour must not
    // disturb its neighbours' bits.
    for (int c = 0; c < 16; ++c)
        everyColour.push_back({3 * c, static_cast<uint8_t>(c)});
    // In "left and back", x = 5 and 6 share byte 0 while x = 20 is in byte 2: pixel 6 must keep
    // what 5 left there, and the second 5 must replace colour 9 with 14.
    const Case cases[] = {
        {"one byte", 0, {{0, 9}, {1, 10}, {7, 15}, {3, 0}}},
        {"same pixel twice", 349, {{639, 12}, {639, 5}}},
        {"left and back", 100, {{5, 9}, {20, 11}, {6, 13}, {5, 14}}},
        {"every colour", 200, everyColour},
        {"off the row's ends", 17, {{-1, 15}, {0, 9}, {640, 15}, {-32768, 3}, {639, 10}}},
        {"row above", -1, {{0, 9}, {100, 10}}},
        {"row below", 350, {{0, 9}, {100, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> want[EGA_PLANES], got[EGA_PLANES];
        uint32_t wantGeneration = 0;
        // The ega_put_pixel pass has to come first, since it fills want and wantGeneration for the
        // run to be compared with.
        for (bool byRun : {false, true}) {
            test_machine_reset();
            // A screen of every colour, so that bits the run must keep are set.
            for (int p = 0; p < EGA_PLANES; ++p)
                for (int n = 0; n < EGA_PLANE_BYTES; ++n)
                    ega.plane[p][n] = static_cast<uint8_t>(n * 37 + p * 101);
            // Only the growth of the count is compared, because its absolute value may differ
            // between the two passes.
            const uint32_t before = ega.generation;
            if (byRun) {
                // The run goes out of scope before the planes and the count are read, so whatever
                // it does on destruction is part of the comparison.
                EgaRowRun run(c.y);
                for (auto [x, colour] : c.pixels)
                    run.put(x, EgaRowRun::spread(colour));
            } else {
                for (auto [x, colour] : c.pixels)
                    ega_put_pixel(x, c.y, colour);
            }
            std::vector<uint8_t>* planes = byRun ? got : want;
            for (int p = 0; p < EGA_PLANES; ++p)
                planes[p].assign(ega.plane[p], ega.plane[p] + EGA_PLANE_BYTES);
            if (!byRun)
                wantGeneration = ega.generation - before;
            else
                EXPECT_EQ(ega.generation - before, wantGeneration) << c.name;
        }
        // Comparing inside EXPECT_TRUE keeps a failure to the case and plane, without printing the
        // vectors' contents.
        for (int p = 0; p < EGA_PLANES; ++p)
            EXPECT_TRUE(got[p] == want[p]) << c.name << ", plane " << p;
    }
}

} // namespace
