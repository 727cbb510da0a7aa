// SPDX-License-Identifier: MIT
// The page around the explorer: the canvas, the buttons, the events, links
// and dropped scripts, and window.egabrot for pages and tests.
//
// The explorer (egabrot.js, egabrot.wasm) calls Module.egabrotPage to show
// frames, to yield a turn, to sleep until input and to say it has settled;
// the page calls the module's exported web_* functions to hand it input.
'use strict';

(function () {
  const WIDTH = 640, HEIGHT = 350;
  const SHOWN_HEIGHT = 480; // the 4:3 shape of the monitors the screen was made for
  // A script larger than this is surely not one (the headless host's bound too).
  const SCRIPT_MAX_BYTES = 64 << 20;
  // The BIOS table's named keys, in its order (host/common/bios_keys.h).
  const NAMED = { Enter: 0, Escape: 1, Tab: 2, Backspace: 3, ' ': 4, ArrowUp: 5, ArrowDown: 6,
                  ArrowLeft: 7, ArrowRight: 8, Home: 9, End: 10, PageUp: 11, PageDown: 12,
                  Insert: 13, Delete: 14 };
  const F1 = 15;
  // The browser keeps reload, its own full screen and its tools.
  const BROWSER_F_KEYS = new Set([5, 11, 12]);
  const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4;
  // The keys of the main block that make a key word with Ctrl or Alt, by
  // position, as what they type unshifted on a US layout (the module's BIOS
  // table decides which of them give a word with which modifier).
  const MAIN_BLOCK = { BracketLeft: '[', Backslash: '\\', BracketRight: ']', Minus: '-',
                       Equal: '=' };

  const params = new URLSearchParams(location.search);
  const mouse = !(params.has('nomouse') || params.has('no-mouse'));
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const typein = document.getElementById('typein');
  const context = canvas.getContext('2d', { alpha: false });

  let mod = null;          // the module once it runs
  let ended = false;
  let settled = false;     // waiting settled, nothing handed in since
  let settledWaiters = [];
  let wakeSleep = null;
  let firstFrameMs = null; // since the page began to load
  const turnResolvers = [];
  const turnChannel = new MessageChannel();
  turnChannel.port1.onmessage = () => { const resolve = turnResolvers.shift(); if (resolve) resolve(); };

  function say(text) { status.textContent = text; }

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
  }

  // ---- What the module calls ----
  const pageHooks = {
    mouse,
    // The frame's RGBA bytes at `offset` in the module's memory, shown as
    // they lie there: the canvas copies them.
    present(buffer, offset) {
      const data = new Uint8ClampedArray(buffer, offset, WIDTH * HEIGHT * 4);
      context.putImageData(new ImageData(data, WIDTH, HEIGHT), 0, 0);
      if (firstFrameMs === null) firstFrameMs = performance.now();
    },
    // A task's turn: a message to ourselves comes back after the browser has
    // handled what was waiting and painted if a frame was due, without the
    // clamping that timers get.
    yieldTurn() {
      return new Promise((resolve) => { turnResolvers.push(resolve); turnChannel.port2.postMessage(0); });
    },
    sleep(ms) {
      return new Promise((resolve) => {
        const done = () => { clearTimeout(timer); wakeSleep = null; resolve(); };
        const timer = setTimeout(done, ms);
        wakeSleep = done;
      });
    },
    settled: resolveSettled,
    ended() {
      ended = true;
      say('The explorer has ended. Reload the page to start it again.');
      resolveSettled();
    },
  };

  function heap() { return mod.HEAPU8; }

  // ---- Input ----
  function mods(e) {
    return (e.shiftKey ? MOD_SHIFT : 0) | (e.ctrlKey ? MOD_CTRL : 0) | (e.altKey ? MOD_ALT : 0);
  }
  function sendNamed(index, m) { if (mod) { mod._web_key_named(index, m); poke(); } }
  function sendChar(code) { if (mod) { mod._web_key_char(code); poke(); } }
  // True when the key makes a key word; else it stays the browser's.
  function sendAlt(key) { if (!mod || !mod._web_key_alt(key)) return false; poke(); return true; }
  function sendCtrl(key) { if (!mod || !mod._web_key_ctrl(key)) return false; poke(); return true; }
  function sendKeypadCentre() { if (mod) { mod._web_key_keypad_centre(); poke(); } }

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
    const m = mods(e);
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    const fKey = /^F([1-9]|1[0-2])$/.exec(e.key);
    if (fKey) {
      const n = Number(fKey[1]);
      if (BROWSER_F_KEYS.has(n) && !m) return false;
      sendNamed(F1 + n - 1, m);
      return true;
    }
    if (e.key === 'Clear') { sendKeypadCentre(); return true; }
    if (e.key in NAMED && (e.key !== ' ' || ((e.ctrlKey || e.altKey) && !altGraph))) {
      sendNamed(NAMED[e.key], m);
      return true;
    }
    if (e.ctrlKey && !e.altKey && !altGraph) {
      if (letterOf(e) && e.shiftKey) return false; // the browser's own Ctrl+Shift keys
      return sendCtrl(mainBlockOf(e));
    }
    if (e.altKey && !e.ctrlKey && !altGraph) {
      return sendAlt(mainBlockOf(e));
    }
    if ([...e.key].length === 1) {
      const code = e.key.codePointAt(0);
      // The screen's font has ASCII and Latin-1; other characters are dropped.
      if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) sendChar(code);
      return true;
    }
    return false;
  }

  canvas.addEventListener('keydown', (e) => { if (keyDown(e)) e.preventDefault(); });

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * WIDTH / r.width),
            Math.floor((e.clientY - r.top) * HEIGHT / r.height)];
  }
  function pointerAt(e) {
    if (!mod) return;
    const [x, y] = screenPoint(e);
    mod._web_pointer(x, y);
    poke();
  }
  canvas.addEventListener('pointermove', pointerAt);
  // A tap is a press where the finger is, as a click is one where the pointer is.
  canvas.addEventListener('pointerdown', (e) => {
    canvas.focus({ preventScroll: true });
    e.preventDefault();
    pointerAt(e);
    if (!mod) return;
    if (e.button === 0) mod._web_press(0);
    if (e.button === 2) mod._web_press(1);
    poke();
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  if (mouse) canvas.classList.add('mouse');

  // The key strip.
  for (const button of document.querySelectorAll('#keys button[data-char], #keys button[data-named]')) {
    button.addEventListener('pointerdown', (e) => e.preventDefault()); // the canvas keeps the focus
    button.addEventListener('click', () => {
      if (button.dataset.char) sendChar(button.dataset.char.charCodeAt(0));
      else sendNamed(Number(button.dataset.named), 0);
    });
  }
  // Digits on a phone: a hidden field that brings up the numeric keyboard;
  // what is typed into it goes to the explorer as keys.
  document.getElementById('digits').addEventListener('click', () => typein.focus());
  typein.addEventListener('beforeinput', (e) => {
    e.preventDefault();
    if (e.inputType === 'insertText' && e.data) {
      for (const ch of e.data) {
        const code = ch.codePointAt(0);
        if (code >= 0x20 && code <= 0xFF) sendChar(code);
      }
    } else if (e.inputType === 'deleteContentBackward') {
      sendNamed(NAMED.Backspace, 0);
    } else if (e.inputType === 'insertLineBreak') {
      sendNamed(NAMED.Enter, 0);
    }
  });
  typein.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === 'Backspace' || e.key === 'Escape' || e.key.startsWith('Arrow')) {
      e.preventDefault();
      sendNamed(NAMED[e.key], 0);
    }
  });

  // ---- The screen's size: the largest 4:3 picture the stage holds ----
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth, h = stage.clientHeight;
    let cssW = Math.min(w, h * WIDTH / SHOWN_HEIGHT);
    // At twice the screen's width or more, whole multiples across keep the
    // columns even, and the pixels are drawn sharp.
    const across = Math.floor(cssW * ratio / WIDTH);
    const sharp = across >= 2;
    if (sharp) cssW = across * WIDTH / ratio;
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssW * SHOWN_HEIGHT / WIDTH + 'px';
    canvas.classList.toggle('sharp', sharp);
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  fit();

  // ---- Full screen ----
  const fullscreenApi = !!(stage.requestFullscreen && document.fullscreenEnabled);
  function toggleFullscreen() {
    if (fullscreenApi) {
      if (document.fullscreenElement) document.exitFullscreen();
      else stage.requestFullscreen().catch(() => document.body.classList.add('fill'));
    } else {
      document.body.classList.toggle('fill');
    }
    canvas.focus({ preventScroll: true });
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('leave-fill').addEventListener('click', () => {
    document.body.classList.remove('fill');
    fit();
  });

  // ---- Strings in and out of the module ----
  function readString(ptr) { return ptr ? mod.UTF8ToString(ptr) : ''; }

  function play(text) {
    if (!mod) throw new Error('egabrot: the explorer has not started yet');
    const bytes = new TextEncoder().encode(text);
    if (bytes.length > SCRIPT_MAX_BYTES) throw new Error('egabrot: the script is larger than 64 MiB');
    if (bytes.includes(0)) throw new Error('egabrot: the script holds a NUL byte');
    const ptr = mod._malloc(bytes.length + 1);
    heap().set(bytes, ptr);
    heap()[ptr + bytes.length] = 0;
    const error = readString(mod._web_play(ptr));
    mod._free(ptr);
    if (error) throw new Error('egabrot: ' + error);
    poke();
    return whenSettled();
  }

  function whenSettled() {
    if (settled && mod) return Promise.resolve();
    return new Promise((resolve) => settledWaiters.push(resolve));
  }

  function screen() {
    if (!mod) return new Uint8Array(WIDTH * HEIGHT);
    const ptr = mod._web_screen();
    return heap().slice(ptr, ptr + WIDTH * HEIGHT);
  }

  function state() {
    return mod ? JSON.parse(readString(mod._web_state())) : null;
  }

  function record() { return mod ? readString(mod._web_record()) : ''; }

  // ---- The screenshot: the desktop's indexed PNG, made here ----
  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }
  async function squeeze(bytes, format) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(format));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  async function screenshotPng() {
    const pixels = screen();
    const raw = new Uint8Array((WIDTH + 1) * HEIGHT); // filter type 0 before every row
    for (let y = 0; y < HEIGHT; ++y) raw.set(pixels.subarray(y * WIDTH, (y + 1) * WIDTH), y * (WIDTH + 1) + 1);
    const header = new Uint8Array(13);
    new DataView(header.buffer).setUint32(0, WIDTH);
    new DataView(header.buffer).setUint32(4, HEIGHT);
    header[8] = 8; // bit depth
    header[9] = 3; // indexed colour
    const palette = heap().slice(mod._web_palette(), mod._web_palette() + 48);
    const sizes = mod._malloc(8);
    const extra = mod._web_png_chunks(sizes, sizes + 4);
    const physSize = new DataView(heap().buffer).getInt32(sizes, true);
    const textSize = new DataView(heap().buffer).getInt32(sizes + 4, true);
    mod._free(sizes);
    const phys = heap().slice(extra, extra + physSize);
    const text = heap().slice(extra + physSize, extra + physSize + textSize);
    const parts = [new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
                   chunk('IHDR', header), chunk('PLTE', palette), chunk('pHYs', phys),
                   chunk('tEXt', text), chunk('IDAT', await squeeze(raw, 'deflate')),
                   chunk('IEND', new Uint8Array(0))];
    return new Blob(parts, { type: 'image/png' });
  }
  document.getElementById('shot').addEventListener('click', async () => {
    if (!mod) return;
    const blob = await screenshotPng();
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = 'egabrot-' + new Date().toISOString().replace(/[:.]/g, '-').slice(0, 19) + '.png';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    canvas.focus({ preventScroll: true });
  });

  // ---- A session as a link: #s= and the record, raw DEFLATE, base64url ----
  function base64url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error('the link is damaged');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - text.length % 4) % 4));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }
  async function linkFor(script) {
    const packed = await squeeze(new TextEncoder().encode(script), 'deflate-raw');
    return location.origin + location.pathname + location.search + '#s=' + base64url(packed);
  }
  // Inflates at most SCRIPT_MAX_BYTES: a forged link cannot fill memory.
  async function scriptOfLink(fragment) {
    const stream = new Blob([fromBase64url(fragment)]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > SCRIPT_MAX_BYTES) { reader.cancel(); throw new Error('the link\'s script is larger than 64 MiB'); }
      parts.push(value);
    }
    return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
  }
  document.getElementById('link').addEventListener('click', async () => {
    if (!mod) return;
    const link = await linkFor(record());
    try {
      await navigator.clipboard.writeText(link);
      say('Link copied (' + link.length + ' characters).');
    } catch (e) {
      window.prompt('Copy this link:', link);
    }
    canvas.focus({ preventScroll: true });
  });

  function playOrSay(text, what) {
    try {
      play(text).then(() => say(what + ' played.'));
      say('Playing ' + what + '\u2026');
    } catch (e) {
      say(e.message);
    }
  }

  async function playFile(file) {
    if (file.size > SCRIPT_MAX_BYTES) { say('egabrot: ' + file.name + ' is larger than 64 MiB'); return; }
    playOrSay(await file.text(), file.name);
  }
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

  async function started(module) {
    mod = module;
    canvas.focus({ preventScroll: true });
    if (location.hash.startsWith('#s=')) {
      try {
        playOrSay(await scriptOfLink(location.hash.slice(3)), 'The link\'s session');
      } catch (e) {
        say('egabrot: ' + e.message);
      }
    }
  }

  window.egabrot = {
    state, screen, whenSettled, play,
    // The session so far as a headless script, and the link that replays it.
    record, link: () => linkFor(record()),
    screenshot: screenshotPng,
    get firstFrameMs() { return firstFrameMs; },
    moduleOptions: () => ({
      egabrotPage: pageHooks,
      onRuntimeInitialized() { started(this); },
      onAbort() { if (!ended) pageHooks.ended(); },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    }),
    failed: (e) => say('egabrot could not start: ' + e),
  };
})();
