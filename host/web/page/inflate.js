// SPDX-License-Identifier: MIT
// Inflating what a link (or a file) carries, in small slices, checked as
// they come.
//
// The browser's DecompressionStream inflates each piece it is given whole
// before anyone can look at the result: handed a 2 MB link at once, it makes
// the whole gigabyte a bomb holds before a cap can refuse it. So the input
// goes in IN_SLICE bytes at a time, each written only once the output so far
// has been read and counted: at the worst (DEFLATE's 1032:1) a slice makes
// about 4 MiB, and the cap is checked after each piece of output.
const IN_SLICE = 4096;

// The bytes `packed` inflates to ('deflate-raw' or 'deflate'), as a list of
// pieces; throws `tooLarge` once they pass maxBytes, or the stream's own
// error for damaged data.
export async function inflateBounded(packed, format, maxBytes, tooLarge) {
  const stream = new DecompressionStream(format);
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  // The writer waits for the reader (the readable side holds no piece
  // unread), so at most one slice's output is ever in flight.
  const feeding = (async () => {
    for (let at = 0; at < packed.length; at += IN_SLICE) {
      await writer.ready;
      await writer.write(packed.subarray(at, at + IN_SLICE));
    }
    await writer.close();
  })();
  feeding.catch(() => {}); // its error is the reader's too, told below
  const pieces = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > maxBytes) throw new Error(tooLarge);
      pieces.push(value);
    }
    await feeding;
  } catch (error) {
    reader.cancel().catch(() => {});
    writer.abort().catch(() => {});
    throw error;
  }
  return { pieces, total };
}
