// SPDX-License-Identifier: MIT
// End-to-end: ZOOM by keyboard and by mouse through the headless program,
// then START before CLR and CLR itself, judged by state JSON and screenshots.
#include "tests/e2e/e2e.h"

namespace {

class ZoomE2e : public E2eTest {
  protected:
    // Runs the script headless; the paths it names are relative to the test's folder.
    int run_zoom(const std::string& script, std::vector<std::string> options = {}) {
        return run_script(script, std::move(options)).status;
    }
};

// The four values of one window ("current" or "pending") as the state JSON writes them.
std::string window_text(const std::string& json, const std::string& which) {
    const size_t at = json.find("\"" + which + "\": {");
    if (at == std::string::npos) return "<missing " + which + ">";
    const size_t open = json.find('{', at);
    return json.substr(open, json.find('}', open) - open + 1);
}

const std::string DEFAULT_WINDOW = R"({"xMin": -2.2, "xMax": 1.2, "yMin": -1.7, "yMax": 1.7})";
// The worked example's selection, in shortest round-trip form: the rounding
// of the mapping leaves xMax, yMin and yMax a unit or two off the decimals.
const std::string SELECTED_WINDOW = R"({"xMin": -1.35, "xMax": 0.35000000000000003, )"
                                    R"("yMin": -0.8499999999999998, "yMax": 0.8500000000000001})";

// On the outline (128, 97)-(328, 247) but not one of its corners.
bool on_selection_outline(int x, int y) {
    const bool column = (x == 128 || x == 328) && y > 97 && y < 247;
    const bool row = (y == 97 || y == 247) && x > 128 && x < 328;
    return column || row;
}

// The plot area's inside, (29, 23)-(427, 321): how many pixels show colour.
int count_inside(const IndexedImage& image, uint8_t colour) {
    int n = 0;
    for (int y = 23; y <= 321; ++y)
        for (int x = 29; x <= 427; ++x)
            n += pixel(image, x, y) == colour;
    return n;
}

const char* KEYBOARD_SELECTION = "key z\n"
                                 "repeat 100 key left\n"
                                 "repeat 75 key up\n"
                                 "key enter\n"
                                 "repeat 200 key right\n"
                                 "repeat 150 key down\n"
                                 "key enter\n";

} // namespace

TEST_F(ZoomE2e, KeyboardSelectionWaitsForClrAndStartDrawsTheOldWindow) {
    ASSERT_EQ(run_zoom(std::string(KEYBOARD_SELECTION) + "state zoomed.json\n"
                                                         "screenshot zoomed.png\n"
                                                         "key s\n"
                                                         "screenshot drawn.png\n"
                                                         "key c\n"
                                                         "state cleared.json\n"
                                                         "screenshot cleared.png\n",
                       {"--no-mouse"}),
              0)
        << read(path("stderr.txt"));

    const std::string zoomed = read(path("zoomed.json"));
    EXPECT_EQ(window_text(zoomed, "current"), DEFAULT_WINDOW);
    EXPECT_EQ(window_text(zoomed, "pending"), SELECTED_WINDOW);

    // Only the outline in colour 13 is left on the black plot area.
    const IndexedImage outlined = screen("zoomed.png");
    EXPECT_EQ(count_inside(outlined, 13), 2 * 199 + 2 * 149);
    for (int y = 23; y <= 321; ++y)
        for (int x = 29; x <= 427; ++x)
            ASSERT_EQ(pixel(outlined, x, y), on_selection_outline(x, y) ? 13 : 0) << x << "," << y;

    // START before CLR draws the default window: the same picture as a START
    // right after start-up, but for outline pixels that no sample covers.
    ASSERT_EQ(run_zoom("key s\nscreenshot reference.png\n", {"--no-mouse"}), 0);
    const IndexedImage reference = screen("reference.png");
    const IndexedImage drawn = screen("drawn.png");
    int outlineLeft = 0;
    for (int y = 23; y <= 321; ++y)
        for (int x = 29; x <= 427; ++x) {
            if (pixel(drawn, x, y) == pixel(reference, x, y)) continue;
            ASSERT_TRUE(on_selection_outline(x, y) && pixel(reference, x, y) == 0 &&
                        pixel(drawn, x, y) == 13)
                << x << "," << y;
            ++outlineLeft;
        }
    EXPECT_GT(outlineLeft, 0);

    // CLR makes the selection current and clears the plot area.
    const std::string cleared = read(path("cleared.json"));
    EXPECT_EQ(window_text(cleared, "current"), SELECTED_WINDOW);
    EXPECT_EQ(count_inside(screen("cleared.png"), 0), 399 * 299);
}

TEST_F(ZoomE2e, MouseSelectionGivesTheSameWindowAndKeepsItsOutline) {
    // The second click is seen by the rubber band's next pass, whose pause
    // takes the move.
    ASSERT_EQ(run_zoom("click 540 300\n"
                       "click 128 97\n"
                       "click 328 247\n"
                       "move 300 300\n"
                       "state zoomed.json\n"
                       "screenshot zoomed.png\n"),
              0)
        << read(path("stderr.txt"));
    const std::string zoomed = read(path("zoomed.json"));
    EXPECT_EQ(window_text(zoomed, "current"), DEFAULT_WINDOW);
    EXPECT_EQ(window_text(zoomed, "pending"), SELECTED_WINDOW);

    const IndexedImage outlined = screen("zoomed.png");
    for (int y = 23; y <= 321; ++y)
        for (int x = 29; x <= 427; ++x)
            ASSERT_EQ(pixel(outlined, x, y), on_selection_outline(x, y) ? 12 : 0) << x << "," << y;
}

// The keyboard's outline shows only while the second corner is right of and
// below the first: a corner moved straight down or straight right leaves
// none.
TEST_F(ZoomE2e, KeyboardSelectionInOneDirectionHasNoOutline) {
    for (const char* moves : {"repeat 40 key down\n", "repeat 40 key right\n"}) {
        ASSERT_EQ(run_zoom(std::string("key z\nkey enter\n") + moves + "screenshot moved.png\n",
                           {"--no-mouse"}),
                  0)
            << read(path("stderr.txt"));
        EXPECT_EQ(count_inside(screen("moved.png"), 13), 0) << moves;
    }
}
