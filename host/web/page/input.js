// SPDX-License-Identifier: MIT
// Input: the browser's keys, the pointer and taps on the screen, and the key
// strip for touch screens, handed to the explorer (explorer.js). Keys go by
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

export function installInput(canvas, stage) {
  document.addEventListener('keydown', (e) => {
    if (e.defaultPrevented || !forTheScreen(canvas)) return;
    // Tab and Shift+Tab are the way out of the screen for the keyboard: the
    // explorer has no use for them, so the browser moves the focus on.
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) return;
    if (keyDown(e)) {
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
    explorer.pointer(x, y);
  };
  canvas.addEventListener('pointermove', pointerAt);
  // A tap is a press where the finger is, as a click is one where the pointer is.
  canvas.addEventListener('pointerdown', (e) => {
    canvas.focus({ preventScroll: true });
    e.preventDefault();
    pointerAt(e);
    if (e.button === 0) explorer.press(0);
    if (e.button === 2) explorer.press(1);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // The key strip.
  /** @type {NodeListOf<HTMLButtonElement>} */
  const keyButtons = document.querySelectorAll('#keys button[data-char], #keys button[data-key]');
  for (const button of keyButtons) {
    button.addEventListener('pointerdown', (e) => e.preventDefault()); // the canvas keeps the focus
    button.addEventListener('click', () => {
      if (button.dataset.char) explorer.typeChar(button.dataset.char.charCodeAt(0));
      else explorer.key(button.dataset.key);
    });
  }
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
