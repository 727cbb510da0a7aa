// The escape-time renderer: the START command.
//
// render_set samples the current window on a grid of numX columns by numY
// rows, iterates z <- z^2 + c for each sample and sets one pixel in the plot
// area for each sample that escaped early enough, in colour escapeCount mod 7
// + 9. After every sample it polls: a press on STOP or the key t ends the
// run. Sample points and iterates are floats; every expression is evaluated
// in x87 extended precision (long double) and rounded once when stored, which
// is what gives the picture its exact pixels.
#pragma once

#include <cstdint>

#include "core/explorer.h"
#include "panel/layout.h" // RENDER_ORIGIN_X/Y, RENDER_SPAN_X/Y: where the samples fall

void render_set(ExplorerState& state);

// The sample loops of render_set alone: no captions, no polls. For the
// benchmarks, which weigh the cost of polling against the drawing.
void render_set_unpolled(ExplorerState& state);

// Steps sample point c takes until |z| reaches escapeBound, from 1 to
// iterations; iterations when it never does (also when iterations < 1).
int16_t escape_count(float sampleRe, float sampleIm, int16_t iterations, float escapeBound);
