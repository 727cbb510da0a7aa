#include "mouse/rubber_band.h"

void rubber_band(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t) { x1 = y1 = x2 = y2 = 0; }
