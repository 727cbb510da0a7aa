// SPDX-License-Identifier: MIT
#include "host/text/state_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

// The text of one key's value in a flat reading of the JSON.
static std::string value_of(const std::string& json, const std::string& key, size_t from = 0) {
    // The quotes and the colon with one space are part of the search, so a key can't match inside
    // a longer name; the first match at or after from wins.
    size_t at = json.find("\"" + key + "\": ", from);
    EXPECT_NE(at, std::string::npos) << key;
    // Two quotes, the colon and the space make the 4: for xMin the value starts 8 characters on.
    at += key.size() + 4;
    // Stops at the first comma, brace or newline, so quotes around a string value stay in the
    // result.
    size_t end = json.find_first_of(",}\n", at);
    return json.substr(at, end - at);
}

// Only the current view varies; pending keeps -2.2, so the test relies on current being written
// first.
static ExplorerState state_with_xmin(double xMin) {
    ExplorerState s{};
    s.current = {xMin, 1.2, -1.7, 1.7};
    s.pending = {-2.2, 1.2, -1.7, 1.7};
    return s;
}

// Doubles come out in the shortest form that reads back to the same value;
// what JSON cannot hold comes out as a string.
TEST(StateJson, NumberForms) {
    const double dmax = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::pair<double, const char*> cases[] = {
        {-2.2, "-2.2"},
        {0.1, "0.1"},
        {1.0, "1"},
        {-0.0, "-0"},
        {999999986991104.0, "999999986991104"},
        {1e300, "1e+300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {dmax, "1.7976931348623157e+308"},
        {tiny, "5e-324"},
        {std::numeric_limits<double>::infinity(), "\"inf\""},
        {-std::numeric_limits<double>::infinity(), "\"-inf\""},
        {std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
    };
    for (auto [value, text] : cases) {
        std::string json = state_json(state_with_xmin(value), true, false);
        std::string got = value_of(json, "xMin");
        // Comparing text also checks the sign of -0, which the numeric check below can't, as -0.0
        // == 0.0.
        EXPECT_EQ(got, text);
        // The quoted forms don't parse with strtod, and a NaN never equals itself.
        if (std::isfinite(value)) {
            EXPECT_EQ(std::strtod(got.c_str(), nullptr), value) << got;
        }
    }
}

TEST(StateJson, CarriesEveryField) {
    ExplorerState s{};
    // The two views differ in each number, so a mix-up between them would show.
    s.current = {-0.5, 0.25, -1.0, 1.0};
    s.pending = {-0.75, 0.5, -0.125, 2.0};
    s.params = {-5, 32767, -32768};
    s.lastKey = 255;
    std::string json = state_json(s, false, true);
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(value_of(json, "xMin"), "-0.5");
    // Searching from the pending key skips current's xMin.
    EXPECT_EQ(value_of(json, "xMin", json.find("\"pending\"")), "-0.75");
    EXPECT_EQ(value_of(json, "yMax", json.find("\"pending\"")), "2");
    EXPECT_EQ(value_of(json, "numX"), "-5");
    EXPECT_EQ(value_of(json, "numY"), "32767");
    EXPECT_EQ(value_of(json, "iterations"), "-32768");
    EXPECT_EQ(value_of(json, "lastKey"), "255");
    EXPECT_EQ(value_of(json, "mouse"), "false");
    EXPECT_EQ(value_of(json, "exited"), "true");
    // With mouse false above, true here shows that the value follows the argument.
    EXPECT_EQ(value_of(state_json(s, true, false), "mouse"), "true");
}
