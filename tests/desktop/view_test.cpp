// SPDX-License-Identifier: MIT
// Where the screen sits in the window and how points map to screen pixels.
#include <gtest/gtest.h>

#include "host/desktop/view.h"
#include "platform/ega_adapter.h"

namespace {

struct FitCase {
    int outW, outH;
    bool square;
    ViewRect expected;
};

TEST(ViewFit, KeepsTheShapeWithCentredBars) {
    const FitCase cases[] = {
        {640, 480, false, {0, 0, 640, 480}}, // 4:3 exactly: no bars
        {1280, 960, false, {0, 0, 1280, 960}},
        {1920, 1080, false, {240, 0, 1440, 1080}}, // wide: bars left and right
        {800, 800, false, {0, 100, 800, 600}},     // tall: bars above and below
        {640, 350, true, {0, 0, 640, 350}},        // square pixels, exact
        {640, 480, true, {0, 65, 640, 350}},
        {1920, 1080, true, {0, 15, 1920, 1050}},
        {1, 1, false, {0, 0, 1, 1}}, // tiny windows still get a pixel
        {0, 0, true, {0, 0, 1, 1}},
    };
    for (const FitCase& c : cases) {
        const ViewRect r = view_fit(c.outW, c.outH, c.square);
        EXPECT_EQ(r.x, c.expected.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.y, c.expected.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.w, c.expected.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.h, c.expected.h) << c.outW << "x" << c.outH;
    }
}

struct PointCase {
    int wx, wy;
    bool over;
    int sx, sy;
};

TEST(ViewToScreen, TallPixelsInABarredWindow) {
    // 1920x1080 at 4:3: the picture is 1440x1080 from x 240; a screen pixel
    // is 2.25 units wide and 3.0857 tall.
    const ViewRect pic = view_fit(1920, 1080, false);
    const PointCase cases[] = {
        {240, 0, true, 0, 0},
        {242, 3, true, 0, 0},
        {243, 4, true, 1, 1},
        {1679, 1079, true, 639, 349},
        {960, 540, true, 320, 175},
        {239, 540, false, 0, 175},    // left bar: clamped to the left column
        {1680, 540, false, 639, 175}, // right bar
        {-50, -50, false, 0, 0},      // outside the window
        {5000, 5000, false, 639, 349},
    };
    for (const PointCase& c : cases) {
        int sx = -1, sy = -1;
        EXPECT_EQ(view_to_screen(pic, c.wx, c.wy, sx, sy), c.over) << c.wx << "," << c.wy;
        EXPECT_EQ(sx, c.sx) << c.wx << "," << c.wy;
        EXPECT_EQ(sy, c.sy) << c.wx << "," << c.wy;
    }
}

TEST(ViewToScreen, SquarePixelsWithBarsAboveAndBelow) {
    const ViewRect pic = view_fit(1280, 1000, true); // 1280x700 from y 150
    const PointCase cases[] = {
        {0, 150, true, 0, 0},        {1, 151, true, 0, 0},      {2, 152, true, 1, 1},
        {1279, 849, true, 639, 349}, {640, 149, false, 320, 0}, {640, 850, false, 320, 349},
    };
    for (const PointCase& c : cases) {
        int sx = -1, sy = -1;
        EXPECT_EQ(view_to_screen(pic, c.wx, c.wy, sx, sy), c.over) << c.wx << "," << c.wy;
        EXPECT_EQ(sx, c.sx) << c.wx << "," << c.wy;
        EXPECT_EQ(sy, c.sy) << c.wx << "," << c.wy;
    }
}

// The host pointer is warped to where the program put the driver's pointer;
// the motion that follows must map back to that same pixel, or the driver
// would drift by one pixel at every warp.
TEST(ViewToWindow, WarpedPointerMapsBackToItsPixel) {
    const int sizes[][2] = {{640, 480},   {641, 481},   {700, 500},  {1024, 768},
                            {1920, 1080}, {3840, 2160}, {997, 1301}, {640, 350}};
    for (const auto& size : sizes) {
        for (bool square : {false, true}) {
            const ViewRect pic = view_fit(size[0], size[1], square);
            if (pic.w < EGA_WIDTH || pic.h < EGA_HEIGHT) continue;
            for (int sy = 0; sy < EGA_HEIGHT; ++sy) {
                for (int sx = 0; sx < EGA_WIDTH; sx += (sy % 7 == 0 ? 1 : 53)) {
                    int wx = 0, wy = 0, bx = -1, by = -1;
                    view_to_window(pic, sx, sy, wx, wy);
                    ASSERT_TRUE(view_to_screen(pic, wx, wy, bx, by));
                    ASSERT_EQ(bx, sx) << size[0] << "x" << size[1] << " square " << square;
                    ASSERT_EQ(by, sy) << size[0] << "x" << size[1] << " square " << square;
                }
            }
        }
    }
}

TEST(ViewToWindow, SmallWindowStaysInsideThePicture) {
    const ViewRect pic = view_fit(320, 240, false);
    int wx = 0, wy = 0;
    view_to_window(pic, 639, 349, wx, wy);
    EXPECT_LT(wx, pic.x + pic.w);
    EXPECT_LT(wy, pic.y + pic.h);
    view_to_window(pic, -5, 9999, wx, wy); // out-of-range pixels are clamped
    EXPECT_EQ(wx, pic.x);
    EXPECT_EQ(wy, pic.y + pic.h - 1);
}

TEST(ViewPrescale, SmallestWholeFactorsThatReachThePicture) {
    struct Case {
        int w, h, kx, ky;
    } cases[] = {
        {640, 480, 1, 2},   {640, 350, 1, 1}, {1280, 960, 2, 3},
        {1440, 1080, 3, 4}, {320, 240, 1, 1}, {1281, 700, 3, 2},
    };
    for (const Case& c : cases) {
        int kx = 0, ky = 0;
        view_prescale(ViewRect{0, 0, c.w, c.h}, kx, ky);
        EXPECT_EQ(kx, c.kx) << c.w << "x" << c.h;
        EXPECT_EQ(ky, c.ky) << c.w << "x" << c.h;
    }
}

TEST(ViewDefaultScale, LargestMultipleThatFits) {
    EXPECT_EQ(view_default_scale(1920 - 16, 1080 - 64, false), 2); // 1280x960
    EXPECT_EQ(view_default_scale(3840, 2160 - 64, false), 4);
    EXPECT_EQ(view_default_scale(1920, 1016, true), 2); // 1280x700
    EXPECT_EQ(view_default_scale(1008, 704, false), 1);
    EXPECT_EQ(view_default_scale(300, 200, false), 1); // never below 1
}

// The window opens at the largest size of the picture's shape that fits,
// whole multiples or not.
TEST(ViewDefaultSize, LargestOfTheShapeThatFits) {
    const struct {
        int areaW, areaH;
        bool square;
        int w, h;
    } cases[] = {
        {1280 - 16, 800 - 64, false, 981, 736}, // a 1280x800 screen: no longer 640x480
        {1920 - 16, 1080 - 64, false, 1354, 1016},
        {1904, 1016, true, 1857, 1016},
        {1000, 1000, false, 1000, 750}, // the width binds
        {1280, 960, false, 1280, 960},  // a whole multiple where it fits
        {600, 400, false, 640, 480},    // never below the logical size
        {700, 300, true, 640, 350},
    };
    for (const auto& c : cases) {
        const ViewSize size = view_default_size(c.areaW, c.areaH, c.square);
        EXPECT_EQ(size.w, c.w) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(size.h, c.h) << c.areaW << "x" << c.areaH;
    }
}

} // namespace
