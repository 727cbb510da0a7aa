// SPDX-License-Identifier: MIT
// The page's history is the browser's own. Each view the explorer settles on
// after a drawing (a history point: the command loop's settled wait after a
// drawing came to its end, finished or stopped) is an entry whose address is
// that point's #s= link, the record up to there. Input given after a point
// goes into one more entry, the live one, whose address follows the record
// at settled waits, at most about once a second: a reload resumes the
// session, and a copied address is current. The next point takes the live
// entry's place.
//
// Back and Forward (the browser's, or the bar's buttons) land on an entry,
// and the page opens that entry's link afresh: the prefix of the session,
// replayed, which ends on the very screen and state the point had. A link
// pasted over the address is a new entry and opens the same way.
import * as explorer from './explorer.js';
import { linkFor } from './links.js';
import { say, warn } from './messages.js';
import { linkScript } from './open.js';

const LIVE_MS = 1000;
// Entries this page has made in this tab (Forward is offered below it), and
// the index of the one shown: a page opened in the same tab without an entry
// of its own (Start again, a pasted link) is the one after it.
const ENTRIES_KEY = 'egabrot.entries';
const AT_KEY = 'egabrot.at';

let drawings = 0;        // drawings ended at the last point
let pointRecord = '';    // the record at the last point
let pointActions = 0;    // explorer.actions() there
let live = false;        // the entry shown is the live one
let shown = location.href; // the address of the entry the page shows
let shownState = null;     // and its history state
let queue = Promise.resolve(); // history changes, in order
let liveTimer = null;
let lastLive = 0;

function stored(key) {
  try {
    const value = sessionStorage.getItem(key);
    return value === null ? null : Number(value);
  } catch {
    return null; // no session storage: the buttons know this page's entries only
  }
}
function store(key, n) {
  try {
    sessionStorage.setItem(key, String(n));
  } catch {
    // as above
  }
}
function entryIndex() { return history.state?.egabrot?.index ?? 0; }
function entriesKnown() { return stored(ENTRIES_KEY) ?? 0; }
function setEntriesKnown(n) { store(ENTRIES_KEY, n); }

function button(id) { return /** @type {HTMLButtonElement} */ (document.getElementById(id)); }

function updateButtons() {
  button('back').disabled = entryIndex() === 0;
  button('forward').disabled = entryIndex() + 1 >= entriesKnown();
}

// The entry shown becomes `url`; `push` makes it a new entry after the one
// shown (the browser drops the entries that were ahead).
function setEntry(url, push, isLive) {
  const index = entryIndex() + (push ? 1 : 0);
  const state = { egabrot: { index, live: isLive } };
  if (push) history.pushState(state, '', url);
  else history.replaceState(state, '', url);
  if (push || index + 1 > entriesKnown()) setEntriesKnown(index + 1);
  store(AT_KEY, index);
  shown = location.href;
  shownState = state;
  live = isLive;
  updateButtons();
}

// The explorer settled after a drawing: a new point.
async function point() {
  const record = explorer.record();
  const actions = explorer.actions();
  const url = await linkFor(record);
  setEntry(url, !live, false);
  pointRecord = record;
  pointActions = actions;
}

// The explorer settled with no drawing since the last point: input given
// since it goes into the live entry. The pointer's moves alone make none;
// they only keep a live entry's address current.
async function follow() {
  const record = explorer.record();
  if (record === pointRecord || (!live && explorer.actions() === pointActions)) return;
  setEntry(await linkFor(record), !live, true);
}

// Runs a history change after those before it; one that fails is told, and
// the next ones still run.
function queued(change) {
  queue = queue.then(change).catch((e) => warn('egabrot: the history could not keep this view: ' + e.message));
}

function settled() {
  const now = explorer.drawingsEnded();
  if (now !== drawings) {
    drawings = now;
    clearTimeout(liveTimer);
    liveTimer = null;
    queued(point);
    return;
  }
  if (liveTimer !== null) return;
  liveTimer = setTimeout(() => {
    liveTimer = null;
    lastLive = performance.now();
    queued(follow);
  }, Math.max(0, lastLive + LIVE_MS - performance.now()));
}

// Another entry, or a pasted link: opened afresh. A pasted link that will
// not play is told, and the page keeps what it shows, at its address.
async function landed() {
  if (location.href === shown) return;
  if (location.hash.startsWith('#s=')) {
    try {
      await linkScript(location.hash.slice(3));
    } catch (e) {
      say(e.message);
      history.replaceState(shownState, '', shown);
      return;
    }
  }
  location.reload();
}

// Installs the Back and Forward buttons and the browser's navigation at
// once; the entries follow the session from `opened` on, a Promise of the
// page's own link having played (so its replay makes no entries).
export function installHistory(opened) {
  window.addEventListener('popstate', landed);
  window.addEventListener('hashchange', landed);
  document.getElementById('back').addEventListener('click', () => history.back());
  document.getElementById('forward').addEventListener('click', () => history.forward());
  updateButtons();
  opened.then(async () => {
    await explorer.whenSettled();
    drawings = explorer.drawingsEnded();
    pointRecord = explorer.record();
    pointActions = explorer.actions();
    const wasLive = history.state?.egabrot?.live ?? false;
    const before = stored(AT_KEY);
    const fresh = !history.state?.egabrot; // an entry the browser made: those ahead are gone
    const index = fresh ? (before === null ? 0 : before + 1) : entryIndex();
    // The entry opened keeps its address: a point's, the live one's, a
    // pasted link's (a point of its own), or the plain page (the start).
    history.replaceState({ egabrot: { index, live: wasLive } }, '', location.href);
    if (fresh || index + 1 > entriesKnown()) setEntriesKnown(index + 1);
    store(AT_KEY, index);
    live = wasLive;
    shown = location.href;
    shownState = history.state;
    updateButtons();
    explorer.on('settled', settled);
  });
}
