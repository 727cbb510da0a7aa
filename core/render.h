// SPDX-License-Identifier: MIT
// The escape-time renderer: the START command.
//
// render_set samples the current window on a grid of numX columns by numY
// rows, iterates z <- z^2 + c for each sample and sets one pixel in the plot
// area for each sample that escaped early enough, in colour escapeCount mod 7
// + 9. After every sample it polls: a press on STOP or the key t ends the
// run. Sample points and iterates are floats; every expression is evaluated
// as in extended precision (64-bit mantissa) and rounded once when stored,
// which is what gives the picture its exact pixels; exact.h emulates that on
// every machine, and the kernels of kernels.h iterate with it.
//
// Escape counts are computed ahead of the drawing loop by worker threads (in
// the web page's build, by the page's Web Workers through its host: see
// chunk.h), in the loop's order; the loop still polls after every sample and
// sets every pixel itself, so the thread count changes nothing but the speed.
#pragma once

#include <cstdint>

#include "core/explorer.h"
#include "core/kernels.h"
#include "panel/layout.h" // RENDER_ORIGIN_X/Y, RENDER_SPAN_X/Y: where the samples fall

void render_set(ExplorerState& state);
// Drawings that have come to their end, finished or stopped, since the
// program started. Only counted, never read by the explorer: a host learns
// from it that the command loop's next wait follows a drawing.
uint64_t render_drawings_ended();

// What the drawing loop has done, for a host that paces drawings by a model
// of a slower machine or times a movie by one. Observation only: the
// explorer never reads it, and nothing it does depends on it. The counts of a
// sample are in at its poll, its pixel (if it has one) once set.
struct RenderCounts {
    int64_t samples = 0; // samples polled for
    int64_t steps = 0;   // their escape counts, summed
    int64_t pixels = 0;  // pixels set
};
inline RenderCounts operator-(const RenderCounts& a, const RenderCounts& b) {
    return {a.samples - b.samples, a.steps - b.steps, a.pixels - b.pixels};
}
struct RenderProgress {
    RenderCounts total;    // every polled drawing of the process, the one under way included
    RenderCounts atStart;  // `total` when the last drawing began
    uint32_t drawings = 0; // drawings begun
    bool drawing = false;  // one is under way
};
extern RenderProgress renderProgress;

// Threads a drawing uses, the drawing loop's own included: 1 computes every
// count in the drawing loop, 0 (the default) one thread per processor.
// Takes effect at the next drawing.
void render_set_threads(int threads);
// The kernel the drawing uses (default: kernel_default()); one this processor
// lacks gives the portable kernel.
void render_set_kernel(Kernel kernel);

// The sample loops of render_set alone: no captions, no polls. For the
// benchmarks, which weigh the cost of polling against the drawing.
void render_set_unpolled(ExplorerState& state);

// Computes the counts of one row of the start-up view with the drawing's
// kernel and forgets them. A host whose machine compiles code as it first
// runs it (a browser's wasm: a quick tier first, the optimized code some tens
// of milliseconds later) calls it at start-up, so that the first drawing runs
// optimized code.
void render_warm_up();

// For the tests: the chunks of escape counts computed since the program
// started, by the workers and the drawing loop together (each chunk of a
// drawing once, none after its end); the chunks the last drawing was cut
// into; whether a drawing's job is still open to the workers (never once
// render_set has returned); and the workers the last drawing had.
int64_t render_chunks_computed();
int64_t render_chunks_planned();
bool render_job_active();
int render_workers();

// Steps sample point c takes until |z| reaches escapeBound, from 1 to
// iterations; iterations when it never does (also when iterations < 1).
int16_t escape_count(float sampleRe, float sampleIm, int16_t iterations, float escapeBound);
