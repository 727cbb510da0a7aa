// SPDX-License-Identifier: MIT
// The screenshot: the indexed PNG the other hosts write (the screen's colour
// numbers, the default palette, pHYs for the 4:3 shape, the tEXt comment,
// the session's record in its zTXt chunk), made here with the browser's own
// deflate; and the record's chunk found again in such a file.
import * as explorer from './explorer.js';
import { WIDTH, HEIGHT } from './explorer.js';

const SIGNATURE = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
// The zTXt chunk that carries the session (host/session/session_file.h).
const SESSION_KEYWORD = 'egabrot-session';

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// One PNG chunk: length, type, data and the CRC over type and data.
export function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// Bytes through the browser's CompressionStream ('deflate', 'deflate-raw').
export async function squeeze(bytes, format) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(format));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The screen as it stands, as a PNG Blob.
export async function screenshotPng() {
  const pixels = explorer.screen();
  const raw = new Uint8Array((WIDTH + 1) * HEIGHT); // filter type 0 before every row
  for (let y = 0; y < HEIGHT; ++y) raw.set(pixels.subarray(y * WIDTH, (y + 1) * WIDTH), y * (WIDTH + 1) + 1);
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, WIDTH);
  new DataView(header.buffer).setUint32(4, HEIGHT);
  header[8] = 8; // bit depth
  header[9] = 3; // indexed colour
  const { pHYs, tEXt } = explorer.screenshotChunks();
  const session = explorer.recordChunk();
  const zTXt = new Uint8Array(await new Blob([session.head, await squeeze(session.record, 'deflate')]).arrayBuffer());
  const parts = [new Uint8Array(SIGNATURE),
                 pngChunk('IHDR', header), pngChunk('PLTE', explorer.palette()), pngChunk('pHYs', pHYs),
                 pngChunk('tEXt', tEXt), pngChunk('zTXt', zTXt), pngChunk('IDAT', await squeeze(raw, 'deflate')),
                 pngChunk('IEND', new Uint8Array(0))];
  return new Blob(parts, { type: 'image/png' });
}

// Offers the screenshot as a download named by the time.
export async function downloadScreenshot() {
  const blob = await screenshotPng();
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = 'egabrot-' + new Date().toISOString().replace(/[:.]/g, '-').slice(0, 19) + '.png';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

export function isPng(bytes) { return SIGNATURE.every((b, i) => bytes[i] === b); }

// The compressed record a screenshot carries: the zlib stream of its
// session chunk. Throws, with a line for the user, for a PNG whose chunks
// run past its end or that carries no session.
export function sessionOfPng(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = SIGNATURE.length; at + 12 <= bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (length > bytes.length - at - 12) break;
    const data = bytes.subarray(at + 8, at + 8 + length);
    const nul = data.indexOf(0);
    if (type === 'zTXt' && nul === SESSION_KEYWORD.length &&
        String.fromCharCode(...data.subarray(0, nul)) === SESSION_KEYWORD) {
      if (data[nul + 1] !== 0) throw new Error('the screenshot\'s session is compressed by an unknown method');
      return data.subarray(nul + 2);
    }
    if (type === 'IEND') break;
    at += 12 + length;
  }
  throw new Error('the picture carries no egabrot session');
}
