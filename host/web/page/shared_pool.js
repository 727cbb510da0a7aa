// SPDX-License-Identifier: MIT
// The drawing loop's side of the shared ring (shared_ring.js), used by
// workers.js where the page is cross-origin isolated: the same calls as its
// pool of messages (begin, take, wait, done, end), with no message at all.
//
// take() reads a slot the workers filled; wait() sleeps on that slot
// (Atomics.waitAsync, never a busy wait) until a worker stores the chunk,
// or until it is late: the loop then computes it itself. A late chunk a
// worker still holds keeps its slot from being claimed again until the
// worker has stored it, so no two writers ever share a slot.
import * as ring from './shared_ring.js';

// A chunk the loop has waited this long for is late (workers.js: LATE_MS).
const LATE_MS = 1;
// The claim limit is raised once this share of the ring is free again.
const RAISE_SHARE = 8;

// The pool over `buffer`; `failed()` and `ready()` are the workers' state.
export function ringPool(buffer, { failed, ready }) {
  const shared = ring.sharedRing(buffer);
  const { ints, doubles } = shared;
  let gen = 0;
  let job = null;
  let fromWorkers = 0;

  function lateClaim(chunk) {
    const b = job.b;
    // Unclaimed: now no worker ever will. Claimed: its slot is held.
    if (Atomics.compareExchange(ints, b + ring.NEXT, chunk, chunk + 1) !== chunk) job.lateHeld.push(chunk);
  }

  return {
    get ready() { return ready(); },
    shared: true,
    get fromWorkers() { return fromWorkers; },
    begin(params) {
      job = null;
      if (failed() || ready() === 0) return 0;
      const g = gen + 1, r = g & 1, b = shared.base(r), d = shared.doubleBase(r);
      // A worker may still write into this region (a drawing two back).
      if (Atomics.load(ints, b + ring.BUSY) !== 0) return 0;
      gen = g;
      const slots = Math.min(ring.MAX_SLOTS, Math.floor(ring.RING_COUNTS / params.chunkSamples));
      ints[b + ring.NUM_X] = params.numX;
      ints[b + ring.ITERATIONS] = params.iterations;
      ints[b + ring.CHUNK_SAMPLES] = params.chunkSamples;
      ints[b + ring.CHUNKS_PER_ROW] = params.chunksPerRow;
      ints[b + ring.CHUNKS] = params.chunks;
      ints[b + ring.KERNEL] = params.kernel;
      ints[b + ring.SLOTS] = slots;
      doubles[d + ring.THRESHOLD] = params.threshold;
      doubles[d + ring.BASE_RE] = params.baseRe;
      doubles[d + ring.BASE_IM] = params.baseIm;
      doubles[d + ring.STEP_X] = params.stepX;
      doubles[d + ring.STEP_Y] = params.stepY;
      shared.ready[r].fill(-1, 0, slots);
      Atomics.store(ints, b + ring.NEXT, 1);
      Atomics.store(ints, b + ring.LIMIT, Math.min(params.chunks, 1 + slots));
      Atomics.store(ints, b + ring.ACTIVE, 1);
      Atomics.store(ints, ring.GEN, g);
      Atomics.notify(ints, ring.GEN);
      job = { r, b, slots, chunkSamples: params.chunkSamples, chunks: params.chunks,
              numX: params.numX, chunksPerRow: params.chunksPerRow,
              ready: shared.ready[r], counts: shared.counts[r], lateHeld: [], own: new Set() };
      fromWorkers = 0;
      return 1;
    },
    take(chunk, heap16, offset) {
      if (failed() || !job) return -1;
      const slot = chunk % job.slots;
      if (Atomics.load(job.ready, slot) !== chunk) return 0;
      // The chunk's own samples alone: a row's last chunk may be shorter,
      // and a whole row is often far shorter than the slot.
      const at = slot * job.chunkSamples;
      heap16.set(job.counts.subarray(at, at + ring.chunkSize(job, chunk)), offset);
      if (!job.own.delete(chunk)) ++fromWorkers;
      return 1;
    },
    // A chunk ahead for the loop to compute while it waits for `chunk`,
    // claimed as a worker claims one; -1 once `chunk` is there, or when none
    // may be claimed now.
    help(chunk) {
      if (failed() || !job) return -1;
      if (Atomics.load(job.ready, chunk % job.slots) === chunk) return -1;
      for (;;) {
        const next = Atomics.load(ints, job.b + ring.NEXT);
        if (next >= job.chunks || next >= Atomics.load(ints, job.b + ring.LIMIT)) return -1;
        if (Atomics.compareExchange(ints, job.b + ring.NEXT, next, next + 1) === next) return next;
      }
    },
    // The loop's counts of a chunk help() gave it, into the ring.
    put(chunk, counts) {
      if (!job) return;
      const slot = chunk % job.slots;
      job.counts.set(counts, slot * job.chunkSamples);
      Atomics.store(job.ready, slot, chunk);
      job.own.add(chunk);
    },
    // Resolves when a worker has stored the chunk, or when it is late. A
    // chunk no worker has claimed yet (they are all busy, or still waking)
    // the loop claims and computes at once, as the native loop does.
    wait(chunk) {
      if (failed() || !job) return Promise.resolve();
      const slot = chunk % job.slots;
      const held = Atomics.load(job.ready, slot);
      if (held === chunk) return Promise.resolve();
      if (Atomics.compareExchange(ints, job.b + ring.NEXT, chunk, chunk + 1) === chunk) return Promise.resolve();
      const waiting = Atomics.waitAsync(job.ready, slot, held, LATE_MS);
      if (!waiting.async) return Promise.resolve();
      const mine = job;
      return waiting.value.then((outcome) => {
        if (outcome === 'timed-out' && job === mine && Atomics.load(mine.ready, slot) !== chunk) lateClaim(chunk);
      });
    },
    done(chunk) {
      if (!job) return;
      // A late chunk its worker has stored since frees its slot.
      if (job.lateHeld.length)
        job.lateHeld = job.lateHeld.filter((h) => Atomics.load(job.ready, h % job.slots) !== h);
      const from = Math.min(chunk + 1, ...job.lateHeld);
      const limit = Math.min(job.chunks, from + job.slots);
      const now = Atomics.load(ints, job.b + ring.LIMIT);
      if (limit > now && (limit === job.chunks || limit - now >= job.slots / RAISE_SHARE)) {
        Atomics.store(ints, job.b + ring.LIMIT, limit);
        Atomics.notify(ints, job.b + ring.LIMIT);
      }
    },
    end() {
      if (!job) return;
      Atomics.store(ints, job.b + ring.ACTIVE, 0);
      Atomics.notify(ints, job.b + ring.LIMIT);
      job = null;
    },
  };
}
