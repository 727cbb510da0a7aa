#include "panel/fields.h"

char textBuffer[TEXT_BUFFER_SIZE];
void edit_int_field(int16_t, int16_t, int16_t&) {}
void edit_real_field(int16_t, double&) {}
void show_int_value(int16_t, int16_t) {}
void show_real_value(int16_t, double) {}
