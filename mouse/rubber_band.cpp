// SPDX-License-Identifier: MIT
#include "mouse/rubber_band.h"

#include "ega/xor.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/system.h"

// The pause between passes: blanking three cells below the control panel, 50
// times over, which on the original machine took about as long as the eye
// needs to see the outline. One sys_idle after it stretches a pass to a
// display frame here, so the outline neither flickers nor burns a core.
static constexpr int PAUSE_WRITES = 50;
static constexpr int16_t PAUSE_ROW = 25;
static constexpr int16_t PAUSE_COLUMN = 71;

struct Outline {
    int16_t left, top, right, bottom;
};

static void xor_outline(const Outline& o, int16_t colour) {
    ega_xor_frame(o.left, o.top, o.right, o.bottom, colour, GC_FUNCTION_XOR);
}

static void pause_pass() {
    for (int i = 0; i < PAUSE_WRITES; ++i) {
        gfx_set_text_pos(PAUSE_ROW, PAUSE_COLUMN);
        con_print("   ");
    }
    sys_idle();
}

void rubber_band(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t colour) {
    bool drawn = false;
    Outline shown{};

    // Any count ends the wait: presses counted together make one first corner.
    while (mouse_presses(MOUSE_LEFT_BUTTON) == 0)
        sys_idle();
    mouse_get_pos(x1, y1);

    // A pass redraws the outline even when the pointer has not moved; a press
    // during a pass is seen by the next one, whose position is the corner.
    int16_t presses = 0;
    do {
        presses = mouse_presses(MOUSE_LEFT_BUTTON);
        mouse_get_pos(x2, y2);
        pause_pass();
        // The cursor is hidden only while an outline is taken away.
        if (drawn) {
            mouse_hide(1);
            xor_outline(shown, colour);
        }
        // Only an outline that grows right of and below the first corner is shown.
        drawn = x2 >= x1 && y2 >= y1;
        if (drawn) {
            shown = Outline{x1, y1, x2, y2};
            xor_outline(shown, colour);
        }
        mouse_show(0);
    } while (presses == 0);

    mouse_hide(1);
    if (drawn) xor_outline(shown, colour);
    mouse_show(0);
}
