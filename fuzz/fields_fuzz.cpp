// SPDX-License-Identifier: MIT
// Fuzz target: the seven field editors fed arbitrary key words.
//
// The input is a series of edits: one byte picks the field, the next bytes
// are key words (scan code, character) for the console's queue, handed over
// as the editor asks for them. Once the input is used up the host ends the
// run from inside the editor, as a closed window does. The sanitizers watch
// every buffer the editors, the console's line editor and the display rule
// touch; the value shown afterwards must be the value held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panel/fields.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "state/machine_state.h"

namespace {
struct Input {
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
};
Input input;
constexpr int KEYS_PER_WAIT = 8;
constexpr int END_OF_INPUT = 1;
} // namespace

void host_poll() {}
void host_polls_skipped(uint32_t) {}

// A few keys at each wait, so that lines longer than an entry and entries
// split across waits both occur.
void host_wait(HostWait) {
    if (!input.more()) throw HostStop{END_OF_INPUT};
    for (int i = 0; i < KEYS_PER_WAIT && input.more(); ++i) {
        const uint8_t scan = input.byte();
        con_push_key(scan, input.byte());
    }
}

static void check_shown(const char* format, double value) {
    char expected[TEXT_BUFFER_SIZE];
    std::snprintf(expected, sizeof expected, format, value);
    if (std::strcmp(expected, textBuffer) != 0) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = Input{data, size, 0};
    machine_state_reset(true);
    gfx_set_mode(GFX_MODE_EGA_HIRES);
    draw_screen(PLOT_COLOUR, PANEL_COLOUR, FRAME_COLOUR, RULE_COLOUR);

    int16_t ints[3] = {400, 300, 60};
    double reals[4] = {-2.2, 1.2, -1.7, 1.7};
    try {
        while (input.more()) {
            const uint8_t pick = input.byte() % 7;
            const auto row = static_cast<int16_t>(10 + pick);
            if (pick < 3) {
                edit_int_field(row, pick == 0 ? FIELD_LIMIT_NUM_X : FIELD_LIMIT, ints[pick]);
                char expected[16];
                std::snprintf(expected, sizeof expected, "%d", ints[pick]);
                if (std::strcmp(expected, textBuffer) != 0) std::abort();
            } else {
                edit_real_field(row, reals[pick - 3]);
                check_shown("%14.10f", reals[pick - 3]);
            }
        }
    } catch (const HostStop&) {
    }
    return 0;
}
