// SPDX-License-Identifier: MIT
// The introduction above the screen: shown to a first-time visitor until
// the first zoom has been drawn (and from then on folded, on this browser),
// brought back and hidden again by the Help button. It folds only while
// the pointer is off the screen, so the screen never moves under it. A
// visitor who comes by a link gets a one-line welcome instead.
import * as explorer from './explorer.js';
import { wasResumed } from './offline.js';

const STORE_KEY = 'egabrot.intro';
// The window the explorer starts at: a drawing of another one is a zoom's.
const START_WINDOW = { xMin: -2.2, xMax: 1.2, yMin: -1.7, yMax: 1.7 };

function remembered() {
  try {
    return localStorage.getItem(STORE_KEY);
  } catch {
    return null; // storage refused: every visit is a first one
  }
}
function remember(value) {
  try {
    localStorage.setItem(STORE_KEY, value);
  } catch {
    // as above
  }
}

// A zoom's drawing is on the screen: drawn to its end, of a window not the
// start's.
function zoomDrawn() {
  const w = explorer.state().current;
  return explorer.panel().drawing === 'drawn' &&
         !(w.xMin === START_WINDOW.xMin && w.xMax === START_WINDOW.xMax && w.yMin === START_WINDOW.yMin &&
           w.yMax === START_WINDOW.yMax);
}

// `relaid` is called after the introduction folds or unfolds.
export function installIntro(relaid) {
  const intro = document.getElementById('intro');
  const help = document.getElementById('help');
  const welcome = document.getElementById('welcome');
  const stage = document.getElementById('stage');
  // Opened at a link, not at an entry of the page's own history (Back,
  // Forward, a reload), which is the visitor's own session.
  const byLink = location.hash.startsWith('#s=') && !history.state?.egabrot && !wasResumed();
  let watching = remembered() === null && !byLink;
  let pointerOnScreen = false;
  let foldWhenOff = false;

  function show(shown) {
    intro.hidden = !shown;
    help.setAttribute('aria-expanded', String(shown));
    if (shown) welcome.hidden = true;
    relaid();
  }
  function fold() {
    watching = false;
    foldWhenOff = false;
    remember('folded');
    show(false);
  }
  welcome.hidden = !byLink;
  show(watching);
  help.addEventListener('click', (e) => {
    watching = false;
    foldWhenOff = false;
    show(intro.hidden);
    if (e.detail > 0) document.getElementById('screen').focus({ preventScroll: true });
  });
  document.getElementById('intro-hide').addEventListener('click', (e) => {
    fold();
    if (e.detail > 0) document.getElementById('screen').focus({ preventScroll: true });
    else help.focus();
  });
  stage.addEventListener('pointerenter', () => { pointerOnScreen = true; });
  stage.addEventListener('pointerleave', () => {
    pointerOnScreen = false;
    if (foldWhenOff) fold();
  });
  explorer.on('settled', () => {
    if (!watching || foldWhenOff || !zoomDrawn()) return;
    if (pointerOnScreen) foldWhenOff = true;
    else fold();
  });
}
