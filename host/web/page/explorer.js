// SPDX-License-Identifier: MIT
// The explorer module (egabrot.js, egabrot.wasm) as the rest of the page
// sees it. This file owns the module: it starts it, answers the hooks it
// calls (a frame to show, a turn for the browser, a sleep until input, "I
// have settled", "I have ended"), hands it input through its exported web_*
// functions, and reads back its state, screen, record and screenshot parts.
//
// Other modules listen with on('frame' | 'settled' | 'ended' | 'warning' |
// 'started', fn) and never touch the module's memory themselves.
import createEgabrot from './egabrot.js';

export const WIDTH = 640, HEIGHT = 350;
// A script larger than this is surely not one (the headless host's bound too).
export const SCRIPT_MAX_BYTES = 64 << 20;

let mod = null;          // the module once it runs
let ended = false;
let settled = false;     // waiting settled, nothing handed in since
let settledWaiters = [];
let wakeSleep = null;
let firstFrameMs = null; // since the page began to load
const listeners = { frame: [], settled: [], ended: [], warning: [], started: [] };
const turnResolvers = [];
const turnChannel = new MessageChannel();
turnChannel.port1.onmessage = () => { const resolve = turnResolvers.shift(); if (resolve) resolve(); };

export function on(what, fn) { listeners[what].push(fn); }
function emit(what, ...args) { for (const fn of listeners[what]) fn(...args); }

export function running() { return mod !== null; }
export function hasEnded() { return ended; }
export function firstFrame() { return firstFrameMs; }

// Input or a script reached the module: it is not settled any more, and a
// quiet sleep ends now.
function poke() {
  settled = false;
  if (wakeSleep) wakeSleep();
}

function resolveSettled() {
  settled = true;
  const waiters = settledWaiters;
  settledWaiters = [];
  for (const resolve of waiters) resolve();
  emit('settled');
}

// A task's turn: a message to ourselves comes back after the browser has
// handled what was waiting and painted if a frame was due, without the
// clamping that timers get.
function turn() {
  return new Promise((resolve) => { turnResolvers.push(resolve); turnChannel.port2.postMessage(0); });
}

function hooks(mouse, cursorAfterPointer) {
  return {
    mouse,
    cursorAfterPointer,
    // The frame's RGBA bytes at `offset` in the module's memory, handed on
    // as they lie there: whoever shows them copies them at once.
    present(buffer, offset) {
      const data = new Uint8ClampedArray(buffer, offset, WIDTH * HEIGHT * 4);
      emit('frame', new ImageData(data, WIDTH, HEIGHT));
      if (firstFrameMs === null) firstFrameMs = performance.now();
    },
    yieldTurn: turn,
    sleep(ms) {
      return new Promise((resolve) => {
        const done = () => { clearTimeout(timer); wakeSleep = null; resolve(); };
        const timer = setTimeout(done, ms);
        wakeSleep = done;
      });
    },
    settled: resolveSettled,
    ended() {
      if (ended) return;
      ended = true;
      emit('ended');
      resolveSettled();
    },
  };
}

// Starts the module; `mouse` false makes its driver report none, and
// `cursorAfterPointer` keeps the driver's cursor off the screen until the
// first pointer event (a touch screen); its drawings take their counts from
// `workers` (workers.js). Resolves once it runs; a failure to load rejects.
export function start(mouse, cursorAfterPointer, workers) {
  const pageHooks = hooks(mouse, cursorAfterPointer);
  return createEgabrot({
    egabrotPage: pageHooks,
    egabrotWorkers: workers,
    onRuntimeInitialized() { mod = this; emit('started'); },
    onAbort() { pageHooks.ended(); },
    print: (text) => console.log(text),
    // The module's warnings ("egabrot: ...") are the user's to see.
    printErr: (text) => { console.warn(text); emit('warning', text); },
  });
}

// ---- Strings in and out of the module's memory ----
function heap() { return mod.HEAPU8; }
function readString(ptr) { return ptr ? mod.UTF8ToString(ptr) : ''; }
// Calls fn with a NUL-terminated copy of `bytes` in the module's memory.
function withBytes(bytes, fn) {
  const ptr = mod._malloc(bytes.length + 1);
  heap().set(bytes, ptr);
  heap()[ptr + bytes.length] = 0;
  try {
    return fn(ptr);
  } finally {
    mod._free(ptr);
  }
}

// ---- Input ----
// A key by its script name with optional "shift+", "ctrl+", "alt+" prefixes
// ("f1", "ctrl+right", "alt+x"): the module's BIOS key table, the one the
// scripts use, makes it a key word. False when the table has no word for it.
export function key(name) {
  if (!mod) return false;
  return pokeIf(withBytes(new TextEncoder().encode(name), (ptr) => mod._web_key(ptr)));
}
// Ctrl or Alt with a key of the main block, by the character it types
// unshifted on a US layout (0 for none); false when that makes no key word.
export function ctrlKey(code) { return pokeIf(mod && mod._web_key_ctrl(code)); }
export function altKey(code) { return pokeIf(mod && mod._web_key_alt(code)); }
function pokeIf(made) {
  if (made) poke();
  return !!made;
}
// A typed character 1..255.
export function typeChar(code) { if (mod) { mod._web_key_char(code); poke(); } }
// Keypad 5 with Num Lock off, which has no name.
export function keypadCentre() { if (mod) { mod._web_key_keypad_centre(); poke(); } }
export function pointer(x, y) { if (mod) { mod._web_pointer(x, y); poke(); } }
export function press(button) { if (mod) { mod._web_press(button); poke(); } }

// Plays a headless script behind the input already waiting; resolves when
// the explorer has settled after it. Throws on a script that does not parse.
export function play(text) {
  if (!mod) throw new Error('egabrot: the explorer has not started yet');
  const bytes = new TextEncoder().encode(text);
  if (bytes.length > SCRIPT_MAX_BYTES) throw new Error('egabrot: the script is larger than 64 MiB');
  if (bytes.includes(0)) throw new Error('egabrot: the script holds a NUL byte');
  // The module reads one script at a time: this one ends a reading in slices.
  cancelPlaying();
  const error = withBytes(bytes, (ptr) => readString(mod._web_play(ptr)));
  if (error) throw new Error('egabrot: ' + error);
  poke();
  return whenSettled();
}

// Bytes of a script parsed in one turn of the browser at most: some tens of
// milliseconds, so the page stays responsive while a long script is read.
const PLAY_SLICE = 256 << 10;
let playing = null; // the script being read in slices: { cancelled }

// Ends the reading of a script in slices, if one is under way; true if one was.
export function cancelPlaying() {
  if (!playing) return false;
  playing.cancelled = true;
  playing = null;
  mod._web_play_cancel();
  return true;
}

// Plays a script given as byte pieces (an array or an async iterable of
// Uint8Array) behind the input already waiting, read a slice a turn of the
// browser; onProgress(bytes read) after each slice. Resolves once every line
// has parsed and the script went in (whenSettled() then says when it has
// played). Rejects on the first bad line, on a NUL byte or past 64 MiB, and
// with a CancelledError once cancelPlaying() or another play came first:
// nothing of a refused or cancelled script is played. The bytes go in as
// they are, as the headless host reads a script file.
/** @param {Iterable<Uint8Array> | AsyncIterable<Uint8Array>} pieces
    @param {{ onProgress?: (read: number) => void }} [options] */
export async function playPieces(pieces, { onProgress = () => {} } = {}) {
  if (!mod) throw new Error('egabrot: the explorer has not started yet');
  cancelPlaying();
  const mine = { cancelled: false };
  playing = mine;
  mod._web_play_begin();
  const check = () => {
    if (mine.cancelled) throw Object.assign(new Error('egabrot: reading the script was cancelled'),
                                            { name: 'CancelledError' });
  };
  let read = 0, sinceTurn = 0;
  try {
    for await (const piece of pieces) {
      for (let at = 0; at < piece.length; at += PLAY_SLICE) {
        check();
        const slice = piece.subarray(at, at + PLAY_SLICE);
        read += slice.length;
        if (read > SCRIPT_MAX_BYTES) throw new Error('egabrot: the script is larger than 64 MiB');
        if (slice.includes(0)) throw new Error('egabrot: the script holds a NUL byte');
        const error = withBytes(slice, (ptr) => readString(mod._web_play_slice(ptr, slice.length)));
        if (error) throw new Error('egabrot: ' + error);
        sinceTurn += slice.length;
        if (sinceTurn >= PLAY_SLICE) {
          sinceTurn = 0;
          onProgress(read);
          await turn();
        }
      }
    }
    check();
    const error = readString(mod._web_play_end());
    if (error) throw new Error('egabrot: ' + error);
  } catch (e) {
    // A newer play has begun its own reading: that one is not ours to drop.
    if (!mine.cancelled) mod._web_play_cancel();
    throw e;
  } finally {
    if (playing === mine) playing = null;
  }
  poke();
}

export function whenSettled() {
  if (settled && mod) return Promise.resolve();
  return new Promise((resolve) => settledWaiters.push(resolve));
}

// ---- What the page reads back ----
export function screen() {
  if (!mod) return new Uint8Array(WIDTH * HEIGHT);
  const ptr = mod._web_screen();
  return heap().slice(ptr, ptr + WIDTH * HEIGHT);
}

export function state() { return mod ? JSON.parse(readString(mod._web_state())) : null; }

// What the guide and the reader's mirror of the panel say: { selection (0
// none, 1 the first corner awaited, 2 the opposite one), field (the one
// being edited, as state() names it, or ''), pointer: [x, y], drawing:
// 'none' | 'drawing' | 'drawn' | 'stopped' }.
export function panel() {
  return mod ? JSON.parse(readString(mod._web_panel()))
             : { selection: 0, field: '', pointer: [0, 0], drawing: 'none' };
}

// The session so far as a headless script.
export function record() { return mod ? readString(mod._web_record()) : ''; }

// The session's history points (history.js makes each a browser entry):
// how many, the record of point i.
export function historyPoints() { return mod ? mod._web_history_points() : 0; }
export function pointRecord(i) { return mod ? readString(mod._web_history_point_record(i)) : ''; }
// Goes back or forward to point i: the explorer is unwound at its next poll
// or wait and put back as it was there, with that point's record; false for
// no such point, or once the explorer has ended (EXIT): nothing polls then.
export function goToPoint(i) {
  if (!mod || ended || !mod._web_history_go(i)) return false;
  poke();
  return true;
}

// Drawings ended, finished or stopped, since the start.
export function drawingsEnded() { return mod ? mod._web_drawings_ended() : 0; }

// Keys, typed texts and presses handed over since the start (moves aside).
export function actions() { return mod ? mod._web_actions() : 0; }

// The period machines the page may draw at, slowest first: [{name, machine}].
export function speedTable() { return mod ? JSON.parse(readString(mod._web_speed_table())) : []; }
// Draws at the machine of this name from now on; false for no such machine.
export function setSpeed(name) {
  if (!mod) return false;
  return withBytes(new TextEncoder().encode(name), (ptr) => mod._web_speed(ptr)) >= 0;
}

// The screenshot as the other hosts write it: the indexed PNG with pHYs,
// tEXt and the session's record in its zTXt chunk.
export function screenshot() {
  const size = mod._malloc(4);
  const data = mod._web_screenshot(size);
  const bytes = heap().slice(data, data + new DataView(heap().buffer).getInt32(size, true));
  mod._free(size);
  return bytes;
}
