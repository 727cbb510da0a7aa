// SPDX-License-Identifier: MIT
// The screenshot: the indexed PNG the other hosts write (the screen's colour
// numbers, the default palette, pHYs for the 4:3 shape, the tEXt comment,
// the session's record in its zTXt chunk), made by the module's PNG writer;
// and the record's chunk found again in such a file.
import * as explorer from './explorer.js';

const SIGNATURE = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
// The zTXt chunk that carries the session (host/session/session_file.h).
const SESSION_KEYWORD = 'egabrot-session';

// The screen as it stands, as a PNG Blob.
export function screenshotPng() {
  return new Blob([explorer.screenshot()], { type: 'image/png' });
}

// Offers the screenshot as a download named by the time.
export async function downloadScreenshot() {
  const blob = screenshotPng();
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
