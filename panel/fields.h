// The seven parameter fields: their editors and the value display rule.
#pragma once

#include <cstdint>

// Large enough for the longest "%14.10f" text of any double (321 characters).
constexpr int TEXT_BUFFER_SIZE = 322;
extern char textBuffer[TEXT_BUFFER_SIZE];

void edit_int_field(int16_t row, int16_t limit, int16_t& value);
void edit_real_field(int16_t row, double& value);
// The value display rule: text colour 15, the value at the field's value column.
void show_int_value(int16_t row, int16_t value);
void show_real_value(int16_t row, double value);
