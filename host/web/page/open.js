// SPDX-License-Identifier: MIT
// What opens a session on the page: the link the page was opened at (#s=),
// a script chosen with "Play script…" or dropped on the page. Each is played
// into the explorer behind the input already waiting.
import * as explorer from './explorer.js';
import { SCRIPT_MAX_BYTES } from './explorer.js';
import { fragmentOfZlib, scriptOfLink } from './links.js';
import { say } from './messages.js';
import { isPng, sessionOfPng } from './screenshot.js';

const cancel = document.getElementById('cancel-play');
let reading = null; // the script whose progress the status line shows

// Reads a script of `size` bytes from its pieces and plays it, with its
// progress in the status line and the Cancel button shown meanwhile.
async function playOrSay(pieces, size, what, { quiet = false } = {}) {
  const mine = {};
  const progress = (percent) => say(what + ': reading\u2026 ' + percent + ' %');
  reading = mine;
  progress(0);
  cancel.hidden = false;
  try {
    await explorer.playPieces(pieces, { onProgress: (read) => progress(Math.floor(read * 100 / Math.max(size, 1))) });
  } catch (e) {
    // A script cancelled by a newer one leaves the status line to that one.
    if (e.name !== 'CancelledError' || reading === mine) say(e.message);
    return;
  } finally {
    if (reading === mine) { reading = null; cancel.hidden = true; }
  }
  say(quiet ? '' : 'Playing ' + what + '\u2026');
  await explorer.whenSettled();
  // A session that ends in EXIT keeps the ended state in the status line.
  if (!explorer.hasEnded()) say(quiet ? '' : what + ' played.');
}

// A file's bytes as the browser reads them, a piece at a time.
async function* filePieces(file) {
  const reader = file.stream().getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      yield value;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}

// A screenshot opens its session as a link does: a new entry of the
// browser's history, replayed afresh. A damaged or foreign one is refused
// before the page leaves what it shows.
async function openScreenshot(file) {
  try {
    const fragment = fragmentOfZlib(sessionOfPng(new Uint8Array(await file.arrayBuffer())));
    await scriptOfLink(fragment);
    location.hash = '#s=' + fragment;
  } catch (e) {
    say('egabrot: ' + file.name + ': ' + e.message);
  }
}

async function playFile(file) {
  if (file.size > SCRIPT_MAX_BYTES) { say('egabrot: ' + file.name + ' is larger than 64 MiB'); return; }
  if (isPng(new Uint8Array(await file.slice(0, 8).arrayBuffer()))) { await openScreenshot(file); return; }
  await playOrSay(filePieces(file), file.size, file.name);
}

export function installOpen() {
  cancel.addEventListener('click', () => explorer.cancelPlaying());
  document.getElementById('play').addEventListener('click', () => document.getElementById('open').click());
  document.getElementById('open').addEventListener('change', (e) => {
    const input = /** @type {HTMLInputElement} */ (e.target);
    if (input.files[0]) playFile(input.files[0]);
    input.value = '';
  });
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    const file = e.dataTransfer.files[0];
    if (file) playFile(file);
  });
}

// What is wrong with a link, in the words of someone who copied one: the
// browser's inflater speaks of streams and writers.
function linkTrouble(error) {
  if (/truncated|unexpected end/i.test(error.message)) return 'This link is incomplete: it was cut when copied.';
  if (/larger than/.test(error.message)) return 'egabrot: ' + error.message;
  return 'This link is damaged: it is not a session of this page, or it was changed on the way.';
}

// The script of a link's fragment (after "#s="), or a thrown Error that
// says in plain words why it will not play.
export async function linkScript(fragment) {
  try {
    return await scriptOfLink(fragment);
  } catch (e) {
    // A link cut after a character that holds less than a byte: what comes
    // before it tells whether it was cut.
    if (/^[A-Za-z0-9_-]+$/.test(fragment) && fragment.length % 4 === 1) {
      try {
        await scriptOfLink(fragment.slice(0, -1));
      } catch (shorter) {
        throw new Error(linkTrouble(shorter), { cause: shorter });
      }
    }
    throw new Error(linkTrouble(e), { cause: e });
  }
}

// Plays the session of the link the page was opened at, if any.
export async function openLink() {
  if (!location.hash.startsWith('#s=')) return;
  try {
    const pieces = await linkScript(location.hash.slice(3));
    // An entry of the page's own history (Back, Forward, a reload) is the
    // visitor's own session, which no link brought.
    const own = !!history.state?.egabrot;
    await playOrSay(pieces, pieces.reduce((n, piece) => n + piece.length, 0), 'The link\'s session', { quiet: own });
  } catch (e) {
    say(e.message);
  }
}
