// SPDX-License-Identifier: MIT
// Where the 640x350 screen sits in the window, and how window points map to
// screen pixels and back.
//
// The screen is shown at the shape of the monitors it was made for, 4:3
// (each pixel 480/350 = 1.37 times as tall as it is wide), or with square
// pixels on request; it is centred and fitted whole, with black bars where the
// window's shape differs. To stay sharp, the screen is first enlarged by whole
// multiples (nearest neighbour), then fitted smoothly. All of it is plain
// arithmetic, so it can be tested without a window.
#pragma once

struct ViewRect {
    int x, y, w, h;
};

// The shown shape: 640x480 (4:3) or 640x350 (square pixels).
int view_logical_height(bool squarePixels);
// The picture's rectangle inside an output of outW x outH, centred, largest
// that keeps the shape (at least 1x1).
ViewRect view_fit(int outW, int outH, bool squarePixels);
// The screen pixel under a window point, clamped to the screen; false when
// the point lies outside the picture (in a bar or outside the window).
bool view_to_screen(const ViewRect& picture, int wx, int wy, int& sx, int& sy);
// A window point inside screen pixel (sx, sy), as near its centre as whole
// window coordinates allow, so that view_to_screen gives the pixel back
// whenever a pixel is at least one window unit wide.
void view_to_window(const ViewRect& picture, int sx, int sy, int& wx, int& wy);
// Whole enlargement factors for the sharp step: the smallest that reach the
// picture's size on each axis (at least 1).
void view_prescale(const ViewRect& picture, int& kx, int& ky);
// The largest whole multiple of the logical size that fits an area of
// areaW x areaH (at least 1): the window's size for --scale's choice.
int view_default_scale(int areaW, int areaH, bool squarePixels);
struct ViewSize {
    int w, h;
};
// The default window size: the largest of the picture's shape that fits
// the area (never below the logical size), shown sharp where it is no whole
// multiple (enlarged by whole multiples, then fitted smoothly).
ViewSize view_default_size(int areaW, int areaH, bool squarePixels);
