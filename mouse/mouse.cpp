#include "mouse/mouse.h"

int16_t mousePresent = 0;
int16_t cursorShown = 0;
void mouse_call(int16_t&, int16_t&, int16_t&, int16_t&) {}
int16_t mouse_detect(int16_t) { return 0; }
int16_t mouse_reset() { return 0; }
int16_t mouse_init(int16_t) { return 0; }
void mouse_show(int16_t) {}
void mouse_hide(int16_t) {}
void mouse_set_pos(int16_t, int16_t) {}
void mouse_get_pos(int16_t& x, int16_t& y) { x = y = 0; }
void mouse_get_cell(int16_t& column, int16_t& row) { column = row = 1; }
int16_t mouse_hit(int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t mouse_presses(int16_t) { return 0; }
