// SPDX-License-Identifier: MIT
// ESLint's rules for the page's modules (host/web/page) and these tests, run
// from the top of the tree by scripts/test.sh:
//   tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.mjs host/web/page tests/web
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/'] },
  js.configs.recommended,
  {
    files: ['host/web/page/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
  },
  {
    files: ['host/web/page/kernel_worker.js'],
    languageOptions: { globals: { ...globals.worker } },
  },
  // The tests run in node, and hand functions to the page (page.evaluate),
  // which run in the browser.
  {
    files: ['tests/web/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
