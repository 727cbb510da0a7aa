// SPDX-License-Identifier: MIT
// Zoom out and the wheel's zoom as typed input: the values' text, the
// windows, and the input run through the explorer setting exactly those
// fields and drawing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/explorer.h"
#include "core/render.h"
#include "host/desktop/zoom_input.h"
#include "host/session/feeder.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "tests/support/test_host.h"

TEST(ZoomInput, TextIsTheShortestThatReadsBackAndFitsTheField) {
    const std::pair<double, const char*> cases[] = {
        {-3.9, "-3.9"},
        {2.9, "2.9"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {1e-30, "0.0"},
        {-1e-30, "0.0"},
        {-0.743643887037158, "-0.743643887037158"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {-1.0 / 3, "-0.3333333333333333"}, // 19 characters: one decimal fewer
        {123456789.123456789, "123456789.12345679"},
        {99999999999999984.0, "99999999999999984.0"},
        {1e17, nullptr}, // at 10^17 and more no decimal fits
        {1e300, nullptr},
    };
    for (const auto& [value, text] : cases) {
        const std::optional<std::string> got = zoom_input_text(value);
        if (!text) {
            EXPECT_FALSE(got) << value;
            continue;
        }
        ASSERT_TRUE(got) << value;
        EXPECT_EQ(*got, text) << value;
        EXPECT_LE(got->size(), ZOOM_INPUT_MAX_TEXT);
        EXPECT_NE(got->find('.'), std::string::npos);
    }
    EXPECT_FALSE(zoom_input_text(std::strtod("nan", nullptr)));
}

TEST(ZoomInput, OutDoublesAboutTheCentreAndInHalvesAboutThePointer) {
    const ViewWindow start{-2.2, 1.2, -1.7, 1.7};
    const ViewWindow out = zoom_input_out(start);
    EXPECT_DOUBLE_EQ(out.xMin, -3.9);
    EXPECT_DOUBLE_EQ(out.xMax, 2.9);
    EXPECT_DOUBLE_EQ(out.yMin, -3.4);
    EXPECT_DOUBLE_EQ(out.yMax, 3.4);
    // The plot area's top-left pixel stays where it is; its centre too; off
    // the plot area (or (-1, -1)) is the centre.
    const ViewWindow corner = zoom_input_in(start, 28, 22);
    EXPECT_DOUBLE_EQ(corner.xMin, -2.2);
    EXPECT_DOUBLE_EQ(corner.yMax, 1.7);
    EXPECT_DOUBLE_EQ(corner.xMax, -0.5);
    EXPECT_DOUBLE_EQ(corner.yMin, 0.0);
    for (const auto& [px, py] : {std::pair{228, 172}, {-1, -1}, {500, 100}}) {
        const ViewWindow centre = zoom_input_in(start, px, py);
        EXPECT_DOUBLE_EQ(centre.xMin, -1.35) << px;
        EXPECT_DOUBLE_EQ(centre.xMax, 0.35) << px;
        EXPECT_DOUBLE_EQ(centre.yMin, -0.85) << px;
        EXPECT_DOUBLE_EQ(centre.yMax, 0.85) << px;
    }
    EXPECT_TRUE(zoom_input_commands(ViewWindow{-1e300, 1, -1, 1}, 0, 0).empty());
}

// The input, handed to the explorer after a first drawing: the four fields
// hold the typed values, the pointer is back, and START drew them.
TEST(ZoomInput, TheInputSetsTheFieldsAndDraws) {
    test_machine_reset(true);
    feeder_reset();
    feeder_push(script_key(BiosKey{0x1F, 's'}));
    const ViewWindow to{-0.75, -0.7, 0.05, 0.1 + 0.2};
    for (ScriptCommand& cmd : zoom_input_commands(to, 100, 120))
        feeder_push(std::move(cmd));
    const uint64_t drawings = render_drawings_ended();
    test_own_host(TestOwnHost{[] { feeder_poll(); },
                              [](uint32_t polls) { feeder_count_polls(polls); },
                              [](HostWait why) {
                                  if (feeder_wait(why) == FeederWait::Empty) throw HostStop{0};
                              }});
    try {
        explorer_main();
    } catch (const HostStop&) {
    }
    test_own_host({});
    EXPECT_EQ(explorerState.current.xMin, -0.75);
    EXPECT_EQ(explorerState.current.xMax, -0.7);
    EXPECT_EQ(explorerState.current.yMin, 0.05);
    EXPECT_EQ(explorerState.current.yMax, 0.1 + 0.2);
    EXPECT_EQ(explorerState.pending.xMin, -0.75);
    EXPECT_EQ(render_drawings_ended(), drawings + 2);
    EXPECT_EQ(mdrv.x, 100);
    EXPECT_EQ(mdrv.y, 120);
}
