#include "ega/grid.h"

void draw_grid(int16_t) {}
void draw_cross(int16_t, int16_t) {}
