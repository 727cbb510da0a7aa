// SPDX-License-Identifier: MIT
// The guide's line under the screen, and the reader's mirror of the panel.
//
// The guide follows a zoom from what the module says of the wait the
// explorer settled in (explorer.panel()): the first corner awaited, the
// opposite one, a box chosen that CLR and START have yet to draw; and while
// a field is edited, what it takes and that Enter sets it.
//
// The mirror is a live region that says in words what the panel shows, from
// the explorer's state, never from its pixels: the fields, the window,
// drawing / drawn / stopped, the zoom step, the end. It changes at settled
// waits, and once when a drawing is seen under way.
import * as explorer from './explorer.js';

const STEPS = {
  1: 'Zoom: press the first corner of the box (or drag from corner to corner; arrows and Enter work too).',
  2: 'Zoom: press the opposite corner.',
};
const CHOSEN = 'Zoom box chosen: CLR, then START draws it.';
// While a field is edited: what it takes (the integers are 16-bit: larger
// values wrap around), and how to end it.
const ENTER = 'type it, then Enter to set.';
const FIELD_HINTS = {
  numX: 'NUM X: samples across, 3 to 400 fill the plot; ' + ENTER,
  numY: 'NUM Y: samples down, 3 to 300 fill the plot; ' + ENTER,
  iterations: 'ITERATION: steps before a sample counts as inside, 1 to 32767; ' + ENTER,
  xMin: 'XMIN: the left edge, a number such as -2.2 or 1e-5; ' + ENTER,
  xMax: 'XMAX: the right edge, a number such as 1.2; ' + ENTER,
  yMin: 'YMIN: the bottom edge, a number such as -1.7; ' + ENTER,
  yMax: 'YMAX: the top edge, a number such as 1.7; ' + ENTER,
};
const DRAWINGS = { none: 'Nothing drawn yet.', drawing: 'Drawing\u2026', drawn: 'Drawn.',
                   stopped: 'Stopped before the end.' };

const sameWindow = (a, b) => a.xMin === b.xMin && a.xMax === b.xMax && a.yMin === b.yMin && a.yMax === b.yMax;

// The zoom step the explorer is at, or the field it edits, in words ('' for none).
function zoomStep(state, panel) {
  if (state.exited) return '';
  if (panel.field) return FIELD_HINTS[panel.field] ?? '';
  if (panel.selection) return STEPS[panel.selection];
  return sameWindow(state.current, state.pending) ? '' : CHOSEN;
}

function panelInWords(state, panel) {
  if (state.exited) return 'The explorer has ended (EXIT).';
  const w = state.current;
  return [`NUM X ${state.numX}, NUM Y ${state.numY}, ITERATIONS ${state.iterations}.`,
          `Window: X from ${w.xMin} to ${w.xMax}, Y from ${w.yMin} to ${w.yMax}.`,
          DRAWINGS[panel.drawing], zoomStep(state, panel)].filter(Boolean).join(' ');
}

export function installGuide() {
  const guide = document.getElementById('guide');
  const reader = document.getElementById('reader');
  const set = (element, text) => { if (element.textContent !== text) element.textContent = text; };
  const update = () => {
    const state = explorer.state(), panel = explorer.panel();
    if (!state) return;
    set(guide, zoomStep(state, panel));
    set(reader, panelInWords(state, panel));
  };
  explorer.on('settled', update);
  explorer.on('frame', () => {
    if (reader.textContent !== DRAWINGS.drawing && explorer.panel().drawing === 'drawing') set(reader, DRAWINGS.drawing);
  });
}
