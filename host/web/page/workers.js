// SPDX-License-Identifier: MIT
// The page's Web Workers: they compute a drawing's escape counts ahead of
// the drawing loop, on every core, with no special headers from the host.
//
// The explorer draws on the page's thread, one sample and one poll at a
// time, as everywhere. Its renderer hands each drawing's job to this pool
// (chunk_bridge.cpp: Module.egabrotWorkers) and takes the chunks' counts in its own
// order: take() gives a chunk that has come, wait() lets the browser run
// until it comes (an Asyncify sleep, never a busy wait) or until it is late,
// done() says a chunk is drawn, end() that the drawing ended. The workers
// run the kernel module (egabrot-kernel.wasm), compiled once here and handed
// to each of them (kernel_worker.js); they run chunk_counts, as the drawing
// loop does, so the pixels, the polls and where STOP lands are the same
// whatever the number of workers, and whoever computed a chunk. Between
// drawings they get no message and sleep.
//
// Pieces of a few chunks go out in the drawing's order, a few to each worker
// at the start, then one more to each worker as it answers, at most 2 MiB of
// counts ahead of the drawing loop. So a worker the system keeps from running
// for a while (some milliseconds, now and then, even with cores to spare)
// holds only the pieces it was given: the others go on past it, and the
// loop computes what it holds up itself once it is late. A worker that
// fails (or a kernel module this browser cannot compile: no wasm SIMD) ends
// the pool: the chunk the loop waits for and all later ones are then
// computed on the page's thread, with the same pixels.
//
// Where the page is cross-origin isolated, the workers share a ring of
// counts with the loop instead (shared_ring.js, shared_pool.js): they claim
// chunks one at a time as the native worker threads do, and the loop's
// thread handles no message at all.
import { ringPool } from './shared_pool.js';
import { RING_BYTES, chunkSize, sharingAvailable } from './shared_ring.js';

// Counts computed ahead of the drawing loop at most: 2 MiB of them, as the
// native ring's 512 chunks of 2048, whatever the grid. A drawing's chunks
// are shorter where its iterations are many, so more of them fit.
const AHEAD_COUNTS = 512 * 2048;
// A piece carries about this many steps at the worst (every sample at the
// iteration limit): up to a millisecond or so of work, against some tens of
// microseconds of the page's thread for its two messages, which is the
// drawing's bottleneck (pieces of half this were 10 to 15 % slower on the
// heavy view).
const PIECE_STEPS = 1 << 21;
// And at most this many chunks, so that cheap rows (the start-up view's)
// still reach the drawing loop a few at a time.
const PIECE_CHUNKS = 8;
// Pieces sent to one worker and not yet answered. The page's thread reads
// answers only when the drawing loop gives the browser a turn, so each
// worker keeps some work in hand meanwhile; more would leave more with a
// worker that stalls.
const QUEUED_PER_WORKER = 3;
// The drawing loop takes chunks in order, so a chunk the loop has waited
// this long for is late: the loop computes it itself, and the rest of its
// piece too, each after one turn of the browser in case it came meanwhile;
// the worker's counts, when they come, are dropped.
const LATE_MS = 1;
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
/** @param {number} count
    @param {{ kernelUrl?: string, workerUrl?: string, onFailure?: (text: string) => void }} [options] */
export function startWorkers(count, { kernelUrl = 'egabrot-kernel.wasm', workerUrl = 'kernel_worker.js',
                                      onFailure = () => {} } = {}) {
  const workers = [];
  const ringBuffer = count > 0 && sharingAvailable() ? new SharedArrayBuffer(RING_BYTES) : null;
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

  // Sends `w` pieces until it holds `most` or none is left within the room
  // ahead. A worker's first piece of a drawing carries the job.
  function topUp(w, most = QUEUED_PER_WORKER) {
    const limit = Math.min(job.params.chunks, job.consumed + job.ahead);
    job.blocked = job.next >= limit && limit < job.params.chunks;
    while (w.queued < most && job.next < limit) {
      // The first round gives each worker one chunk, so that the loop's
      // first waits are for one chunk each, not for a piece.
      const size = job.next <= job.team.length ? 1 : job.size;
      const count = Math.min(size, limit - job.next);
      const message = { gen: job.gen, first: job.next, count };
      if (w.gen !== job.gen) {
        message.job = job.params;
        w.gen = job.gen;
      }
      w.worker.postMessage(message);
      ++w.queued;
      job.pieceEnds[job.next] = job.next + count;
      job.next += count;
      job.blocked = job.next >= limit && limit < job.params.chunks;
    }
  }

  // The end of the piece that holds `chunk`: pieces are at most
  // PIECE_CHUNKS long.
  function pieceEnd(chunk) {
    for (let first = chunk; first > chunk - PIECE_CHUNKS && first > 0; --first)
      if (job.pieceEnds[first]) return job.pieceEnds[first];
    return chunk + 1;
  }

  function answer(w, message) {
    if (message.failed) { fail('a drawing worker failed: ' + message.failed); return; }
    if (message.ready) { w.ready = true; ++ready; return; }
    --w.queued;
    if (!job || message.gen !== job.gen) return;
    // Each chunk's own samples, which is all take() copies.
    const stride = job.params.chunkSamples;
    for (let i = 0; i < message.count; ++i) {
      const at = i * stride;
      job.results[message.first + i] = message.counts.subarray(at, at + chunkSize(job.params, message.first + i));
    }
    if (job.waiter && job.results[job.waitingFor]) job.waiter();
    topUp(w);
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
        worker = new Worker(workerUrl, { type: 'module' });
      } catch (error) {
        fail('the drawing workers cannot start: ' + error.message);
        return;
      }
      const w = { worker, ready: false, queued: 0, gen: 0 };
      worker.onmessage = (e) => answer(w, e.data);
      worker.onerror = (e) => { e.preventDefault(); fail('a drawing worker failed: ' + (e.message || 'error')); };
      worker.onmessageerror = () => fail('a drawing worker\'s message could not be read');
      worker.postMessage({ module, ring: ringBuffer });
      workers.push(w);
    }
  }
  if (count > 0) start();

  // A turn of the browser, without a timer's clamping.
  const turnChannel = new MessageChannel();
  let turnWaiter = null;
  turnChannel.port1.onmessage = () => { if (turnWaiter) turnWaiter(); };

  if (ringBuffer) return ringPool(ringBuffer, { failed: () => failed, ready: () => ready });
  return {
    get ready() { return ready; },
    shared: false,
    get fromWorkers() { return fromWorkers; },
    // A drawing starts; its chunks 1 and on go to the workers ready now.
    // 0: no worker is ready, and the loop computes every chunk itself.
    begin(params) {
      job = null;
      if (failed || ready === 0) return 0;
      const width = Math.max(1, Math.min(params.chunkSamples, params.numX - 2));
      const size = Math.max(1, Math.min(PIECE_CHUNKS,
                                        Math.floor(PIECE_STEPS / (width * Math.max(1, params.iterations)))));
      const team = workers.filter((w) => w.ready);
      job = { gen: ++gen, params, team, size, ahead: Math.max(1, Math.floor(AHEAD_COUNTS / params.chunkSamples)),
              next: 1, consumed: 0, results: [], waiter: null, waitingFor: -1, lateUntil: 0, pieceEnds: [],
              blocked: false, helped: -1, own: new Set() };
      fromWorkers = 0;
      // Round by round, so that the first pieces are spread over all of
      // them. A worker may still hold pieces of an earlier drawing.
      for (let round = 1; round <= QUEUED_PER_WORKER; ++round)
        for (const w of team) topUp(w, round);
      return 1;
    },
    // 1: the counts of `chunk` are copied into heap16 at offset; 0: not yet;
    // -1: they will not come (the pool ended).
    take(chunk, heap16, offset) {
      if (failed || !job) return -1;
      const counts = job.results[chunk];
      if (!counts) return 0;
      heap16.set(counts, offset);
      job.results[chunk] = undefined;
      if (!job.own.delete(chunk)) ++fromWorkers;
      return 1;
    },
    // A chunk no worker was given, for the loop to compute before it waits
    // for `chunk`: one a wait, since the workers' answers, which may hold
    // `chunk`, are read only once the loop lets the browser run.
    help(chunk) {
      if (failed || !job || job.results[chunk] || job.helped === chunk) return -1;
      const limit = Math.min(job.params.chunks, job.consumed + job.ahead);
      if (job.next >= limit) return -1;
      job.helped = chunk;
      job.pieceEnds[job.next] = job.next + 1;
      return job.next++;
    },
    put(chunk, counts) {
      if (!job) return;
      job.results[chunk] = counts.slice();
      job.own.add(chunk);
    },
    // Resolves when the chunk comes, or when it is late (take() still has
    // nothing then).
    wait(chunk) {
      if (failed || !job || job.results[chunk]) return Promise.resolve();
      // A chunk no worker was given (every one holds all it may: they are
      // stalled, or hung) will not come: the loop computes it at once.
      if (chunk >= job.next) for (const w of job.team) topUp(w);
      if (chunk >= job.next) return Promise.resolve();
      const inLatePiece = chunk < job.lateUntil;
      return new Promise((resolve) => {
        let timer = null;
        const done = () => {
          clearTimeout(timer);
          turnWaiter = null;
          if (job) { job.waiter = null; job.waitingFor = -1; }
          resolve();
        };
        job.waitingFor = chunk;
        job.waiter = done;
        if (inLatePiece) {
          turnWaiter = done;
          turnChannel.port2.postMessage(0);
        } else {
          timer = setTimeout(() => {
            if (job && !job.results[chunk]) job.lateUntil = pieceEnd(chunk);
            done();
          }, LATE_MS);
        }
      });
    },
    done(chunk) {
      if (!job) return;
      job.consumed = chunk + 1;
      // The room ahead held the pieces back: a quarter of it is free again.
      if (job.blocked && job.next - job.consumed <= job.ahead * 3 / 4)
        for (const w of job.team) topUp(w);
    },
    end() {
      if (!job) return;
      if (job.waiter) job.waiter();
      job = null;
    },
  };
}
