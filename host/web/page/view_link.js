// SPDX-License-Identifier: MIT
// "Link to this view": the view alone as a short link, the fields typed in
// and START, which a fresh explorer replays to the same window and plot
// area. Each window field takes its value in the shortest form that reads
// back as the same double; a field keeps at most FIELD_CHARS characters.
import * as explorer from './explorer.js';
import { linkFor } from './links.js';

// The panel's window fields, by their rectangles' middles.
const FIELDS = { xMin: [544, 175], xMax: [544, 189], yMin: [544, 204], yMax: [544, 218] };
const START = { window: { xMin: -2.2, xMax: 1.2, yMin: -1.7, yMax: 1.7 }, numX: 400, numY: 300, iterations: 60 };
const FIELD_CHARS = 20;

// The shortest text of `value` the field takes whole: JavaScript's own
// (shortest round trip), or its exponent form; with more digits than a
// field holds, the nearest that fits.
function fieldText(value) {
  const forms = [String(value), value.toExponential()].filter((t) => t.length <= FIELD_CHARS);
  if (forms.length) return forms.reduce((a, b) => (b.length < a.length ? b : a));
  for (let digits = 16; digits > 0; --digits) {
    const text = value.toExponential(digits);
    if (text.length <= FIELD_CHARS) return text;
  }
  return String(value);
}

// The script that sets the explorer's view afresh: the fields that differ
// from a fresh explorer's, then START.
export function viewScript(state) {
  let script = '';
  for (const [name, [x, y]] of Object.entries(FIELDS)) {
    if (state.current[name] !== START.window[name])
      script += `click ${x} ${y}\ntype ${fieldText(state.current[name])}\nkey enter\n`;
  }
  for (const [key, name] of [['x', 'numX'], ['y', 'numY'], ['i', 'iterations']])
    if (state[name] !== START[name]) script += `key ${key}\ntype ${state[name]}\nkey enter\n`;
  return script + 'key s\n';
}

// The link: the page's address (its machine kept, the mouse given: the
// window fields take presses) with the view's script.
export async function viewLink() {
  const link = new URL(await linkFor(viewScript(explorer.state())));
  link.searchParams.delete('nomouse');
  link.searchParams.delete('no-mouse');
  return link.href;
}
