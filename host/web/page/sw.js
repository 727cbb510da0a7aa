// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the page's own files, so that the page
// opens with the server gone. Each request for one goes to the network
// first (a host's new build is taken at once) and its answer is kept; when
// the network fails, the kept answer is given. The page hands over, once it
// runs, the files it loaded before the worker was there (offline.js).
/// <reference lib="webworker" />
/** @type {ServiceWorkerGlobalScope} */
const worker = /** @type {any} */ (self);
const CACHE = 'egabrot-page';

worker.addEventListener('install', () => worker.skipWaiting());
worker.addEventListener('activate', (event) => event.waitUntil(worker.clients.claim()));

worker.addEventListener('message', (event) => {
  const urls = (event.data?.keep ?? []).filter((url) => new URL(url).origin === worker.location.origin);
  event.waitUntil(caches.open(CACHE).then(async (cache) => {
    for (const url of urls) {
      const key = new URL(url).pathname;
      if (await cache.match(key)) continue;
      const response = await fetch(url).catch(() => null);
      if (response?.ok) await cache.put(key, response);
    }
    event.source?.postMessage({ kept: urls.length });
  }));
});

worker.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== worker.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(new URL(request.url).pathname, response.clone());
      return response;
    } catch (error) {
      // The page's address with a query (?speed=, ?nomouse) is the same file.
      const kept = await cache.match(new URL(request.url).pathname, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
