// SPDX-License-Identifier: MIT
// What opens a session on the page: the link the page was opened at (#s=),
// a script chosen with "Play script…" or dropped on the page. Each is played
// into the explorer behind the input already waiting.
import * as explorer from './explorer.js';
import { SCRIPT_MAX_BYTES } from './explorer.js';
import { scriptOfLink } from './links.js';
import { say } from './messages.js';

function playOrSay(text, what) {
  try {
    // A session that ends in EXIT keeps the ended state in the status line.
    explorer.play(text).then(() => { if (!explorer.hasEnded()) say(what + ' played.'); });
    say('Playing ' + what + '\u2026');
  } catch (e) {
    say(e.message);
  }
}

async function playFile(file) {
  if (file.size > SCRIPT_MAX_BYTES) { say('egabrot: ' + file.name + ' is larger than 64 MiB'); return; }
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
  // A link pasted over this page's address changes only the fragment; the
  // session it holds replays from the start, in a fresh explorer.
  window.addEventListener('hashchange', () => { if (location.hash.startsWith('#s=')) location.reload(); });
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
