#include "panel/screen.h"

void draw_screen(int16_t, int16_t, int16_t, int16_t) {}
void caption_busy(Button) {}
void caption_idle(Button) {}
