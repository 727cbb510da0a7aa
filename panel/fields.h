// SPDX-License-Identifier: MIT
// The seven parameter fields: their editors and the value display rule.
//
// An editor blanks the field's value cells, reads one typed line from the
// console's input stream (echoed in place by the console) up to the field's
// entry limit, converts the entry alone into the caller's variable, blanks
// what the echo left on the field's row and writes the value again by the
// display rule. Characters past the limit, the newline included, stay in the
// stream for the next edit. End of input (Ctrl-Z) ends an entry as Enter does
// and is then cleared, so the next edit waits for typing again.
//
// Integer entries convert as "%d" into 16 bits (taken modulo 65536); real
// entries as "%lf" (decimal only: no "inf", "nan" or hex forms). An entry
// with no number, or a real beyond the range of a double, leaves the variable
// unchanged. textBuffer holds the entry while it is converted and, after an
// editor or show_* returns, the text just displayed.
#pragma once

#include <cstdint>

// Large enough for the longest "%14.10f" text of any double (321 characters).
constexpr int TEXT_BUFFER_SIZE = 322;
extern char textBuffer[TEXT_BUFFER_SIZE];

// Entry limits: "NUM. OF X:" takes 80 characters, every other field 20.
constexpr int16_t FIELD_LIMIT_NUM_X = 80;
constexpr int16_t FIELD_LIMIT = 20;

void edit_int_field(int16_t row, int16_t limit, int16_t& value);
void edit_real_field(int16_t row, double& value);
// The value display rule: text colour 15, the value at the field's value
// column (value_column in panel/layout.h).
void show_int_value(int16_t row, int16_t value);
void show_real_value(int16_t row, double value);
