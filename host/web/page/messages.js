// SPDX-License-Identifier: MIT
// What the page tells the user under the screen: the status line (what it
// did, what went wrong), the module's warnings, and that the explorer ended:
// the screen dimmed, with the button that starts a fresh one on it.
const status = document.getElementById('status');
const warning = document.getElementById('warning');

export function say(text) { status.textContent = text; }

// A warning of the module ("egabrot: script:3: ...", keys dropped); the
// latest one stays until the next.
export function warn(text) { warning.textContent = text; }

export function sayEnded() {
  say('The explorer has ended (EXIT).');
  document.getElementById('ended').hidden = false;
}
