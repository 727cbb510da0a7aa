// SPDX-License-Identifier: MIT
// A session as a link: the page's address with #s= and the record, as raw
// DEFLATE in base64url, and back. Any tool that deflates makes one.
import { SCRIPT_MAX_BYTES } from './explorer.js';
import { inflateBounded } from './inflate.js';

// Bytes as raw DEFLATE, by the browser's CompressionStream.
async function deflateRaw(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error('the link is damaged');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - text.length % 4) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The #s= fragment's text for a record given as a zlib stream (RFC 1950, as
// a screenshot's session chunk holds it): its raw DEFLATE data, without the
// two-byte head and the checksum. Throws for a stream that is not zlib's.
export function fragmentOfZlib(stream) {
  const [cmf, flg] = stream;
  const deflate = (cmf & 0x0F) === 8, dictionary = (flg & 0x20) !== 0;
  if (stream.length < 6 || !deflate || dictionary || ((cmf << 8) | flg) % 31 !== 0)
    throw new Error('the screenshot\'s session is damaged');
  return base64url(stream.subarray(2, stream.length - 4));
}

// The link that replays `script` on this page.
export async function linkFor(script) {
  const packed = await deflateRaw(new TextEncoder().encode(script));
  return location.origin + location.pathname + location.search + '#s=' + base64url(packed);
}

// The script a link's fragment (after "#s=") holds, as byte pieces.
// Inflated in slices against SCRIPT_MAX_BYTES: a forged link cannot fill
// memory (inflate.js).
export async function scriptOfLink(fragment) {
  const { pieces } = await inflateBounded(fromBase64url(fragment), 'deflate-raw', SCRIPT_MAX_BYTES,
                                          'the link\'s script is larger than 64 MiB');
  return pieces;
}
