// SPDX-License-Identifier: MIT
// The shown frame: palette colours, and the cursor drawn over them only.
#include <gtest/gtest.h>

#include <vector>

#include "host/picture/frame.h"
#include "mouse/mouse.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"
#include "tests/support/test_host.h"

namespace {

constexpr int PITCH = EGA_WIDTH * 4;

struct Frame {
    std::vector<uint32_t> px = std::vector<uint32_t>(EGA_WIDTH * EGA_HEIGHT);
    uint32_t at(int x, int y) const { return px[y * EGA_WIDTH + x]; }
    // The frame of the screen as it stands.
    void build() {
        std::vector<uint8_t> screen(EGA_WIDTH * EGA_HEIGHT);
        ega_snapshot(screen.data());
        frame_build(screen.data(), px.data(), PITCH);
    }
};

TEST(FrameBuild, EachPixelInItsPaletteColour) {
    test_machine_reset(false);
    for (int c = 0; c < 16; ++c)
        ega_put_pixel(c, 0, static_cast<uint8_t>(c));
    Frame f;
    f.build();
    EXPECT_EQ(f.at(1, 0), 0xFF0000AAu);  // blue
    EXPECT_EQ(f.at(6, 0), 0xFFAA5500u);  // brown
    EXPECT_EQ(f.at(14, 0), 0xFFFFFF55u); // yellow
    EXPECT_EQ(f.at(15, 0), 0xFFFFFFFFu);
    EXPECT_EQ(f.at(639, 349), 0xFF000000u);
}

TEST(FrameBuild, CursorOnlyWhileTheDriverShowsItAndNeverInTheScreen) {
    test_machine_reset(true);
    mouse_init(0); // shows the cursor at (0, 0)
    mdrv_move(100, 50);
    std::vector<uint8_t> before(EGA_WIDTH * EGA_HEIGHT), after(before.size());
    ega_snapshot(before.data());
    Frame shown;
    shown.build();
    ega_snapshot(after.data());
    EXPECT_EQ(before, after);
    EXPECT_EQ(shown.at(100, 50), 0xFF000000u); // the tip's outline
    EXPECT_EQ(shown.at(101, 53), 0xFFFFFFFFu); // inside the arrow
    EXPECT_EQ(shown.at(99, 50), frame_argb(0));

    mouse_hide(1);
    Frame hidden;
    hidden.build();
    EXPECT_EQ(hidden.at(101, 53), frame_argb(0));
}

TEST(FrameCursor, ClippedAtTheScreensEdges) {
    // A frame with a guard row past its end: nothing may be drawn there.
    std::vector<uint32_t> px(EGA_WIDTH * (EGA_HEIGHT + 1), 0x12345678u);
    frame_draw_cursor(px.data(), PITCH, EGA_WIDTH - 1, EGA_HEIGHT - 1);
    frame_draw_cursor(px.data(), PITCH, -5, -8);
    EXPECT_EQ(px[(EGA_HEIGHT - 1) * EGA_WIDTH + EGA_WIDTH - 1], 0xFF000000u);
    for (int x = 0; x < EGA_WIDTH; ++x)
        ASSERT_EQ(px[EGA_HEIGHT * EGA_WIDTH + x], 0x12345678u) << x;
}

// A frame is due for new colours or a moved or hidden cursor, not for
// display-memory writes that leave the colours as they were.
TEST(FrameWatch, DueOnlyForWhatAFrameWouldShow) {
    test_machine_reset(true);
    mouse_init(0);
    frame_watch_reset();
    EXPECT_TRUE(frame_due()); // nothing shown yet
    frame_shown();
    EXPECT_FALSE(frame_due());
    ega_put_pixel(5, 5, ega_pixel(5, 5)); // written, the same colour
    EXPECT_FALSE(frame_due());
    ega_put_pixel(5, 5, 9);
    EXPECT_TRUE(frame_due());
    EXPECT_EQ(frame_latest()[5 * EGA_WIDTH + 5], 9);
    frame_shown();
    EXPECT_FALSE(frame_due());
    mdrv_move(40, 30);
    EXPECT_TRUE(frame_due());
    frame_shown();
    mouse_hide(1);
    EXPECT_TRUE(frame_due());
    frame_shown();
    EXPECT_FALSE(frame_due());
}

// Kept out, the cursor is in no frame and its moves make none due; let in,
// it makes a frame due and is drawn where the driver has it.
TEST(FrameWatch, CursorKeptOutUntilLetIn) {
    test_machine_reset(true);
    mouse_init(0);
    frame_watch_reset();
    frame_keep_cursor_out(true);
    frame_shown();
    mdrv_move(100, 50);
    EXPECT_FALSE(frame_due());
    Frame out;
    out.build();
    EXPECT_EQ(out.at(100, 50), frame_argb(0));
    frame_keep_cursor_out(false);
    EXPECT_TRUE(frame_due());
    Frame in;
    in.build();
    EXPECT_EQ(in.at(100, 50), 0xFF000000u);
    frame_keep_cursor_out(true);
    frame_watch_reset();
    Frame reset;
    reset.build();
    EXPECT_EQ(reset.at(100, 50), 0xFF000000u);
}

} // namespace
