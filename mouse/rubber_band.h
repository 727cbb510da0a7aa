// Rubber-band selection of a rectangle with two presses of the left button.
#pragma once

#include <cstdint>

void rubber_band(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t colour);
