// SPDX-License-Identifier: MIT
// What the tests keep on the page's `window` between their page.evaluate
// calls, for TypeScript's checker (tsconfig.json).
interface Window {
  longest: number;                  // bench.mjs: the longest task seen
  before: boolean | undefined;      // harness.mjs: set on the page before a reload
  refused: string[];                // hosting.test.mjs: the directives a policy refused
  statusSeen: string[];             // links.test.mjs: the status lines shown
  readerSeen: string[];             // access.test.mjs: what the screen reader's region said
  axe: any;                         // access.test.mjs: axe-core, put in by the test
  warnings: number;                 // offline.test.mjs: the warnings shown
}
