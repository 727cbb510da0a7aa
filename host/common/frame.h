// The frame a window or the web page shows: the screen's pixels in the
// default palette, with the mouse driver's cursor drawn over them.
//
// The cursor is our own arrow, 11 x 16 screen pixels with its hot spot at the
// tip, drawn at the driver's position while the driver shows it. It lives
// only in the frame, never in display memory, so screenshots and the
// explorer's reads of the planes never see it.
#pragma once

#include <cstdint>

constexpr int FRAME_CURSOR_WIDTH = 11;
constexpr int FRAME_CURSOR_HEIGHT = 16;

// Pixel value of each colour number in the host's 32-bit ARGB format.
uint32_t frame_argb(uint8_t colour);
// The screen's colour numbers (640 x 350, as ega_snapshot gives them) as
// ARGB, `pitch` bytes from one row to the next, with the cursor while the
// driver shows it.
void frame_build(const uint8_t* screen, uint32_t* pixels, int pitch);
// The arrow with its tip at (x, y), clipped to the screen.
void frame_draw_cursor(uint32_t* pixels, int pitch, int x, int y);
