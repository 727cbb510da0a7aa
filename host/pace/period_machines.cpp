// SPDX-License-Identifier: MIT
#include "host/pace/period_machines.h"

#include <limits>

// The cost model. A step of the drawing's inner loop, compiled as 16-bit x87
// code of its day, is taken to be about 24 coprocessor instructions: loads
// and stores of the float iterates through memory (each store the rounding
// the picture rests on), three multiplies, adds and subtracts, the compare
// against the escape bound with the status word stored to memory and tested,
// and the loop's integer work around them. Their cycles come from the
// coprocessors' published instruction timings (8087, 80287, 80387, and the
// 486's on-chip unit), weighted by that mix:
//
// - 8087 at 4.77 MHz: about 130 cycles an instruction with its memory
//   operands over the 8-bit bus, 3100 a step;
// - 80287: the 8087's cycle counts at two thirds of the processor's clock,
//   plus the processor's port handshake for every instruction: 3240 cycles of
//   the processor a step, at 6 and at 8 MHz alike;
// - 80387: about 55 cycles an instruction, 1300 a step (33 MHz waits a
//   little more on memory, 1290);
// - 486DX: about 15 cycles an instruction from the cache, 363 a step, the
//   same for the DX2, whose doubled clock the loop keeps in its cache.
//
// A sample costs its coordinates, the loop's bookkeeping and the two polls
// (the keyboard's status through the BIOS and the mouse driver's press
// count), a pixel the graphics library's call, its clipping and address
// arithmetic and the adapter's registers and latches over the ISA bus, whose
// few microseconds are the same on every processor and so take more cycles
// on a faster one. A sample and a pixel together give the per-sample figure:
// 840 us on the XT, 360 on the AT at 6 MHz, 270 at 8, 35 on the 386-25, 28
// on the 386-33, 18 on the 486-33, 14 on the 486DX2-66.
//
// The default view (400 x 300 samples, 60 iterations: 118 604 samples,
// 1 936 845 steps, 102 178 pixels) then takes about 23 minutes on the XT,
// 18 and 14 on the ATs, 105 s and 80 s on the 386s, 23 s and 12 s on the
// 486s. The ratios between the machines are what the model is for; the
// absolute figures are estimates of code nobody can time any more, within
// some tens of per cent.
const PeriodMachine periodMachines[PERIOD_MACHINES] = {
    {"xt", "PC/XT 8088 + 8087, 4.77 MHz", 4'770'000, 3000, 3100, 1000},
    {"at6", "AT 286 + 287, 6 MHz", 6'000'000, 1560, 3240, 600},
    {"at8", "AT 286 + 287, 8 MHz", 8'000'000, 1560, 3240, 600},
    {"386-25", "386DX + 387, 25 MHz", 25'000'000, 400, 1300, 475},
    {"386-33", "386DX + 387, 33 MHz", 33'000'000, 420, 1290, 505},
    {"486-33", "486DX, 33 MHz", 33'000'000, 270, 363, 324},
    {"486dx2-66", "486DX2, 66 MHz", 66'000'000, 400, 363, 524},
    {"max", "this machine", 0, 0, 0, 0},
};

int period_find(std::string_view name) {
    for (int i = 0; i < PERIOD_MACHINES; ++i)
        if (name == periodMachines[i].name) return i;
    return -1;
}

std::string period_names(bool withMax) {
    std::string names;
    for (int i = 0; i < (withMax ? PERIOD_MACHINES : PERIOD_MAX); ++i) {
        if (!names.empty()) names += ", ";
        names += periodMachines[i].name;
    }
    return names;
}

// No product here can overflow: 32767 x 32767 samples of 32767 steps at
// 3240 cycles is about 1.1e17.
int64_t period_cycles(int machine, const RenderCounts& counts) {
    const PeriodMachine& m = periodMachines[machine];
    return counts.samples * m.cyclesPerSample + counts.steps * m.cyclesPerStep +
           counts.pixels * m.cyclesPerPixel;
}

int64_t period_nanoseconds(int machine, const RenderCounts& counts) {
    const PeriodMachine& m = periodMachines[machine];
    if (m.clockHz == 0) return 0;
    const int64_t cycles = period_cycles(machine, counts);
    constexpr int64_t NS = 1'000'000'000;
    // Whole seconds and the rest apart, so nothing overflows.
    const int64_t seconds = cycles / m.clockHz;
    constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max() / NS - 1;
    if (seconds >= LIMIT) return LIMIT * NS;
    return seconds * NS + cycles % m.clockHz * NS / m.clockHz;
}
