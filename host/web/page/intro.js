// SPDX-License-Identifier: MIT
// The introduction above the screen: shown to a first-time visitor, folded
// away once the screen shows a drawing (and from then on, on this browser),
// brought back and hidden again by the Help button.
import * as explorer from './explorer.js';
import { WIDTH } from './explorer.js';

const STORE_KEY = 'egabrot.intro';
// The plot area, and the colours the drawing gives escaped samples that no
// other picture on the screen uses (the grid and the cross are colour 15).
const PLOT = { left: 28, top: 22, right: 428, bottom: 322 };
const DRAWN_COLOURS = [9, 10, 11, 12, 13, 14];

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

// Two or more of the drawing's colours in the plot area: something was drawn.
function drawingShown() {
  const screen = explorer.screen();
  const seen = new Set();
  for (let y = PLOT.top; y < PLOT.bottom; ++y) {
    for (let x = PLOT.left; x < PLOT.right; ++x) {
      const c = screen[y * WIDTH + x];
      if (DRAWN_COLOURS.includes(c)) {
        seen.add(c);
        if (seen.size >= 2) return true;
      }
    }
  }
  return false;
}

// `relaid` is called after the introduction folds or unfolds.
export function installIntro(relaid) {
  const intro = document.getElementById('intro');
  const help = document.getElementById('help');
  let watching = remembered() === null;

  function show(shown) {
    intro.hidden = !shown;
    help.setAttribute('aria-expanded', String(shown));
    relaid();
  }
  function fold() {
    watching = false;
    remember('folded');
    show(false);
  }
  show(watching);
  help.addEventListener('click', (e) => {
    watching = false;
    show(intro.hidden);
    if (e.detail > 0) document.getElementById('screen').focus({ preventScroll: true });
  });
  document.getElementById('intro-hide').addEventListener('click', (e) => {
    fold();
    if (e.detail > 0) document.getElementById('screen').focus({ preventScroll: true });
    else help.focus();
  });
  explorer.on('settled', () => { if (watching && drawingShown()) fold(); });
}
