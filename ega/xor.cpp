#include "ega/xor.h"

void ega_xor_pixel(int16_t, int16_t, int16_t, int16_t) {}
void ega_xor_frame(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
