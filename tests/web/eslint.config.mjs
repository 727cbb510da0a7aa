// SPDX-License-Identifier: MIT
// ESLint's rules for the page's modules (host/web/page) and these tests, run
// from the top of the tree by scripts/test.sh:
//   tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.mjs host/web/page tests/web
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/'] },
  js.configs.recommended,
  // ESLint 9, the last that runs on Debian 12's node 18, with the rules and
  // the option ESLint 10's recommended set adds, so the check is as strict.
  {
    rules: {
      'no-unassigned-vars': 'error',
      'no-useless-assignment': 'error',
      'preserve-caught-error': 'error',
      'no-shadow-restricted-names': ['error', { reportGlobalThis: true }],
    },
  },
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
