// SPDX-License-Identifier: MIT
// The module emscripten makes of the explorer (egabrot.js, egabrot.wasm, in
// the build's page folder), as the page's modules use it, for TypeScript's
// checker (tests/web/tsconfig.json): its functions are the web_* of
// host/web/page_api.h and play.h, with malloc, free and the heap.
export default function createEgabrot(options: object): Promise<any>;
