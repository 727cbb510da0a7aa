// SPDX-License-Identifier: MIT
// What the browser tests and the browser benchmark share: where the page and
// the native program are, a plain static server for the page folder on
// 127.0.0.1, and Debian's Chromium, headless, under Playwright.
//
//   EGABROT_WEB_PAGE  the page folder (default ../../build-web/page)
//   EGABROT_BINARY    the native program (default ../../build/egabrot)
//   CHROMIUM          the browser (default the chromium on PATH)
import { createServer } from 'node:http';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const pageDir = resolve(process.env.EGABROT_WEB_PAGE ?? join(here, '../../build-web/page'));
export const binary = resolve(process.env.EGABROT_BINARY ?? join(here, '../../build/egabrot'));

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = join(dir, 'chromium');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH (scripts/deps.sh installs it)');
}

// Every response carries the strict policy the README gives for hosts that
// can set one, so every test shows the page working under it.
export const CSP = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
                   "img-src 'self' blob: data:; connect-src 'self'";

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml' };

// The headers that make a page cross-origin isolated, as a host that can
// set them would send: the page's workers then share memory with it.
export const ISOLATION = { 'Cross-Origin-Opener-Policy': 'same-origin',
                           'Cross-Origin-Embedder-Policy': 'require-corp' };

// Serves the page folder, cross-origin isolated if `isolated`; resolves to
// { origin, close() }.
export async function startServer({ isolated = false } = {}) {
  const server = createServer((req, res) => {
    let file = null;
    try {
      const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^\/+/, '');
      file = join(pageDir, path || 'index.html');
    } catch {
      file = null;
    }
    if (!file || !file.startsWith(pageDir + '/') || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
                         'Content-Security-Policy': CSP, ...(isolated ? ISOLATION : {}) });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { origin: `http://127.0.0.1:${server.address().port}`,
           close: () => new Promise((ok) => server.close(ok)) };
}

export function launchBrowser() {
  // Root (as in CI containers) needs --no-sandbox; small /dev/shm needs the other.
  return chromium.launch({ executablePath: chromiumPath(), headless: true,
                           args: ['--no-sandbox', '--disable-dev-shm-usage'] });
}

// A fresh page at the explorer, once it waits settled.
export async function openPage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  page.on('pageerror', (e) => { throw e; });
  await page.goto(url);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await page.evaluate(() => window.egabrot.whenSettled());
  return page;
}
