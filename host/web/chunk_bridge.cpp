// SPDX-License-Identifier: MIT
// The drawing loop's chunks (core/chunk.h) computed by the page's Web
// Workers (page/workers.js) with the kernel module (chunk_kernel.h).
// Without them (no Worker, no wasm SIMD, a worker failed, ?workers=0)
// begin says 0 and the drawing loop computes every chunk on the page's own
// thread.
#include <emscripten.h>

#include <climits>

#include "core/chunk.h"
#include "host/web/web.h"

EM_JS(int, page_chunks_begin,
      (int numX, int iterations, double threshold, double baseRe, double baseIm, double stepX,
       double stepY, int chunkSamples, int chunksPerRow, int chunks, int kernel),
      {
          const workers = Module.egabrotWorkers;
          return workers ? workers.begin({numX, iterations, threshold, baseRe, baseIm, stepX, stepY,
                                          chunkSamples, chunksPerRow, chunks, kernel})
                         : 0;
      });

// 1: the chunk's counts are copied to `counts`; 0: not there yet; -1: they
// will not come.
EM_JS(int, page_chunk_take, (int chunk, int16_t* counts),
      { return Module.egabrotWorkers.take(chunk, HEAP16, counts >> 1); });

// Lets the browser run until the chunk's counts come, the pool gives up on
// them, or the workers fail.
EM_ASYNC_JS(void, page_chunk_wait, (int chunk), { await Module.egabrotWorkers.wait(chunk); });

EM_JS(void, page_chunk_done, (int chunk), { Module.egabrotWorkers.done(chunk); });

// A chunk ahead that no worker has yet, now the loop's to compute while it
// waits for `chunk`, or -1 (`chunk` has come, or none is free).
EM_JS(int, page_chunk_help, (int chunk), { return Module.egabrotWorkers.help(chunk); });

// The counts of a chunk the loop computed for the pool (page_chunk_help).
EM_JS(void, page_chunk_put, (int chunk, const int16_t* counts, int size),
      { Module.egabrotWorkers.put(chunk, HEAP16.subarray(counts >> 1, (counts >> 1) + size)); });

EM_JS(void, page_chunks_end, (), { Module.egabrotWorkers.end(); });

// The drawing the workers compute chunks of, for the chunks the loop
// computes for them while it waits.
static ChunkJob chunkJob;

// A drawing's chunks by the page's workers. A chunk number fits an int:
// at most 16 chunks a row of 32765 rows.
bool host_chunks_begin(const ChunkJob& job) {
    if (job.chunks > INT_MAX) return false;
    chunkJob = job;
    return page_chunks_begin(job.numX, job.iterations, job.threshold, job.baseRe, job.baseIm,
                             job.planeStepX, job.planeStepY, job.chunkSamples, job.chunksPerRow,
                             static_cast<int>(job.chunks), static_cast<int>(job.kernel)) != 0;
}

// Asking for a chunk that is not there yet sleeps in the browser (Asyncify)
// until a worker's message brings it, or until the pool gives up on it (a
// worker the system has not let run for a while): the page's thread never
// spins, and one stalled worker does not hold the drawing up.
HostChunk host_chunk_take(int64_t chunk, int16_t* counts) {
    static int16_t helped[CHUNK_SAMPLES];
    for (bool waited = false;; waited = true) {
        const int got = page_chunk_take(static_cast<int>(chunk), counts);
        if (got > 0) return HostChunk::Given;
        if (got < 0) return HostChunk::Lost;
        if (waited) return HostChunk::Late;
        // Meanwhile the loop computes chunks ahead that no worker has, as
        // the native loop does, up to the browser's next turn.
        bool helping = false;
        for (int ahead;
             !web_turn_due() && (ahead = page_chunk_help(static_cast<int>(chunk))) >= 0;) {
            page_chunk_put(ahead, helped, chunk_counts(chunkJob, ahead, helped));
            helping = true;
        }
        // A worker sharing memory with the page may have stored the chunk
        // meanwhile (which is what ends the help): taken now, it costs no
        // wait, which unwinds the explorer to the browser and back.
        if (helping && page_chunk_take(static_cast<int>(chunk), counts) > 0)
            return HostChunk::Given;
        page_chunk_wait(static_cast<int>(chunk));
    }
}

void host_chunk_done(int64_t chunk) {
    page_chunk_done(static_cast<int>(chunk));
}

void host_chunks_end() {
    page_chunks_end();
}
