// SPDX-License-Identifier: MIT
// One of the page's Web Workers (workers.js starts them, as a module): it
// runs the kernel module (egabrot-kernel.wasm, host/web/chunk_kernel.h) on a
// drawing's chunks and hands their escape counts to the page.
//
// Messages in: { module, ring } once, the compiled kernel module and, where
// the page is cross-origin isolated, the shared ring's buffer
// (shared_ring.js). With a ring the worker then claims chunks from it, one
// at a time in the drawing's order, and stores their counts there, sleeping
// on the ring's counters (Atomics.wait) between drawings; it reads no more
// messages. Without one, pieces come as messages { gen, job, first, count }:
// chunks first .. first + count - 1 of the drawing numbered gen, whose job
// comes with the first piece of it this worker gets. Out: { ready } or
// { failed: text } after the module, and for each piece
// { gen, first, count, counts }, chunk i's counts at i * job.chunkSamples
// (the array is transferred, not copied).
import * as ring from './shared_ring.js';

let kernel = null;
let jobGen = -1;
let stride = 0;

function setJob(job) {
  return kernel.web_kernel_job(job.numX, job.iterations, job.threshold, job.baseRe, job.baseIm,
                               job.stepX, job.stepY, job.chunkSamples, job.chunksPerRow,
                               job.chunks, job.kernel) === 1;
}

function piece({ gen, job, first, count }) {
  if (job) {
    if (!setJob(job)) throw new Error('a drawing job the kernel refuses');
    jobGen = gen;
    stride = job.chunkSamples;
  }
  // A piece of a drawing whose job this worker never had.
  if (gen !== jobGen) throw new Error('a piece of drawing ' + gen + ' without its job');
  const counts = new Int16Array(count * stride);
  for (let i = 0; i < count; ++i) {
    const size = kernel.web_kernel_chunk(first + i);
    if (size < 0) throw new Error('chunk ' + (first + i) + ' is outside the drawing');
    counts.set(new Int16Array(kernel.memory.buffer, kernel.web_kernel_counts(), size), i * stride);
  }
  postMessage({ gen, first, count, counts }, { transfer: [counts.buffer] });
}

// The drawing of region r from the ring's fields, into the kernel.
/** @param {ReturnType<typeof ring.sharedRing>} shared @param {number} r */
function ringJob(shared, r) {
  const { ints, doubles } = shared;
  const b = shared.base(r), d = shared.doubleBase(r);
  return setJob({ numX: ints[b + ring.NUM_X], iterations: ints[b + ring.ITERATIONS],
                  threshold: doubles[d + ring.THRESHOLD], baseRe: doubles[d + ring.BASE_RE],
                  baseIm: doubles[d + ring.BASE_IM], stepX: doubles[d + ring.STEP_X],
                  stepY: doubles[d + ring.STEP_Y], chunkSamples: ints[b + ring.CHUNK_SAMPLES],
                  chunksPerRow: ints[b + ring.CHUNKS_PER_ROW], chunks: ints[b + ring.CHUNKS],
                  kernel: ints[b + ring.KERNEL] });
}

// Claims and computes chunks of drawing `gen` until none is left, or the
// drawing ends. A chunk is claimed only with BUSY raised, and only while the
// drawing is the ring's and active, so the page never reuses a region while
// a worker may still write into it.
/** @param {ReturnType<typeof ring.sharedRing>} shared @param {number} gen */
function ringDrawing(shared, gen) {
  const r = gen & 1;
  const { ints } = shared;
  const b = shared.base(r);
  if (Atomics.load(ints, b + ring.ACTIVE) !== 1) return;
  if (!ringJob(shared, r)) {
    // The page may have moved on to another drawing in this region while
    // the job was read; a job it wrote whole and the kernel refuses is a
    // fault.
    if (Atomics.load(ints, ring.GEN) !== gen) return;
    throw new Error('a drawing job the kernel refuses');
  }
  const chunkSamples = ints[b + ring.CHUNK_SAMPLES];
  const chunks = ints[b + ring.CHUNKS];
  const slots = ints[b + ring.SLOTS];
  const ready = shared.ready[r], counts = shared.counts[r];
  for (;;) {
    Atomics.add(ints, b + ring.BUSY, 1);
    let chunk = -1;
    if (Atomics.load(ints, ring.GEN) === gen && Atomics.load(ints, b + ring.ACTIVE) === 1) {
      const next = Atomics.load(ints, b + ring.NEXT);
      const limit = Atomics.load(ints, b + ring.LIMIT);
      if (next >= chunks) {
        Atomics.sub(ints, b + ring.BUSY, 1);
        return;
      }
      if (next >= limit) {
        // The room ahead is full: sleep until the page raises the limit
        // (or ends the drawing, which raises nothing but wakes us).
        Atomics.sub(ints, b + ring.BUSY, 1);
        Atomics.wait(ints, b + ring.LIMIT, limit, 100);
        continue;
      }
      if (Atomics.compareExchange(ints, b + ring.NEXT, next, next + 1) === next) chunk = next;
    } else {
      Atomics.sub(ints, b + ring.BUSY, 1);
      return;
    }
    if (chunk >= 0) {
      const size = kernel.web_kernel_chunk(chunk);
      if (size < 0) throw new Error('chunk ' + chunk + ' is outside the drawing');
      const slot = chunk % slots;
      counts.set(new Int16Array(kernel.memory.buffer, kernel.web_kernel_counts(), size), slot * chunkSamples);
      Atomics.store(ready, slot, chunk);
      Atomics.notify(ready, slot);
    }
    Atomics.sub(ints, b + ring.BUSY, 1);
  }
}

// A worker with a ring: every drawing the page starts, for good.
function ringLoop(buffer) {
  const shared = ring.sharedRing(buffer);
  // -1: the drawing under way when this worker starts is joined at once.
  let seen = -1;
  for (;;) {
    Atomics.wait(shared.ints, ring.GEN, seen);
    seen = Atomics.load(shared.ints, ring.GEN);
    ringDrawing(shared, seen);
  }
}

onmessage = (e) => {
  const message = e.data;
  if (message.module) {
    WebAssembly.instantiate(/** @type {WebAssembly.Module} */ (message.module), {}).then((instance) => {
      kernel = /** @type {any} */ (instance.exports);
      kernel._initialize();
      // Some milliseconds of the kernel, so that the browser has its
      // optimized code ready for the first drawing.
      kernel.web_kernel_warm_up();
      postMessage({ ready: true });
      if (message.ring) ringLoop(message.ring);
    }).catch((error) => postMessage({ failed: String(error) }));
    return;
  }
  try {
    piece(message);
  } catch (error) {
    postMessage({ failed: String(error) });
  }
};
