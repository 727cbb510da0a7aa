// SPDX-License-Identifier: MIT
#include "core/zoom.h"

#include "core/exact.h"

#include "ega/grid.h"
#include "ega/xor.h"
#include "mouse/mouse.h"
#include "mouse/rubber_band.h"
#include "panel/layout.h"
#include "panel/screen.h"
#include "platform/console.h"

static constexpr int16_t BAND_COLOUR = 15;
static constexpr int16_t MOUSE_OUTLINE_COLOUR = 12;
static constexpr int16_t KEYS_OUTLINE_COLOUR = 13;

// Bytes that move the cross-hair: the second byte of each arrow key, which
// equals the letter H, P, M or K.
static constexpr uint8_t KEY_UP = 72;
static constexpr uint8_t KEY_DOWN = 80;
static constexpr uint8_t KEY_RIGHT = 77;
static constexpr uint8_t KEY_LEFT = 75;

void zoom_command(ExplorerState& state) {
    // A fresh reset also finds a mouse plugged in since start-up.
    if (mouse_init(0))
        zoom_by_mouse(state);
    else
        zoom_by_keys(state);
}

// Each right-hand side is evaluated in extended precision and rounded once,
// when stored into its double (exact.h emulates that evaluation).
void pixel_to_plane(const ExplorerState& state, int16_t px, int16_t py, double& re, double& im) {
    const ViewWindow& w = state.current;
    const double sx = exact_span_step(w.xMax, w.xMin, static_cast<int>(PLOT_WIDTH));
    const double ox = exact_sub_product(w.xMax, sx, PLOT_RIGHT);
    re = exact_product_add(px, sx, ox);
    const double sy = exact_span_step(w.yMin, w.yMax, static_cast<int>(PLOT_HEIGHT));
    const double oy = exact_sub_product(w.yMax, sy, PLOT_TOP);
    im = exact_product_add(py, sy, oy);
}

// The corners come as the user marked them, not put in order: a reversed or
// empty selection is stored as it is.
static void set_pending(ExplorerState& state, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    double re1 = 0, im1 = 0, re2 = 0, im2 = 0;
    pixel_to_plane(state, x1, y1, re1, im1);
    pixel_to_plane(state, x2, y2, re2, im2);
    state.pending.yMax = im1;
    state.pending.yMin = im2;
    state.pending.xMax = re2;
    state.pending.xMin = re1;
}

void zoom_by_mouse(ExplorerState& state) {
    mouse_hide(1);
    caption_busy(Button::Zoom);
    mouse_show(0);

    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    rubber_band(x1, y1, x2, y2, BAND_COLOUR);

    // The selected outline stays until something paints over the plot area.
    mouse_hide(1);
    ega_xor_frame(x1, y1, x2, y2, MOUSE_OUTLINE_COLOUR, GC_FUNCTION_XOR);
    mouse_set_pos(PARK_X, PARK_Y);
    mouse_show(0);

    set_pending(state, x1, y1, x2, y2);
    caption_idle(Button::Zoom);
}

static uint8_t read_key(ExplorerState& state) {
    state.lastKey = static_cast<uint8_t>(con_get_key());
    return state.lastKey;
}

static void move_cross(ExplorerState& state, uint8_t key) {
    switch (key) {
    case KEY_UP:
        --state.crossY;
        break;
    case KEY_DOWN:
        ++state.crossY;
        break;
    case KEY_RIGHT:
        ++state.crossX;
        break;
    case KEY_LEFT:
        --state.crossX;
        break;
    default:
        break;
    }
    if (state.crossX <= CROSS_MIN) state.crossX = CROSS_MIN;
    if (state.crossX >= CROSS_MAX_X) state.crossX = CROSS_MAX_X;
    if (state.crossY <= CROSS_MIN) state.crossY = CROSS_MIN;
    if (state.crossY >= CROSS_MAX_Y) state.crossY = CROSS_MAX_Y;
}

// Only a second corner strictly right of and below the first gets an outline.
static void xor_selection(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (x2 > x1 && y2 > y1) ega_xor_frame(x1, y1, x2, y2, KEYS_OUTLINE_COLOUR, GC_FUNCTION_XOR);
}

// There is no mouse here, so no cursor to hide. Every byte read is taken by
// the selection: only the two Enter presses end it.
void zoom_by_keys(ExplorerState& state) {
    caption_busy(Button::Zoom);

    state.crossX = CROSS_START_X;
    state.crossY = CROSS_START_Y;
    draw_cross(state.crossX, state.crossY);

    uint8_t key = 0;
    do {
        key = read_key(state);
        draw_cross(state.crossX, state.crossY);
        move_cross(state, key);
        draw_cross(state.crossX, state.crossY);
    } while (key != CON_ENTER);

    // The cross that marked the first corner moves on to become the second.
    const int16_t x1 = state.crossX, y1 = state.crossY;
    int16_t x2 = x1, y2 = y1;
    do {
        key = read_key(state);
        draw_cross(state.crossX, state.crossY);
        xor_selection(x1, y1, x2, y2);
        move_cross(state, key);
        draw_cross(state.crossX, state.crossY);
        x2 = state.crossX;
        y2 = state.crossY;
        xor_selection(x1, y1, x2, y2);
    } while (key != CON_ENTER);

    draw_cross(state.crossX, state.crossY);
    set_pending(state, x1, y1, x2, y2);
    caption_idle(Button::Zoom);
}
