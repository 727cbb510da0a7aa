// SPDX-License-Identifier: MIT
// The page without its server, and the session that outlives the tab.
//
// The service worker (sw.js) keeps the page's files: once it runs, the page
// hands it every file of its own it loaded, so after one visit the page
// opens offline.
//
// The session so far is kept in the browser's storage (as the fragment of
// its link, at most about once a second, once the explorer has been given
// anything), one for each of the explorer with and without a mouse, whose
// records replay differently. The plain address reopens it, saying so,
// with one click to start afresh; EXIT and Start again forget it. Storage
// that is full or refused never stops the page: it is told once.
import * as explorer from './explorer.js';
import { linkFor } from './links.js';
import { say, warn } from './messages.js';

const KEEP_MS = 1000;
const HAND_OVER_MS = 5000;

let storeKey = 'egabrot.session';
let resumed = false;
let told = false;
let timer = null;
let forgotten = false;
let offlineReady = false;

// Whether the service worker has taken every file the page loaded.
export function isOfflineReady() { return offlineReady; }

function tellOnce() {
  if (told) return;
  told = true;
  warn('This browser does not let the page keep the session (its storage is full or refused): ' +
       'it will not reopen here.');
}

function read() {
  try {
    return localStorage.getItem(storeKey);
  } catch {
    return null;
  }
}

export function forgetSession() {
  forgotten = true;
  clearTimeout(timer);
  try {
    localStorage.removeItem(storeKey);
  } catch {
    // nothing was kept
  }
}

let keptRecord = '';

async function keep() {
  timer = null;
  if (forgotten || explorer.hasEnded() || explorer.actions() === 0) return;
  // An idle explorer settles every second: a record kept already is not packed again.
  const record = explorer.record();
  if (record === keptRecord) return;
  keptRecord = record;
  const link = await linkFor(record);
  try {
    localStorage.setItem(storeKey, link.slice(link.indexOf('#s=') + 3));
  } catch {
    tellOnce();
  }
}

// Before anything else of the page runs: at the plain address, the kept
// session becomes the link the page opens (so the history and the link's
// replay take it as one). True when it did.
export function resumeKept(mouse) {
  storeKey = 'egabrot.session' + (mouse ? '' : '.nomouse');
  if (location.hash || history.state?.egabrot) return false;
  const kept = read();
  if (!kept) return false;
  history.replaceState(null, '', location.pathname + location.search + '#s=' + kept);
  resumed = true;
  return true;
}

export function wasResumed() { return resumed; }

export function installOffline() {
  const fresh = document.getElementById('fresh');
  fresh.addEventListener('click', () => {
    forgetSession();
    location.assign(location.pathname + location.search);
  });
  explorer.on('settled', () => {
    if (timer === null && !forgotten) timer = setTimeout(keep, KEEP_MS);
  });
  explorer.on('ended', forgetSession);

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.addEventListener('message', (e) => { if (e.data?.kept !== undefined) offlineReady = true; });
    // The files go over a while after the explorer first settled: by then
    // the page has loaded them all (the module, the workers' kernel and
    // script), and the visitor's first drawings have the machine to
    // themselves; what it loads later passes through the worker, which
    // keeps it.
    const settledOnce = new Promise((resolve) => explorer.on('settled', resolve))
      .then(() => new Promise((resolve) => setTimeout(resolve, HAND_OVER_MS)));
    const registered = navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready);
    Promise.all([registered, settledOnce]).then(([registration]) => {
      const own = (url) => new URL(url, location.href).origin === location.origin;
      const keepList = [location.pathname, ...performance.getEntriesByType('resource').map((e) => e.name)]
        .filter(own).map((url) => new URL(url, location.href).href.replace(/#.*$/, ''));
      registration.active?.postMessage({ keep: [...new Set(keepList)] });
    }).catch(() => {}); // no worker (a private window, a file: page): the page works online only
  }
}

// Once the kept session has replayed: said, with the way to a fresh start.
export function sayResumed() {
  if (!resumed) return;
  say('Your last session, reopened.');
  document.getElementById('fresh').hidden = false;
}
