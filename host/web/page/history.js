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
// Back and Forward (the browser's, or the bar's buttons) land on an entry.
// A point's entry keeps the point's record: where the module's history
// (host/session/history.h) holds a point of that record, the module goes
// back or forward to it, which puts the explorer back as it was there, at
// once. Any other entry (the live one, one of another session, or of this
// one before the page was loaded afresh) is opened afresh from its link: the
// prefix of the session, replayed, which ends on the very screen and state
// the point had. A link pasted over the address is a new entry and opens
// the same way.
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
let jumped = false;      // the module went to a point: the next settled wait is that point's
let following = false;   // the page's own link has played: the entries follow the session
let pointsPutBack = 0;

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
// shown (the browser drops the entries that were ahead). A point's entry
// keeps its `record`, unless the browser will not keep one that large.
function setEntry(url, push, isLive, record) {
  const index = entryIndex() + (push ? 1 : 0);
  const change = (state) => {
    if (push) history.pushState(state, '', url);
    else history.replaceState(state, '', url);
  };
  try {
    change({ egabrot: { index, live: isLive, record: isLive ? undefined : record } });
  } catch {
    change({ egabrot: { index, live: isLive } });
  }
  if (push || index + 1 > entriesKnown()) setEntriesKnown(index + 1);
  store(AT_KEY, index);
  shown = location.href;
  shownState = history.state;
  live = isLive;
  updateButtons();
}

// The explorer settled after a drawing: a new point.
async function point() {
  const record = explorer.record();
  const actions = explorer.actions();
  const url = await linkFor(record);
  setEntry(url, !live, false, record);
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
  if (jumped) {
    // The point gone to: its drawings, record and input are the ones shown.
    jumped = false;
    ++pointsPutBack;
    drawings = now;
    pointRecord = explorer.record();
    pointActions = explorer.actions();
    return;
  }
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

// The module's point whose record is `record`, the latest first; -1 for none.
function pointOf(record) {
  for (let i = explorer.historyPoints() - 1; i >= 0; --i) if (explorer.pointRecord(i) === record) return i;
  return -1;
}

// Another entry: a point of the module's history is gone to; anything else,
// or a pasted link, is opened afresh. A pasted link that will not play is
// told, and the page keeps what it shows, at its address.
async function landed() {
  if (location.href === shown) return;
  const entry = history.state?.egabrot;
  // While the page's own link still plays, its later lines wait in the
  // module: a point gone to now would have them played after it.
  const point = following && entry && !entry.live && typeof entry.record === 'string' ? pointOf(entry.record) : -1;
  if (point >= 0 && explorer.goToPoint(point)) {
    clearTimeout(liveTimer);
    liveTimer = null;
    jumped = true;
    live = false;
    shown = location.href;
    shownState = history.state;
    store(AT_KEY, entry.index);
    updateButtons();
    return;
  }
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

// How many Backs and Forwards have put a point back in place, each counted
// once the explorer has settled there.
export function pointsShown() { return pointsPutBack; }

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
    try {
      history.replaceState({ egabrot: { index, live: wasLive, record: wasLive ? undefined : pointRecord } }, '',
                           location.href);
    } catch {
      history.replaceState({ egabrot: { index, live: wasLive } }, '', location.href);
    }
    if (fresh || index + 1 > entriesKnown()) setEntriesKnown(index + 1);
    store(AT_KEY, index);
    live = wasLive;
    shown = location.href;
    shownState = history.state;
    updateButtons();
    following = true;
    explorer.on('settled', settled);
  });
}
