// SPDX-License-Identifier: MIT
#include "panel/fields.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panel/layout.h"
#include "platform/console.h"
#include "platform/gfx.h"

char textBuffer[TEXT_BUFFER_SIZE];

static constexpr int16_t VALUE_COLOUR = 15;
// Cells blanked before an entry: an integer's "%d" text is at most 6
// characters, a real's "%14.10f" text 14 for values of everyday size.
static constexpr int INT_CELLS = 7;
static constexpr int REAL_CELLS = 14;

// The character just read from the stream, shared by the editors.
static int currentChar;

static void print_spaces(int count) {
    char spaces[GFX_TEXT_COLUMNS + 1];
    std::memset(spaces, ' ', static_cast<size_t>(count));
    spaces[count] = '\0';
    con_print(spaces);
}

// Blanks `cells` cells from the value column and leaves the text position
// there, where the console echoes the entry.
static void blank_value(int16_t row, int cells) {
    int16_t column = value_column(row);
    gfx_set_text_pos(row, column);
    print_spaces(cells);
    gfx_set_text_pos(row, column);
}

struct Entry {
    int length;
    bool atLimit; // the limit ended it: the typed line may go on in the stream
};

// Reads one entry into textBuffer and ends it there.
static Entry read_entry(int limit) {
    if (limit < 1) limit = 1;
    if (limit > TEXT_BUFFER_SIZE - 1) limit = TEXT_BUFFER_SIZE - 1;
    int n = 0;
    for (;;) {
        if (n == limit) {
            textBuffer[n] = '\0';
            return {n, true};
        }
        currentChar = con_getc();
        if (currentChar == '\n') break;
        if (currentChar == CON_EOF) {
            // End of input ends the entry as Enter does; clearing it lets the
            // next edit wait for typing instead of finding -1 for ever.
            con_clear_eof();
            break;
        }
        textBuffer[n++] = static_cast<char>(currentChar);
    }
    textBuffer[n] = '\0';
    return {n, false};
}

// Blanks the cells of the field's row that the console's echo of the entry
// used; what the echo wrapped onto the next row stays. The text cursor was
// at the value column when the entry was read, and only the echo moves it:
// - it has not left the field's row: it stands after the echo, and an entry
//   taken from the stream left by an earlier edit was not echoed at all;
// - it has: the echo of Enter put it on a later row, losing the column. The
//   typed line then was the entry itself, a cell per character (Backspace
//   blanks the cells it takes back), unless the limit cut it short; the
//   rest of such a line was echoed too, and every field's limit reaches past
//   column 80 from its value column.
static void blank_echo(int16_t row, Entry entry) {
    int16_t column = value_column(row);
    int end;
    if (gfx.textRow == row)
        end = gfx.textColumn;
    else if (entry.atLimit)
        end = GFX_TEXT_COLUMNS + 1;
    else
        end = column + entry.length;
    if (end > GFX_TEXT_COLUMNS + 1) end = GFX_TEXT_COLUMNS + 1;
    if (end <= column) return;
    gfx_set_text_pos(row, column);
    print_spaces(end - column);
}

static bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "%d": white space, an optional sign, decimal digits. The digits go into a
// 32-bit unsigned sum, which wraps without fault; its low 16 bits are the
// value. False when no digit was read.
static bool convert_int(const char* text, int16_t& value) {
    const char* p = text;
    while (is_space(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!is_digit(*p)) return false;
    uint32_t sum = 0;
    for (; is_digit(*p); ++p)
        sum = sum * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) sum = 0u - sum;
    value = static_cast<int16_t>(static_cast<uint16_t>(sum));
    return true;
}

// "%lf", decimal form only: white space, an optional sign, digits, an
// optional "." and digits, and after at least one digit an optional exponent
// ("e" or "E", an optional sign, at least one digit). The number found is
// handed to strtod alone, so that its "inf", "nan" and hexadecimal forms
// never apply. False when no digit was read or the value lies beyond the
// range of a double; an underflow gives the small value or 0.
static bool convert_real(const char* text, double& value) {
    const char* p = text;
    while (is_space(*p))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    for (; is_digit(*p); ++p)
        ++digits;
    if (*p == '.') {
        ++p;
        for (; is_digit(*p); ++p)
            ++digits;
    }
    if (digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (is_digit(*q)) {
            while (is_digit(*q))
                ++q;
            p = q;
        }
    }
    char number[TEXT_BUFFER_SIZE];
    size_t length = static_cast<size_t>(p - start);
    std::memcpy(number, start, length);
    number[length] = '\0';
    errno = 0;
    double result = std::strtod(number, nullptr);
    if (errno == ERANGE && std::isinf(result)) return false;
    value = result;
    return true;
}

void edit_int_field(int16_t row, int16_t limit, int16_t& value) {
    blank_value(row, INT_CELLS);
    Entry entry = read_entry(limit);
    convert_int(textBuffer, value);
    blank_echo(row, entry);
    show_int_value(row, value);
}

void edit_real_field(int16_t row, double& value) {
    blank_value(row, REAL_CELLS);
    Entry entry = read_entry(FIELD_LIMIT);
    convert_real(textBuffer, value);
    blank_echo(row, entry);
    show_real_value(row, value);
}

void show_int_value(int16_t row, int16_t value) {
    gfx_set_text_color(VALUE_COLOUR);
    gfx_set_text_pos(row, value_column(row));
    std::snprintf(textBuffer, sizeof textBuffer, "%d", value);
    gfx_out_text(textBuffer);
}

void show_real_value(int16_t row, double value) {
    gfx_set_text_color(VALUE_COLOUR);
    gfx_set_text_pos(row, value_column(row));
    std::snprintf(textBuffer, sizeof textBuffer, "%14.10f", value);
    gfx_out_text(textBuffer);
}
