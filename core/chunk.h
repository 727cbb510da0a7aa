// SPDX-License-Identifier: MIT
// A drawing's samples in chunks, and what computes the escape counts of any
// one of them wherever it runs.
//
// The drawing loop (render.cpp) takes a drawing's counts chunk by chunk, in
// its own order: chunk k is a run of at most CHUNK_SAMPLES samples of one
// row, row k / chunksPerRow + 1 from column (k % chunksPerRow) * chunkSamples
// + 1. A ChunkJob holds all a helper needs to compute any chunk of one
// drawing, so the native renderer's worker threads and the web page's Web
// Workers (host/web/chunk_kernel.cpp) run the same chunk_counts, and every
// helper gives the counts the loop would.
#pragma once

#include <cstdint>

#include "core/kernels.h"

constexpr int CHUNK_SAMPLES = 2048;

struct ChunkJob {
    int numX;
    int16_t iterations;
    double threshold;
    float baseRe, baseIm, planeStepX, planeStepY;
    int chunkSamples;
    int chunksPerRow;
    int64_t chunks;
    Kernel kernel;
};

// The counts of one chunk into counts[0 .. returned size).
int chunk_counts(const ChunkJob& job, int64_t chunk, int16_t* counts);
// Runs the kernel over part of the start-up view and forgets the counts: a
// machine that compiles code as it first runs it (a browser's wasm) then has
// the optimized kernel ready for the first drawing (render_warm_up, and each
// of the page's workers).
void chunk_warm_up(Kernel kernel);

// A build without threads (the web page's) takes the counts from its host,
// which may compute them elsewhere (the page's Web Workers); the host defines
// these, and the drawing loop computes whatever the host does not give it.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define EGABROT_HOST_CHUNKS 1
// A drawing starts: the host may compute chunks 1 .. job.chunks - 1 (the
// first is the loop's own). False: it computes none of them.
bool host_chunks_begin(const ChunkJob& job);
// What the host gives for a chunk the loop asks for.
enum class HostChunk {
    Given, // its counts are in counts
    Late,  // not yet, and long overdue: the loop computes this one itself
    Lost,  // they will not come (the host lost its workers): the loop
           // computes this chunk and the rest itself
};
// The counts of `chunk` into counts (CHUNK_SAMPLES of room); the host may let
// the browser run until they come, or until it gives up on them.
HostChunk host_chunk_take(int64_t chunk, int16_t* counts);
// The loop has drawn `chunk`: the host may compute one further ahead.
void host_chunk_done(int64_t chunk);
// The drawing has ended (done, stopped, or unwound through a poll).
void host_chunks_end();
#else
#define EGABROT_HOST_CHUNKS 0
#endif
