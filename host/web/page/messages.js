// SPDX-License-Identifier: MIT
// The status line under the screen: what the page did, what went wrong.
const status = document.getElementById('status');

export function say(text) { status.textContent = text; }
