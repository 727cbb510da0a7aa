// SPDX-License-Identifier: MIT
// Input: the browser's keys, the pointer and taps on the screen (a drag is
// a zoom's two corners), the arrows and Enter as the pointer while the
// rubber band waits, and the key strip (touch screens, and named controls
// for the keyboard), handed to the explorer (explorer.js). Keys go by
// their script names ("enter", "shift+f1", "ctrl+right"); the module's BIOS
// key table makes them key words, so this file holds no scan codes.
import * as explorer from './explorer.js';
import { WIDTH, HEIGHT } from './explorer.js';

// The browser's names of the keys without a character, as the scripts name them.
const NAMED = { Enter: 'enter', Escape: 'esc', Tab: 'tab', Backspace: 'backspace', ' ': 'space',
                ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right',
                Home: 'home', End: 'end', PageUp: 'pgup', PageDown: 'pgdn', Insert: 'ins',
                Delete: 'del' };
// The browser keeps reload, its own full screen and its tools.
const BROWSER_F_KEYS = new Set([5, 11, 12]);
// The keys of the main block that make a key word with Ctrl or Alt, by
// position, as what they type unshifted on a US layout (the module's BIOS
// table decides which of them give a word with which modifier).
const MAIN_BLOCK = { BracketLeft: '[', Backslash: '\\', BracketRight: ']', Minus: '-',
                     Equal: '=' };

function prefixes(e) {
  return (e.shiftKey ? 'shift+' : '') + (e.ctrlKey ? 'ctrl+' : '') + (e.altKey ? 'alt+' : '');
}

function letterOf(e) {
  if (/^Key[A-Z]$/.test(e.code)) return e.code.charCodeAt(3) + 32;
  if (/^[a-zA-Z]$/.test(e.key)) return e.key.toLowerCase().charCodeAt(0);
  return 0;
}
// The main block's key with Ctrl or Alt: its letter, digit or symbol; 0
// for another key.
function mainBlockOf(e) {
  const letter = letterOf(e);
  if (letter) return letter;
  if (/^Digit[0-9]$/.test(e.code)) return e.code.charCodeAt(5);
  return e.code in MAIN_BLOCK ? MAIN_BLOCK[e.code].charCodeAt(0) : 0;
}
// Hot keys by the key pressed, text by the character typed, as the
// desktop's key map does. True when the key was the explorer's.
function keyDown(e) {
  if (e.isComposing || e.metaKey) return false;
  const plain = !(e.shiftKey || e.ctrlKey || e.altKey);
  const altGraph = e.getModifierState && e.getModifierState('AltGraph');
  const fKey = /^F([1-9]|1[0-2])$/.exec(e.key);
  if (fKey) {
    if (BROWSER_F_KEYS.has(Number(fKey[1])) && plain) return false;
    explorer.key(prefixes(e) + 'f' + fKey[1]);
    return true;
  }
  if (e.key === 'Clear') { explorer.keypadCentre(); return true; }
  if (e.key in NAMED && (e.key !== ' ' || ((e.ctrlKey || e.altKey) && !altGraph))) {
    explorer.key(prefixes(e) + NAMED[e.key]);
    return true;
  }
  if (e.ctrlKey && !e.altKey && !altGraph) {
    if (letterOf(e) && e.shiftKey) return false; // the browser's own Ctrl+Shift keys
    return explorer.ctrlKey(mainBlockOf(e));
  }
  if (e.altKey && !e.ctrlKey && !altGraph) return explorer.altKey(mainBlockOf(e));
  if ([...e.key].length === 1) {
    const code = e.key.codePointAt(0);
    // The screen's font has ASCII and Latin-1; other characters are dropped.
    if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) explorer.typeChar(code);
    return true;
  }
  return false;
}

function screenPoint(canvas, e) {
  const r = canvas.getBoundingClientRect();
  return [Math.floor((e.clientX - r.left) * WIDTH / r.width),
          Math.floor((e.clientY - r.top) * HEIGHT / r.height)];
}

// Whether a key pressed now is the explorer's: the screen has the focus, or
// nothing on the page has (the focus fell to the body).
function forTheScreen(canvas) {
  const active = document.activeElement;
  return active === canvas || active === null || active === document.body ||
         active === document.documentElement;
}

// The panel's window fields, by their rectangles' middles: the strip's
// buttons for them press there.
// The plot area, where the corners go.
const PLOT = { left: 28, top: 22, right: 428, bottom: 322 };
const FIELDS = { xmin: [544, 175], xmax: [544, 189], ymin: [544, 204], ymax: [544, 218] };
// A press and a release this many screen pixels apart (or more) across or
// down are a drag; nearer, a click.
const DRAG_MIN = 3;
// How far an arrow moves the pointer while the rubber band waits for a
// corner; with Shift, one pixel.
const MOUSE_KEY_STEP = 8;
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

const clamp = (v, top) => Math.min(Math.max(v, 0), top - 1);

// Where the pointer is as the page last put it during a selection (the
// driver's own position lags behind moves not yet handed over); null
// outside one, where the driver's position is the one to start from.
let keyPointer = null;

// While the rubber band waits for a corner the explorer reads no key: the
// arrows move the pointer and Enter or Space press, as moves and presses.
// True when the key was taken so.
function mouseKey(e) {
  if (e.ctrlKey || e.altKey || e.metaKey || explorer.panel().selection === 0) return false;
  if (e.key in ARROWS) {
    const step = e.shiftKey ? 1 : MOUSE_KEY_STEP;
    let [x, y] = keyPointer ?? explorer.panel().pointer;
    // From outside the plot area (the pointer's corner at start) the
    // first arrow brings it to the plot's middle.
    if (x < PLOT.left || x > PLOT.right || y < PLOT.top || y > PLOT.bottom)
      [x, y] = [(PLOT.left + PLOT.right) >> 1, (PLOT.top + PLOT.bottom) >> 1];
    const [dx, dy] = ARROWS[e.key];
    keyPointer = [clamp(x + dx * step, WIDTH), clamp(y + dy * step, HEIGHT)];
    explorer.pointer(...keyPointer);
    return true;
  }
  if ((e.key === 'Enter' || e.key === ' ') && !e.shiftKey) {
    explorer.press(0);
    return true;
  }
  return false;
}

// The strip's roving focus: one of its buttons is in the Tab order, the
// arrows, Home and End move among them.
function installStripFocus(strip) {
  const buttons = () => [...strip.querySelectorAll('button:not([hidden])')];
  buttons().forEach((b, i) => { b.tabIndex = i === 0 ? 0 : -1; });
  strip.addEventListener('keydown', (e) => {
    const list = buttons();
    const at = list.indexOf(document.activeElement);
    if (at < 0) return;
    const to = { ArrowRight: at + 1, ArrowDown: at + 1, ArrowLeft: at - 1, ArrowUp: at - 1, Home: 0,
                 End: list.length - 1 }[e.key];
    if (to === undefined || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    const next = list[(to + list.length) % list.length];
    for (const b of list) b.tabIndex = b === next ? 0 : -1;
    next.focus();
  });
}

export function installInput(canvas, stage) {
  explorer.on('settled', () => { if (explorer.panel().selection === 0) keyPointer = null; });
  document.addEventListener('keydown', (e) => {
    if (e.defaultPrevented || !forTheScreen(canvas)) return;
    // Tab and Shift+Tab are the way out of the screen for the keyboard: the
    // explorer has no use for them, so the browser moves the focus on.
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) return;
    if (mouseKey(e) || keyDown(e)) {
      e.preventDefault();
      if (document.activeElement !== canvas) canvas.focus({ preventScroll: true });
    }
  });
  // A press on the black bars around the screen gives the screen the focus.
  stage.addEventListener('pointerdown', (e) => {
    if (e.target === stage) {
      e.preventDefault();
      canvas.focus({ preventScroll: true });
    }
  });

  const pointerAt = (e) => {
    const [x, y] = screenPoint(canvas, e);
    if (keyPointer) keyPointer = [clamp(x, WIDTH), clamp(y, HEIGHT)];
    explorer.pointer(x, y);
  };
  canvas.addEventListener('pointermove', pointerAt);
  // A tap is a press where the finger is, as a click is one where the pointer is.
  // A press that gives the rubber band its first corner and a release away
  // from it are a drag: the release presses the opposite corner. A click
  // there presses nothing, so a second click gives that corner instead.
  let dragFrom = null;
  canvas.addEventListener('pointerdown', (e) => {
    canvas.focus({ preventScroll: true });
    e.preventDefault();
    pointerAt(e);
    dragFrom = null;
    if (e.button === 0) {
      if (explorer.panel().selection === 1) {
        dragFrom = screenPoint(canvas, e);
        canvas.setPointerCapture(e.pointerId);
      }
      explorer.press(0);
    }
    if (e.button === 2) explorer.press(1);
  });
  canvas.addEventListener('pointerup', (e) => {
    if (e.button !== 0 || !dragFrom) return;
    const [x, y] = screenPoint(canvas, e).map((v, i) => clamp(v, i ? HEIGHT : WIDTH));
    const far = Math.abs(x - dragFrom[0]) >= DRAG_MIN || Math.abs(y - dragFrom[1]) >= DRAG_MIN;
    dragFrom = null;
    if (!far) return;
    explorer.pointer(x, y);
    explorer.press(0);
  });
  canvas.addEventListener('pointercancel', () => { dragFrom = null; });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // The key strip.
  /** @type {NodeListOf<HTMLButtonElement>} */
  const keyButtons = document.querySelectorAll('#keys button[data-char], #keys button[data-key], #keys button[data-field]');
  for (const button of keyButtons) {
    button.addEventListener('pointerdown', (e) => e.preventDefault()); // the canvas keeps the focus
    // A field opened from the keyboard takes what is typed next: the screen
    // gets the focus, as it keeps it under a finger.
    const opensField = !!button.dataset.field || 'xyi'.includes(button.dataset.char ?? '-');
    button.addEventListener('click', (e) => {
      if (button.dataset.char) explorer.typeChar(button.dataset.char.charCodeAt(0));
      else if (button.dataset.key) explorer.key(button.dataset.key);
      else {
        explorer.pointer(...FIELDS[button.dataset.field]);
        explorer.press(0);
      }
      if (opensField && e.detail === 0) canvas.focus({ preventScroll: true });
    });
  }
  installStripFocus(document.getElementById('keys'));
  // Digits on a phone: a hidden field that brings up the numeric keyboard;
  // what is typed into it goes to the explorer as keys.
  const typein = document.getElementById('typein');
  document.getElementById('digits').addEventListener('click', () => typein.focus());
  typein.addEventListener('beforeinput', (e) => {
    e.preventDefault();
    if (e.inputType === 'insertText' && e.data) {
      for (const ch of e.data) {
        const code = ch.codePointAt(0);
        if (code >= 0x20 && code <= 0xFF) explorer.typeChar(code);
      }
    } else if (e.inputType === 'deleteContentBackward') {
      explorer.key('backspace');
    } else if (e.inputType === 'insertLineBreak') {
      explorer.key('enter');
    }
  });
  typein.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === 'Backspace' || e.key === 'Escape' || e.key.startsWith('Arrow')) {
      e.preventDefault();
      explorer.key(NAMED[e.key]);
    }
  });
}
