// SPDX-License-Identifier: MIT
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

// Whether a frame is due: a host shows one only when the screen's colours or
// the cursor changed since the frame it showed last. Display-memory writes
// that leave every colour as it was (the rubber band redraws its outline at
// every pass) make no frame, and display memory is snapshotted at most once
// per generation.
//
// Forgets the frame shown: the next frame is due whatever the screen holds.
void frame_watch_reset();
bool frame_due();
// Keeps the cursor out of the frames (and out of what makes one due) while
// `out` holds, whatever the driver shows: a touch screen's page before its
// first touch, where an arrow at (0, 0) would point at nothing. Cleared by
// frame_watch_reset.
void frame_keep_cursor_out(bool out);
// Draws the cursor at (x, y), where the host's pointer is, instead of at the
// driver's position, until the program sets the driver's position: for a
// host that hands the driver only the moves the program reads (the web
// page), so its arrow still follows the pointer. Cleared by
// frame_watch_reset.
void frame_cursor_at(int x, int y);
// Display memory as it stands (ega_snapshot's colour numbers), the source of
// the next frame.
const uint8_t* frame_latest();
// The frame built from frame_latest() was shown.
void frame_shown();
