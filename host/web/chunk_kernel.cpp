// SPDX-License-Identifier: MIT
#include "host/web/chunk_kernel.h"

#include "core/chunk.h"
#include "core/kernels.h"

// Holds one drawing's job and computes its chunks on request into a single shared buffer. A job
// must be accepted before chunks can be asked for, and each chunk computed overwrites the last
// one's counts, so they must be read or copied first.
static ChunkJob job;
static bool jobValid = false;
static int16_t counts[CHUNK_SAMPLES];

int web_kernel_job(int numX, int iterations, double threshold, double baseRe, double baseIm,
                   double planeStepX, double planeStepY, int chunkSamples, int chunksPerRow,
                   int chunks, int kernel) {
    // The sizes a drawing makes (render.cpp); anything else would run a chunk
    // past the counts' room.
    jobValid = numX >= 3 && numX <= 32767 && iterations >= 0 && iterations <= 32767 &&
               chunkSamples >= 1 && chunkSamples <= CHUNK_SAMPLES && chunksPerRow >= 1 &&
               static_cast<int64_t>(chunksPerRow) * chunkSamples < numX - 2 + chunkSamples &&
               static_cast<int64_t>(chunksPerRow) * chunkSamples >= numX - 2 && chunks >= 0;
    // A row has numX - 2 samples and chunksPerRow must be that over chunkSamples, rounded up: 638
    // samples in chunks of 64 need exactly 10. After a refusal the old job's fields remain, but
    // jobValid blocks their use.
    if (!jobValid) return 0;
    job.numX = numX;
    job.iterations = static_cast<int16_t>(iterations);
    job.threshold = threshold;
    job.baseRe = static_cast<float>(baseRe);
    job.baseIm = static_cast<float>(baseIm);
    job.planeStepX = static_cast<float>(planeStepX);
    job.planeStepY = static_cast<float>(planeStepY);
    job.chunkSamples = chunkSamples;
    job.chunksPerRow = chunksPerRow;
    job.chunks = chunks;
    // The range check comes before the cast, so an unknown number becomes Portable.
    const Kernel wanted = kernel >= 0 && kernel <= static_cast<int>(Kernel::Neon)
                              ? static_cast<Kernel>(kernel)
                              : Kernel::Portable;
    // A known kernel that is not available here also falls back to Portable.
    job.kernel = kernel_available(wanted) ? wanted : Kernel::Portable;
    return 1;
}

int web_kernel_chunk(int chunk) {
    if (!jobValid || chunk < 0 || chunk >= job.chunks) return -1;
    return chunk_counts(job, chunk, counts);
}

const int16_t* web_kernel_counts() {
    return counts;
}

void web_kernel_warm_up() {
    chunk_warm_up(kernel_best());
}
