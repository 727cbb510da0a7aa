// SPDX-License-Identifier: MIT
// The page's entry: finds its parts in index.html, starts the explorer
// module and wires the parts to it, and sets window.egabrot for pages and
// tests. Who does what:
//   explorer.js   the module: its hooks, input into it, what it reports
//   input.js      keys, pointer, taps, the key strip, where the focus goes
//   layout.js     the screen's size and sharp scaling, frames onto the canvas, full screen
//   intro.js      the introduction and the Help button
//   guide.js      the zoom's guide line, the live region that mirrors the panel
//   screenshot.js the indexed PNG
//   links.js      #s= links, both ways
//   view_link.js  the view alone as a short link
//   open.js       the link at start, played and dropped scripts
//   history.js    the browser's history: an entry a view, Back and Forward
//   messages.js   the status line, warnings, the ended state
//   workers.js    the Web Workers that compute a drawing's counts (shared_ring.js,
//                 shared_pool.js: the same, sharing memory, where the page is isolated)
//   speed.js      the machine the drawings paint at: the menu and ?speed=
//   movie.js      Save movie: the session replayed into an animated PNG
//   offline.js    the service worker (sw.js), the session kept in the browser's storage
import * as explorer from './explorer.js';
import { installHistory, pointsShown } from './history.js';
import { installInput } from './input.js';
import { installIntro } from './intro.js';
import { installGuide } from './guide.js';
import { installLayout } from './layout.js';
import { linkFor } from './links.js';
import { viewLink } from './view_link.js';
import { say, sayEnded, warn } from './messages.js';
import { installOpen, openLink } from './open.js';
import { downloadScreenshot, screenshotPng } from './screenshot.js';
import { startWorkers, workerCount } from './workers.js';
import { downloadMovie, moviePng } from './movie.js';
import { installSpeed, movieSpeed, speedName } from './speed.js';
import { forgetSession, installOffline, isOfflineReady, resumeKept, sayResumed } from './offline.js';

const params = new URLSearchParams(location.search);
const mouse = !(params.has('nomouse') || params.has('no-mouse'));
// A touch screen with no hovering pointer: the driver's arrow would sit at
// (0, 0) pointing at nothing until the first touch.
const touchOnly = window.matchMedia('(hover: none) and (pointer: coarse)').matches;
// The plain address reopens the session kept from the last visit, as a link.
resumeKept(mouse);
const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');

// The workers start with the page; drawings before they are ready, or after
// one failed, are drawn on the page's own thread, with the same pixels.
const workers = startWorkers(workerCount(params), {
  onFailure: (text) => warn('egabrot: ' + text + '; drawing on the page\'s own thread.'),
});

const layout = installLayout(canvas, stage, document.getElementById('app'));
explorer.on('frame', (frame) => layout.show(frame));
explorer.on('warning', warn);
explorer.on('ended', sayEnded);
installInput(canvas, stage);
installOffline();
installGuide();
installOpen();
installIntro(() => layout.refit());
if (mouse) canvas.classList.add('mouse');
// Without a mouse the panel's window fields take no press.
for (const field of document.querySelectorAll('#keys button[data-field]')) /** @type {HTMLElement} */ (field).hidden = !mouse;

// The switch to the explorer without a mouse (and back): a fresh session,
// as a record made with a mouse replays differently without one.
const noMouse = document.getElementById('nomouse');
noMouse.setAttribute('aria-checked', String(!mouse));
noMouse.addEventListener('click', () => {
  const query = new URLSearchParams(location.search);
  query.delete('no-mouse');
  if (mouse) query.set('nomouse', '');
  else query.delete('nomouse');
  const search = query.toString().replace(/=(&|$)/g, '$1');
  location.assign(location.pathname + (search ? '?' + search : ''));
});

const focusScreen = () => canvas.focus({ preventScroll: true });

// A bar button clicked with the pointer hands the focus back to the screen,
// so keys go on to the explorer; pressed from the keyboard, it keeps it.
function barButton(id, action) {
  document.getElementById(id).addEventListener('click', async (e) => {
    const byPointer = e.detail > 0;
    await action();
    if (byPointer) focusScreen();
  });
}

barButton('shot', async () => { if (explorer.running()) await downloadScreenshot(); });

barButton('movie', async () => {
  if (!explorer.running()) return;
  say('Making the movie at the pace of a ' + movieSpeed().machine + '...');
  try {
    await downloadMovie(movieSpeed().name, warn);
    say('Movie saved.');
  } catch (e) {
    say('No movie: ' + e.message);
  }
});

async function copyLink(link) {
  try {
    await navigator.clipboard.writeText(link);
    say('Link copied (' + link.length + ' characters).');
  } catch {
    window.prompt('Copy this link:', link);
  }
}
barButton('link', async () => { if (explorer.running()) await copyLink(await linkFor(explorer.record())); });
barButton('view-link', async () => { if (explorer.running()) await copyLink(await viewLink()); });

// A fresh explorer: the page's address without the session it was opened with.
barButton('again', () => {
  forgetSession();
  location.assign(location.pathname + location.search);
});

// Resolves once the link the page was opened at (if any) is handed to the
// explorer: until then a settled explorer is only the one before its replay.
let linkOpened;
const opened = new Promise((resolve) => { linkOpened = resolve; });
installHistory(opened);
explorer.on('started', () => {
  installSpeed(document.getElementById('speed'), params.get('speed'), focusScreen);
  focusScreen();
  openLink().then(sayResumed).finally(linkOpened);
});

window.egabrot = {
  state: explorer.state,
  screen: explorer.screen,
  whenSettled: () => opened.then(explorer.whenSettled),
  play: explorer.play,
  // The session so far as a headless script, and the link that replays it.
  record: explorer.record,
  link: () => linkFor(explorer.record()),
  // The view alone: its fields and START, a short link to the same window and plot area.
  viewLink,
  screenshot: screenshotPng,
  // The machine the drawings paint at ("max": unpaced), and a change of it.
  get speed() { return speedName(); },
  setSpeed: (name) => explorer.setSpeed(name),
  // The session so far as an animated PNG Blob, painting at the page's
  // machine (the 486DX2-66 at max).
  movie: () => moviePng(movieSpeed().name, warn),
  get firstFrameMs() { return explorer.firstFrame(); },
  // Backs and Forwards that put one of the module's points back in place
  // (each counted once the explorer has settled there).
  get pointsShown() { return pointsShown(); },
  // The service worker has the page's files: it opens with the server gone.
  get offlineReady() { return isOfflineReady(); },
  // The drawing workers: how many are ready, how many chunks of the last
  // drawing they computed, and whether they share memory with the page.
  get workers() { return { ready: workers.ready, chunks: workers.fromWorkers, shared: workers.shared }; },
};

explorer.start(mouse, mouse && touchOnly, workers).catch((e) => say('egabrot could not start: ' + e));
