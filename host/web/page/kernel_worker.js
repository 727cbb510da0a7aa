// SPDX-License-Identifier: MIT
// One of the page's Web Workers (workers.js starts them): it runs the kernel
// module (egabrot-kernel.wasm, host/web/chunk_kernel.h) on the chunks the
// page sends, and posts their escape counts back.
//
// Messages in: { module } once, the compiled kernel module; then pieces
// { gen, job, first, count }: chunks first .. first + count - 1 of the
// drawing numbered gen, whose job comes with the first piece of it this
// worker gets. Out: { ready } or { failed: text } after the module, and for
// each piece { gen, first, count, counts }, chunk i's counts at
// i * job.chunkSamples (the array is transferred, not copied).
'use strict';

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
  postMessage({ gen, first, count, counts }, [counts.buffer]);
}

onmessage = (e) => {
  const message = e.data;
  if (message.module) {
    WebAssembly.instantiate(message.module, {}).then((instance) => {
      kernel = instance.exports;
      kernel._initialize();
      // Some milliseconds of the kernel, so that the browser has its
      // optimized code ready for the first drawing.
      kernel.web_kernel_warm_up();
      postMessage({ ready: true });
    }, (error) => postMessage({ failed: String(error) }));
    return;
  }
  try {
    piece(message);
  } catch (error) {
    postMessage({ failed: String(error) });
  }
};
