#include "core/render.h"

#include <cmath>

#include "mouse/mouse.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/gfx.h"

constexpr int16_t FIRST_SET_COLOUR = 9; // colours 9..15 cycle with period 7
constexpr int16_t COLOUR_CYCLE = 7;

int16_t escape_count(float sampleRe, float sampleIm, int16_t iterations, float escapeBound) {
    using Ext = long double;
    float zRe = 0.0f;
    float zIm = 0.0f;
    // k is an int so that iterations 32767 ends after its last step.
    for (int k = 1; k <= iterations; ++k) {
        const float newRe = static_cast<float>(Ext{zRe} * zRe - Ext{zIm} * zIm + sampleRe);
        const float newIm = static_cast<float>(Ext{zRe} * zIm * 2.0 + sampleIm);
        zRe = newRe;
        zIm = newIm;
        const double modulus = std::sqrt(static_cast<double>(Ext{zRe} * zRe + Ext{zIm} * zIm));
        if (modulus >= escapeBound) return static_cast<int16_t>(k);
    }
    return iterations;
}

// True when the run must stop: a press with the pointer now on STOP, or t/T.
// A press elsewhere is consumed; any other key byte is dropped.
static bool poll_stop(ExplorerState& state) {
    const ScreenRect& stop = STOP_BUTTON.cell;
    if (mouse_presses(MOUSE_LEFT_BUTTON) != 0 && mouse_hit(1, stop.x1, stop.y1, stop.x2, stop.y2))
        return true;
    if (con_key_ready()) {
        state.lastKey = static_cast<uint8_t>(con_get_key());
        if (state.lastKey == 't' || state.lastKey == 'T') return true;
    }
    return false;
}

// The sample loops, with or without the poll after each sample.
template <bool Poll> static void render_samples(ExplorerState& state) {
    using Ext = long double;
    const ViewWindow& window = state.current;
    const int numX = state.params.numX;
    const int numY = state.params.numY;
    const int16_t iterations = state.params.iterations;
    // Copied once: the polls are calls the compiler cannot see through, and
    // reading these from state after each one would cost every sample.
    const float escapeBound = state.escapeBound;

    const float baseRe = static_cast<float>(window.xMin);
    const float baseIm = static_cast<float>(window.yMin);
    // A zero count has no step; 0 keeps every sample of that axis at its base
    // (no column is sampled then anyway, and rows only count).
    const float planeStepX =
        numX == 0 ? 0.0f : static_cast<float>((Ext{window.xMax} - window.xMin) / numX);
    const float planeStepY =
        numY == 0 ? 0.0f : static_cast<float>((Ext{window.yMax} - window.yMin) / numY);
    const int16_t pixelStepX = numX == 0 ? 0 : static_cast<int16_t>(RENDER_SPAN_X / numX);
    const int16_t pixelStepY = numY == 0 ? 0 : static_cast<int16_t>(RENDER_SPAN_Y / numY);

    // Counters are ints: numX or numY of 32767 must not wrap them. The pixel
    // coordinates are 16-bit and wrap as such (converted, never overflowed).
    for (int i = 1; i < numY - 1; ++i) {
        const float sampleIm = static_cast<float>(static_cast<Ext>(i) * planeStepY + baseIm);
        const int16_t pixelY = static_cast<int16_t>(RENDER_ORIGIN_Y - i * pixelStepY);
        for (int j = 1; j < numX - 1; ++j) {
            const float sampleRe = static_cast<float>(static_cast<Ext>(j) * planeStepX + baseRe);
            const int16_t pixelX = static_cast<int16_t>(j * pixelStepX + RENDER_ORIGIN_X);
            const int escapeCount = escape_count(sampleRe, sampleIm, iterations, escapeBound);
            if constexpr (Poll) {
                if (poll_stop(state)) return;
            }
            if (escapeCount <= iterations - 2) {
                gfx_set_color(static_cast<int16_t>(escapeCount % COLOUR_CYCLE + FIRST_SET_COLOUR));
                gfx_set_pixel(pixelX, pixelY);
            }
        }
    }
}

void render_set(ExplorerState& state) {
    mouse_hide(1);
    caption_busy(Button::Start);
    mouse_show(0);
    render_samples<true>(state);
    mouse_hide(1);
    caption_idle(Button::Start);
    mouse_show(0);
}

void render_set_unpolled(ExplorerState& state) {
    render_samples<false>(state);
}
