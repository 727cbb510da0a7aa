// SPDX-License-Identifier: MIT
// "Save movie": the session so far, replayed into an animated PNG at the
// page's machine (at max, the 486DX2-66), by the same movie writer as the
// headless host's --movie (host/picture/movie.h). The replay runs in a module
// of its own, started with a `movie` request in its hooks, so the session on
// the screen goes on untouched, and hands back the finished file.
import createEgabrot from './egabrot.js';
import * as explorer from './explorer.js';

export const FPS = 10;

// Replays `record` in a module of its own; resolves to the movie's bytes as
// the module wrote them.
function replay(record, speed, mouse, warn) {
  return new Promise((resolve, reject) => {
    const channel = new MessageChannel();
    const turns = [];
    channel.port1.onmessage = () => { const next = turns.shift(); if (next) next(); };
    const hooks = {
      mouse,
      cursorAfterPointer: false,
      present() {},
      yieldTurn: () => new Promise((next) => { turns.push(next); channel.port2.postMessage(0); }),
      sleep: () => new Promise(() => {}), // the module is done: it sleeps for good
      settled() {},
      ended() {},
      movie: {
        record, speed, fps: FPS,
        // The module sleeps for good after this: nothing here keeps it.
        done(bytes) {
          channel.port1.close();
          if (bytes.length) resolve(bytes);
          else reject(new Error('the session could not be replayed'));
        },
      },
    };
    createEgabrot({ egabrotPage: hooks, print: () => {}, printErr: warn,
                    onAbort: () => reject(new Error('the replay stopped')) }).catch(reject);
  });
}

// The movie of the session so far as a PNG Blob, at machine `speed`.
export async function moviePng(speed, warn) {
  const bytes = await replay(explorer.record(), speed, explorer.state().mouse, warn);
  return new Blob([bytes], { type: 'image/png' });
}

// Offers the movie as a download named by the time.
export async function downloadMovie(speed, warn) {
  const blob = await moviePng(speed, warn);
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = 'egabrot-movie-' + new Date().toISOString().replace(/[:.]/g, '-').slice(0, 19) + '.png';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}
