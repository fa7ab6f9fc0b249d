// ESLint's rules for the page, its tests and its build scripts, run by
// .ci/lint: the recommended ones, no-undef among them, with each file's
// globals. The page's modules run in a browser; the service worker in a
// worker; the tests and scripts in Node, the functions that the tests hand
// to a page in the browser.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/', 'tests/lighthouse/node_modules/'] },
  js.configs.recommended,
  {
    files: ['*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['first-visit.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['sw.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['*.mjs', 'tests/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
