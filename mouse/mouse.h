// The explorer's only access to the mouse: the interrupt 33h driver interface.
//
// mousePresent and cursorShown are the module's two flags. With no mouse
// every operation does nothing or gives a fixed no-mouse result.
#pragma once

#include <cstdint>

extern int16_t mousePresent;
extern int16_t cursorShown;

void mouse_call(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);
int16_t mouse_detect(int16_t required);
int16_t mouse_reset();
int16_t mouse_init(int16_t required);
void mouse_show(int16_t onlyIfShown);
void mouse_hide(int16_t temporary);
void mouse_set_pos(int16_t x, int16_t y);
void mouse_get_pos(int16_t& x, int16_t& y);
void mouse_get_cell(int16_t& column, int16_t& row);
int16_t mouse_hit(int16_t inPixels, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t mouse_presses(int16_t button);
