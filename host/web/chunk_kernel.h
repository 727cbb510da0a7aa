// SPDX-License-Identifier: MIT
// The kernel module of the page's Web Workers: a drawing's chunk counts and
// nothing else.
//
// It is built as a bare wasm file (page/egabrot-kernel.wasm: no JavaScript
// glue, no imports, no Asyncify), which the page compiles once and hands to
// each worker (page/kernel_worker.js). A worker sets the drawing's job, then
// asks for chunks by number and posts their counts back to the page, where
// the drawing loop takes them in its order (chunk_bridge.cpp, host_chunk_take). The
// counts are chunk_counts' (core/chunk.h), the same function the drawing
// loop runs, so a worker's counts are the loop's own.
#pragma once

#include <cstdint>

extern "C" {
// The drawing's job, as ChunkJob holds it (the kernel by its Kernel number).
// Returns 0 for a job no drawing makes (a chunk wider than CHUNK_SAMPLES,
// no row or column): chunks of it then give -1.
int web_kernel_job(int numX, int iterations, double threshold, double baseRe, double baseIm,
                   double planeStepX, double planeStepY, int chunkSamples, int chunksPerRow,
                   int chunks, int kernel);
// Computes one chunk into web_kernel_counts(); returns the number of counts,
// or -1 for a chunk outside the job.
int web_kernel_chunk(int chunk);
const int16_t* web_kernel_counts();
// chunk_warm_up with the page's kernel, once the worker has the module.
void web_kernel_warm_up();
}
