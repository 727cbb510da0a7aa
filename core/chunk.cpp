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
