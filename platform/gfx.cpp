#include "platform/gfx.h"

GfxState gfx;
void gfx_set_mode(int16_t) {}
void gfx_set_origin(int16_t, int16_t) {}
void gfx_set_color(int16_t) {}
void gfx_rectangle(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void gfx_moveto(int16_t, int16_t) {}
void gfx_lineto(int16_t, int16_t) {}
void gfx_set_pixel(int16_t, int16_t) {}
void gfx_set_text_color(int16_t) {}
void gfx_set_text_pos(int16_t, int16_t) {}
void gfx_out_text(const char*) {}
void gfx_put_char(uint8_t, int16_t) {}
void gfx_new_line() {}
