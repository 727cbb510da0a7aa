// SPDX-License-Identifier: MIT
// The page's entry: finds its parts in index.html, starts the explorer
// module and wires the parts to it, and sets window.egabrot for pages and
// tests. Who does what:
//   explorer.js   the module: its hooks, input into it, what it reports
//   input.js      keys, pointer, taps, the key strip
//   layout.js     the screen's size and scaling, frames onto the canvas, full screen
//   screenshot.js the indexed PNG
//   links.js      #s= links, both ways
//   open.js       the link at start, played and dropped scripts
//   messages.js   the status line
import * as explorer from './explorer.js';
import { installInput } from './input.js';
import { installLayout } from './layout.js';
import { linkFor } from './links.js';
import { say } from './messages.js';
import { installOpen, openLink } from './open.js';
import { downloadScreenshot, screenshotPng } from './screenshot.js';

const params = new URLSearchParams(location.search);
const mouse = !(params.has('nomouse') || params.has('no-mouse'));
const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');

const layout = installLayout(canvas, stage);
explorer.on('frame', (frame) => layout.show(frame));
explorer.on('ended', () => say('The explorer has ended. Reload the page to start it again.'));
installInput(canvas);
installOpen();
if (mouse) canvas.classList.add('mouse');

const focusScreen = () => canvas.focus({ preventScroll: true });

document.getElementById('shot').addEventListener('click', async () => {
  if (!explorer.running()) return;
  await downloadScreenshot();
  focusScreen();
});

document.getElementById('link').addEventListener('click', async () => {
  if (!explorer.running()) return;
  const link = await linkFor(explorer.record());
  try {
    await navigator.clipboard.writeText(link);
    say('Link copied (' + link.length + ' characters).');
  } catch (e) {
    window.prompt('Copy this link:', link);
  }
  focusScreen();
});

explorer.on('started', () => {
  focusScreen();
  openLink();
});

window.egabrot = {
  state: explorer.state,
  screen: explorer.screen,
  whenSettled: explorer.whenSettled,
  play: explorer.play,
  // The session so far as a headless script, and the link that replays it.
  record: explorer.record,
  link: () => linkFor(explorer.record()),
  screenshot: screenshotPng,
  get firstFrameMs() { return explorer.firstFrame(); },
};

explorer.start(mouse).catch((e) => say('egabrot could not start: ' + e));
