// SPDX-License-Identifier: MIT
// The ring of chunk counts that the page's workers and its drawing loop
// share where the page is cross-origin isolated (its host sends the
// Cross-Origin-Opener-Policy and -Embedder-Policy headers), so that
// SharedArrayBuffer is there. Workers then claim chunks from a counter in
// the drawing's order and store their counts in the ring, as the native
// worker threads do, and the drawing loop reads them with no message at
// all: its thread, the drawing's bottleneck, only draws.
//
// The buffer holds two regions, one for drawings of even and one for odd
// numbers, so a worker still finishing a chunk of a stopped drawing writes
// where the next drawing does not read; a drawing whose region a worker is
// still busy in (two drawings begun within one chunk) goes without workers.
// Each region: its counters and job, the chunk each slot holds (-1 none),
// and the slots' counts, 2 MiB of them, as the native ring. Both sides use
// sharedRing(buffer) for the same views; kernel_worker.js runs the claiming
// side, workers.js the drawing loop's.

// Counts a region holds: the most the workers may run ahead of the loop.
export const RING_COUNTS = 512 * 2048;
// Slots of a region at most: a chunk holds 16 counts at least.
export const MAX_SLOTS = RING_COUNTS / 16;

// Int32 fields of a region, from its base in `ints`.
export const NEXT = 0;      // the next chunk to claim
export const LIMIT = 1;     // chunks below this may be claimed
export const BUSY = 2;      // workers holding a claimed chunk of this region
export const ACTIVE = 3;    // 1 while the drawing runs
export const NUM_X = 4;
export const ITERATIONS = 5;
export const CHUNK_SAMPLES = 6;
export const CHUNKS_PER_ROW = 7;
export const CHUNKS = 8;
export const KERNEL = 9;
export const SLOTS = 10;
const REGION_INTS = 16;
// ints[GEN]: the drawing under way; its region is GEN & 1.
export const GEN = 0;
// Float64 fields of a region, from its base in `doubles`.
export const THRESHOLD = 0, BASE_RE = 1, BASE_IM = 2, STEP_X = 3, STEP_Y = 4;
const REGION_DOUBLES = 8;

const INTS_BYTES = (1 + 2 * REGION_INTS) * 4 + 4; // rounded up to 8 for the doubles
const DOUBLES_BYTES = 2 * REGION_DOUBLES * 8;
const READY_BYTES = MAX_SLOTS * 4;
const COUNTS_BYTES = RING_COUNTS * 2;
export const RING_BYTES = INTS_BYTES + DOUBLES_BYTES + 2 * (READY_BYTES + COUNTS_BYTES);

// The views of a ring's buffer: `ints` (GEN, then each region's fields at
// base(r)), `doubles` (each region's at doubleBase(r)), and for region r
// ready[r] (Int32, the chunk in each slot) and counts[r] (Int16).
export function sharedRing(buffer) {
  const ints = new Int32Array(buffer, 0, INTS_BYTES / 4);
  const doubles = new Float64Array(buffer, INTS_BYTES, DOUBLES_BYTES / 8);
  const ready = [], counts = [];
  let at = INTS_BYTES + DOUBLES_BYTES;
  for (let r = 0; r < 2; ++r) {
    ready.push(new Int32Array(buffer, at, MAX_SLOTS));
    at += READY_BYTES;
    counts.push(new Int16Array(buffer, at, RING_COUNTS));
    at += COUNTS_BYTES;
  }
  return { ints, doubles, ready, counts, base: (r) => 1 + r * REGION_INTS, doubleBase: (r) => r * REGION_DOUBLES };
}

// The samples of `chunk` of a drawing ({ numX, chunkSamples, chunksPerRow }):
// a row's chunks are chunkSamples long, but for its last (core/chunk.cpp).
/** @param {{ numX: number, chunkSamples: number, chunksPerRow: number }} job @param {number} chunk */
export function chunkSize({ numX, chunkSamples, chunksPerRow }, chunk) {
  return Math.min(chunkSamples, numX - 2 - (chunk % chunksPerRow) * chunkSamples);
}

// True where this page may share memory with its workers.
export function sharingAvailable() {
  return globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' &&
         typeof Atomics === 'object' && typeof Atomics.waitAsync === 'function';
}
