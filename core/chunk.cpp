// SPDX-License-Identifier: MIT
#include "core/chunk.h"

#include <algorithm>

#include "core/exact.h"

int chunk_counts(const ChunkJob& job, int64_t chunk, int16_t* counts) {
    const int row = static_cast<int>(chunk / job.chunksPerRow) + 1;
    const int first = static_cast<int>(chunk % job.chunksPerRow) * job.chunkSamples + 1;
    const int size = std::min(job.chunkSamples, job.numX - 1 - first);
    float re[CHUNK_SAMPLES], im[CHUNK_SAMPLES];
    // Each sample is computed afresh from its row or column number; the
    // product of a 15-bit count and a float step is exact in double.
    const float sampleIm = exact_sum_float(static_cast<double>(row) * job.planeStepY, job.baseIm);
    for (int n = 0; n < size; ++n) {
        re[n] = exact_sum_float(static_cast<double>(first + n) * job.planeStepX, job.baseRe);
        im[n] = sampleIm;
    }
    kernel_escape_counts(job.kernel, re, im, size, job.iterations, job.threshold, counts);
    return size;
}

void chunk_warm_up(Kernel kernel) {
    // Rows 134 to 165 of the defaults' 400 x 300 grid: counts from a few
    // steps to the full 60, so every path of the kernel runs, and work enough
    // (12 736 samples) for Chromium to ask for the optimized code, which one
    // row is not; some milliseconds at start-up.
    constexpr int NUM_X = 400, NUM_Y = 300, FIRST_ROW = 134, ROWS = 32;
    ChunkJob job{};
    job.numX = NUM_X;
    job.iterations = 60;
    job.threshold = escape_threshold(1.0e15f);
    job.baseRe = -2.2f;
    job.baseIm = -1.7f;
    job.planeStepX = exact_plane_step(1.2, -2.2, NUM_X);
    job.planeStepY = exact_plane_step(1.7, -1.7, NUM_Y);
    job.chunkSamples = NUM_X - 2;
    job.chunksPerRow = 1;
    job.chunks = NUM_Y - 2;
    job.kernel = kernel;
    static int16_t counts[NUM_X - 2];
    for (int row = FIRST_ROW; row < FIRST_ROW + ROWS; ++row)
        chunk_counts(job, row - 1, counts);
}
