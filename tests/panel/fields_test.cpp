// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "panel/fields.h"
#include "panel/layout.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "tests/support/cells.h"
#include "tests/support/test_host.h"

static std::string format_real(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%14.10f", value);
    return text;
}

// Types a line and ends it with Enter.
static void type_line(const std::string& text) {
    test_type((text + "\r").c_str());
}

class FieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_machine_reset();
        draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);
    }
};

TEST_F(FieldsTest, IntegerEntriesConvertAsTyped) {
    struct Case {
        const char* entry;
        int16_t expected;
    } cases[] = {
        {"3", 3},
        {"+300", 300},
        {"65535", -1},
        {"65536", 0},
        {"-32768", -32768},
        {"-32769", 32767},
        {"12abc", 12},
        {"abc", 400},
        {"", 400},
        {"  -7", -7},
        {"-", 400},
        {"+ 5", 400},
        {"12345678901234567890", 2770},
    };
    for (const Case& c : cases) {
        SetUp();
        int16_t value = 400;
        type_line(c.entry);
        edit_int_field(11, FIELD_LIMIT, value);
        EXPECT_EQ(value, c.expected) << "entry \"" << c.entry << "\"";
        EXPECT_EQ(std::string(textBuffer), std::to_string(c.expected)) << c.entry;
        EXPECT_EQ(text_mismatch(11, 70, textBuffer, 15), 0) << c.entry;
    }
}

TEST_F(FieldsTest, RealEntriesConvertAsTyped) {
    struct Case {
        const char* entry;
        double expected;
    } cases[] = {
        {"2", 2.0},       {"1e5", 100000.0},  {"-1.25", -1.25},    {"-1.5", -1.5}, {".5", 0.5},
        {"5.", 5.0},      {"1e", 1.0},        {"2.5E-1", 0.25},    {" +3x", 3.0},  {"0x1p3", 0.0},
        {"1e-400", 0.0},  {"1e-320", 1e-320}, {"", 0.75},          {"abc", 0.75},  {"1e999", 0.75},
        {"-1e999", 0.75}, {"inf", 0.75},      {"-infinity", 0.75}, {"nan", 0.75},  {".", 0.75},
        {"-", 0.75},      {"e5", 0.75},
    };
    for (const Case& c : cases) {
        SetUp();
        double value = 0.75;
        type_line(c.entry);
        edit_real_field(13, value);
        EXPECT_EQ(value, c.expected) << "entry \"" << c.entry << "\"";
        EXPECT_EQ(std::string(textBuffer), format_real(c.expected)) << c.entry;
        EXPECT_EQ(text_mismatch(13, 65, textBuffer, 15), 0) << c.entry;
    }
}

// 25 characters typed for a reader that takes 20: the rest and its newline
// are the next edit's entry, read without waiting and without echo.
TEST_F(FieldsTest, RestOfALongLineFeedsTheNextEdit) {
    int16_t numY = 300, iterations = 60;
    type_line(std::string(18, ' ') + "42" + "00007");
    edit_int_field(11, FIELD_LIMIT, numY);
    EXPECT_EQ(numY, 42);
    uint64_t waits = testHost.blockedWaits;
    edit_int_field(12, FIELD_LIMIT, iterations);
    EXPECT_EQ(iterations, 7);
    EXPECT_EQ(testHost.blockedWaits, waits);
    EXPECT_EQ(text_mismatch(12, 70, "7      ", 15), 0);
}

TEST_F(FieldsTest, NumOfXTakesEightyCharacters) {
    int16_t numX = 400, numY = 300;
    type_line(std::string(79, '0') + "9" + "123");
    edit_int_field(10, FIELD_LIMIT_NUM_X, numX);
    EXPECT_EQ(numX, 9);
    edit_int_field(11, FIELD_LIMIT, numY);
    EXPECT_EQ(numY, 123);
}

// What an edit leaves on its row: the value and, beside it, blanks where the
// echo of the entry stood; the panel's right border (column 79) only where
// the echo did not reach it; what the echo wrapped onto the next row stays.
TEST_F(FieldsTest, EchoIsBlankedOnTheFieldsRowOnly) {
    struct Case {
        const char* name;
        int16_t row;
        const char* keys; // typed, Enter included where the entry ends with it
        double expected;
        const char* shown; // from the value column on
        bool borderKept;
        const char* wrapped; // from column 1 of the next row; nullptr for nothing
    } cases[] = {
        {"sign beside the value", ROW_NUM_X, "+300\r", 300, "300    ", true, nullptr},
        {"backspaced", ROW_ITERATIONS, "98765\b\b\b\r", 98, "98     ", true, nullptr},
        {"end of input", ROW_NUM_Y, "12\x1a", 12, "12     ", true, nullptr},
        {"negative real", ROW_X_MAX, "-1.5\r", -1.5, " -1.5000000000", true, nullptr},
        {"real past column 80", ROW_Y_MIN, "1.000000000000000009\r", 1.0, "  1.0000000000  ", false,
         "0009"},
    };
    for (const Case& c : cases) {
        SetUp();
        test_type(c.keys);
        double value = 0;
        if (c.row <= ROW_ITERATIONS) {
            int16_t number = 400;
            edit_int_field(c.row, c.row == ROW_NUM_X ? FIELD_LIMIT_NUM_X : FIELD_LIMIT, number);
            value = number;
        } else {
            edit_real_field(c.row, value);
        }
        EXPECT_EQ(value, c.expected) << c.name;
        EXPECT_EQ(text_mismatch(c.row, value_column(c.row), c.shown, 15), 0) << c.name;
        const int borderY = text_row_top(c.row) + 5;
        EXPECT_EQ(ega_pixel(PANEL.x2, borderY) == FRAME_COLOUR, c.borderKept) << c.name;
        if (c.wrapped) {
            EXPECT_EQ(text_mismatch(c.row + 1, 1, c.wrapped, CON_TEXT_COLOUR), 0) << c.name;
        }
    }
}

// End of input is cleared after it ended an entry: the next edit waits for typing.
TEST_F(FieldsTest, EndOfInputEndsTheEntryAndTheNextEditWaits) {
    int16_t value = 400;
    test_type("12\x1a");
    edit_int_field(11, FIELD_LIMIT, value);
    EXPECT_EQ(value, 12);

    uint64_t waits = testHost.blockedWaits;
    test_at_waits({[] { type_line("5"); }});
    edit_int_field(11, FIELD_LIMIT, value);
    EXPECT_EQ(value, 5);
    EXPECT_GT(testHost.blockedWaits, waits);
}

TEST_F(FieldsTest, EndOfInputAloneLeavesTheValue) {
    double value = -2.2;
    test_type("\x1a");
    edit_real_field(13, value);
    EXPECT_EQ(value, -2.2);
    EXPECT_EQ(text_mismatch(13, 65, " -2.2000000000", 15), 0);
}

TEST_F(FieldsTest, HugeValuesFitTheBufferAndWrap) {
    double value = 0;
    type_line("1e300");
    edit_real_field(16, value);
    EXPECT_EQ(value, 1e300);
    std::string text = format_real(1e300);
    ASSERT_EQ(text.size(), 312u);
    EXPECT_EQ(std::string(textBuffer), text);
    // 16 characters on row 16 (columns 65 to 80), then whole rows from column 1.
    EXPECT_EQ(text_mismatch(16, 65, text, 15), 0);
    EXPECT_EQ(gfx.textRow, 16 + 4);
    EXPECT_EQ(gfx.textColumn, 312 - 16 - 3 * 80 + 1);

    show_real_value(13, -DBL_MAX);
    EXPECT_EQ(std::strlen(textBuffer), 321u);
    EXPECT_EQ(std::string(textBuffer), format_real(-DBL_MAX));
}

TEST_F(FieldsTest, DisplayRuleColumns) {
    show_int_value(12, -32768);
    EXPECT_EQ(text_mismatch(12, 70, "-32768", 15), 0);
    show_real_value(16, 1.7);
    EXPECT_EQ(text_mismatch(16, 65, "  1.7000000000", 15), 0);
}
