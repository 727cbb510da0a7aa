// SPDX-License-Identifier: MIT
// The page's Web Workers: they compute a drawing's escape counts ahead of
// the drawing loop, on every core, with no special headers from the host.
//
// The explorer draws on the page's thread, one sample and one poll at a
// time, as everywhere. Its renderer hands each drawing's job to this pool
// (web.cpp: Module.egabrotWorkers) and takes the chunks' counts in its own
// order: take() gives a chunk that has come, wait() lets the browser run
// until it comes (an Asyncify sleep, never a busy wait), done() says a chunk
// is drawn, end() that the drawing ended. The workers run the kernel module
// (egabrot-kernel.wasm), compiled once here and handed to each of them
// (kernel_worker.js); they run chunk_counts, as the drawing loop does, so
// the pixels, the polls and where STOP lands are the same whatever the
// number of workers. Between drawings they get no message and sleep.
//
// Chunks go out in batches, in the drawing's order, each to the worker with
// the fewest batches in hand; at most RING_CHUNKS chunks lie ahead of the
// drawing loop. A worker that fails (or a kernel module this browser cannot
// compile: no wasm SIMD) ends the pool: the chunk the loop waits for and all
// later ones are then computed on the page's thread, with the same pixels.

// Chunks computed ahead of the drawing loop at most: 512 chunks of at most
// 2048 counts are 2 MiB, whatever the grid.
const RING_CHUNKS = 512;
// A batch carries about this many steps at the worst (every sample at the
// iteration limit): some hundred microseconds of work, against a few
// microseconds for its two messages.
const BATCH_STEPS = 1 << 20;
// Batches sent to one worker and not yet answered. The page's thread reads
// answers only when the drawing loop gives the browser a turn, so each
// worker keeps work in hand meanwhile.
const QUEUED_PER_WORKER = 4;
// More workers than this bring nothing: the drawing loop's own pace caps it.
export const MAX_WORKERS = 64;

// The number of workers the page starts: one a core besides the page's own
// thread, or ?workers=N (0 draws on the page's thread alone).
export function workerCount(params) {
  if (typeof Worker !== 'function' || typeof WebAssembly !== 'object') return 0;
  if (params.has('workers')) {
    const n = Number(params.get('workers'));
    return Number.isInteger(n) && n >= 0 ? Math.min(n, MAX_WORKERS) : 0;
  }
  return Math.max(1, Math.min((navigator.hardwareConcurrency || 2) - 1, MAX_WORKERS));
}

// Starts `count` workers; the pool is usable at once and draws with the
// workers that are ready. onFailure(text) hears once why the pool ended.
export function startWorkers(count, { kernelUrl = 'egabrot-kernel.wasm', workerUrl = 'kernel_worker.js',
                                      onFailure = () => {} } = {}) {
  const workers = [];
  let ready = 0;
  let failed = false;
  let gen = 0;
  let job = null;          // the drawing in progress
  let fromWorkers = 0;     // chunks of the last drawing the workers computed

  function fail(text) {
    if (failed) return;
    failed = true;
    for (const w of workers) w.worker.terminate();
    workers.length = 0;
    ready = 0;
    if (job && job.waiter) job.waiter();
    onFailure(text);
  }

  function dispatch() {
    if (!job) return;
    const limit = Math.min(job.params.chunks, job.consumed + RING_CHUNKS);
    while (job.next < limit) {
      let best = null;
      for (const w of workers) if (w.ready && (!best || w.queued < best.queued)) best = w;
      if (!best || best.queued >= QUEUED_PER_WORKER) return;
      // The first round gives each worker one chunk, so the drawing loop's
      // first wait is for one chunk, not for a batch.
      const batch = job.next <= workers.length ? 1 : job.batch;
      const count = Math.min(batch, limit - job.next);
      best.worker.postMessage({ gen: job.gen, job: job.params, first: job.next, count });
      ++best.queued;
      job.next += count;
    }
  }

  function answer(w, message) {
    if (message.failed) { fail('a drawing worker failed: ' + message.failed); return; }
    if (message.ready) { w.ready = true; ++ready; return; }
    --w.queued;
    if (job && message.gen === job.gen) {
      const stride = job.params.chunkSamples;
      for (let i = 0; i < message.count; ++i)
        job.results.set(message.first + i, message.counts.subarray(i * stride, (i + 1) * stride));
      if (job.waiter && job.results.has(job.waitingFor)) job.waiter();
    }
    dispatch();
  }

  async function start() {
    let module;
    try {
      const response = await fetch(kernelUrl);
      if (!response.ok) throw new Error(kernelUrl + ': ' + response.status);
      module = await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      fail('the drawing workers cannot start: ' + error.message);
      return;
    }
    for (let n = 0; n < count && !failed; ++n) {
      let worker;
      try {
        worker = new Worker(workerUrl);
      } catch (error) {
        fail('the drawing workers cannot start: ' + error.message);
        return;
      }
      const w = { worker, ready: false, queued: 0 };
      worker.onmessage = (e) => answer(w, e.data);
      worker.onerror = (e) => { e.preventDefault(); fail('a drawing worker failed: ' + (e.message || 'error')); };
      worker.onmessageerror = () => fail('a drawing worker\'s message could not be read');
      worker.postMessage({ module });
      workers.push(w);
    }
  }
  if (count > 0) start();

  return {
    get ready() { return ready; },
    get fromWorkers() { return fromWorkers; },
    // A drawing starts; its chunks 1 and on go to the workers. 0: no worker
    // is ready, and the loop computes every chunk itself.
    begin(params) {
      job = null;
      if (failed || ready === 0) return 0;
      const width = Math.max(1, Math.min(params.chunkSamples, params.numX - 2));
      job = { gen: ++gen, params, next: 1, consumed: 0, results: new Map(),
              batch: Math.max(1, Math.floor(BATCH_STEPS / (width * Math.max(1, params.iterations)))),
              waiter: null, waitingFor: -1 };
      fromWorkers = 0;
      dispatch();
      return 1;
    },
    // 1: the counts of `chunk` are copied into heap16 at offset; 0: not yet;
    // -1: they will not come (the pool ended).
    take(chunk, heap16, offset) {
      if (failed || !job) return -1;
      const counts = job.results.get(chunk);
      if (!counts) return 0;
      heap16.set(counts, offset);
      job.results.delete(chunk);
      ++fromWorkers;
      return 1;
    },
    wait(chunk) {
      if (failed || !job || job.results.has(chunk)) return Promise.resolve();
      dispatch();
      return new Promise((resolve) => {
        job.waitingFor = chunk;
        job.waiter = () => { if (job) { job.waiter = null; job.waitingFor = -1; } resolve(); };
      });
    },
    done(chunk) {
      if (!job) return;
      job.consumed = chunk + 1;
      dispatch();
    },
    end() {
      if (job && job.waiter) job.waiter();
      job = null;
    },
  };
}
