// SPDX-License-Identifier: MIT
// What opens a session on the page: the link the page was opened at (#s=),
// a script chosen with "Play script…" or dropped on the page. Each is played
// into the explorer behind the input already waiting.
import * as explorer from './explorer.js';
import { SCRIPT_MAX_BYTES } from './explorer.js';
import { fragmentOfZlib, scriptOfLink } from './links.js';
import { say } from './messages.js';
import { isPng, sessionOfPng } from './screenshot.js';

function playOrSay(text, what) {
  try {
    // A session that ends in EXIT keeps the ended state in the status line.
    explorer.play(text).then(() => { if (!explorer.hasEnded()) say(what + ' played.'); });
    say('Playing ' + what + '\u2026');
  } catch (e) {
    say(e.message);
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
  playOrSay(await file.text(), file.name);
}

export function installOpen() {
  document.getElementById('play').addEventListener('click', () => document.getElementById('open').click());
  document.getElementById('open').addEventListener('change', (e) => {
    if (e.target.files[0]) playFile(e.target.files[0]);
    e.target.value = '';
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

// Plays the session of the link the page was opened at, if any.
export async function openLink() {
  if (!location.hash.startsWith('#s=')) return;
  try {
    playOrSay(await scriptOfLink(location.hash.slice(3)), 'The link\'s session');
  } catch (e) {
    say('egabrot: ' + e.message);
  }
}
