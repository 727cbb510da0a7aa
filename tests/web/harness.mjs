// SPDX-License-Identifier: MIT
// What the browser tests and the browser benchmark share: where the page and
// the native program are, a plain static server for the page folder on
// 127.0.0.1, Debian's Chromium, headless, under Playwright, and for the
// tests (one file a feature, each its own process) the browser and servers
// of the file, the native headless runs their screens are compared with,
// the PNG decoders, and the ways of driving the page.
//
//   EGABROT_WEB_PAGE  the page folder (default ../../build-web/page)
//   EGABROT_BINARY    the native program (default ../../build/egabrot)
//   CHROMIUM          the browser (default the chromium on PATH)
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateRawSync, inflateSync } from 'node:zlib';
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
export const CSP = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; manifest-src 'self'; " +
                   "img-src 'self' blob: data:; connect-src 'self'";

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
                '.webmanifest': 'application/manifest+json' };

// The headers that make a page cross-origin isolated, as a host that can
// set them would send: the page's workers then share memory with it.
export const ISOLATION = { 'Cross-Origin-Opener-Policy': 'same-origin',
                           'Cross-Origin-Embedder-Policy': 'require-corp' };

// Serves the page folder, cross-origin isolated if `isolated`; resolves to
// { origin, close() }.
export async function startServer({ isolated = false } = {}) {
  const server = createServer((req, res) => {
    let file;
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
  await new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(undefined)));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return { origin: `http://127.0.0.1:${port}`,
           // Closed, it ends the browser's kept-alive connections too: the server is gone.
           close: () => new Promise((ok) => { server.close(() => ok()); server.closeAllConnections(); }) };
}

export function launchBrowser() {
  // Root (as in CI containers) needs --no-sandbox; small /dev/shm needs the other.
  return chromium.launch({ executablePath: chromiumPath(), headless: true,
                           args: ['--no-sandbox', '--disable-dev-shm-usage'] });
}

// A fresh page at the explorer, once it waits settled.
export async function openTab(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  page.on('pageerror', (e) => { throw e; });
  await page.goto(url);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await page.evaluate(() => window.egabrot.whenSettled());
  return page;
}

// ---- A test file's browser, servers and scratch folder ----
// Set by useBrowser()'s hooks; the names below read them once the hooks ran.
export let browser, origin, server, isolatedServer, work;

// Registers the file's before and after hooks: the page and the program
// checked, a plain and a cross-origin isolated server, the browser, a
// scratch folder for native runs.
export function useBrowser() {
  before(async () => {
    assert.ok(existsSync(join(pageDir, 'egabrot.wasm')), `no web build in ${pageDir}`);
    assert.ok(existsSync(binary), `no native program at ${binary}`);
    work = mkdtempSync(join(tmpdir(), 'egabrot-web-'));
    server = await startServer();
    origin = server.origin;
    isolatedServer = await startServer({ isolated: true });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    await isolatedServer?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });
}

export const WIDTH = 640, HEIGHT = 350;
// The panel's buttons and fields, by their rectangles' middles.
export const AT = { start: [488, 245], stop: [488, 301], zoom: [544, 301], clr: [600, 245],
                    xmin: [544, 175], xmax: [544, 189], ymin: [544, 204], ymax: [544, 218] };

// ---- PNG, native runs ----
export function decodePng(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
  let pos = 8, width = 0, height = 0, palette = null;
  const idat = [], chunks = {};
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.subarray(pos + 4, pos + 8).toString('latin1');
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9]], [8, 3], 'an 8-bit indexed image');
    } else if (type === 'PLTE') palette = Buffer.from(body);
    else if (type === 'IDAT') idat.push(body);
    else if (type !== 'IEND') chunks[type] = Buffer.from(body);
  }
  const raw = inflateSync(Buffer.concat(idat));
  const pixels = new Uint8Array(width * height);
  // Rows are filtered None, or Up (a row the same as the one above is all
  // zeros then), as the native writer does.
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    assert.ok(filter === 0 || filter === 2, `row ${y}: filter ${filter}`);
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x)
      pixels[y * width + x] = filter === 2 && y > 0 ? (row[x] + pixels[(y - 1) * width + x]) & 0xFF : row[x];
  }
  return { width, height, pixels, palette, chunks };
}

let runs = 0;
// The native headless host run on `script`: its screenshot decoded (and the
// file, as shotFile) and its state.
export function native(script, options = []) {
  const n = ++runs;
  const scriptFile = join(work, `run${n}.txt`), shot = join(work, `run${n}.png`);
  const stateFile = join(work, `run${n}.json`);
  writeFileSync(scriptFile, script);
  execFileSync(binary, ['--headless', '--script', scriptFile, '--screenshot', shot,
                        '--state', stateFile, ...options], { cwd: work });
  return { ...decodePng(readFileSync(shot)), state: JSON.parse(readFileSync(stateFile, 'utf8')), shotFile: shot };
}

// Decodes an 8-bit RGB or RGBA PNG (a browser's screenshot) into RGB triples.
export function decodeRgbPng(bytes) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos), type = bytes.subarray(pos + 4, pos + 8).toString('latin1');
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.equal(body[8], 8);
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') idat.push(body);
  }
  const raw = inflateSync(Buffer.concat(idat)), stride = width * channels;
  const out = new Uint8Array(width * height * 3);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predictor) & 0xFF;
    }
    for (let x = 0; x < width; ++x) out.set(row.subarray(x * channels, x * channels + 3), (y * width + x) * 3);
    prev = row;
  }
  return { width, height, rgb: out };
}

// The frames of an APNG: each fcTL's fields and its rows' raw bytes
// (filter bytes included), and the last frame composed over the ones before.
export function decodeApng(bytes) {
  const { width, height, pixels, palette } = decodePng(bytes);
  /** @type {{ control: Buffer, y: number, rows: number, delay: number, raw?: Buffer }[]} */
  const frames = [];
  for (let pos = 8; pos < bytes.length;) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.subarray(pos + 4, pos + 8).toString('latin1');
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'fcTL')
      frames.push({ control: Buffer.from(body.subarray(4)), y: body.readUInt32BE(16),
                    rows: body.readUInt32BE(8), delay: body.readUInt16BE(20) / body.readUInt16BE(22) });
    else if (type === 'IDAT') frames.at(-1).raw = inflateSync(body);
    else if (type === 'fdAT') frames.at(-1).raw = inflateSync(body.subarray(4));
  }
  const last = new Uint8Array(pixels);
  for (const f of frames.slice(1))
    for (let y = 0; y < f.rows; ++y)
      last.set(f.raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)), (f.y + y) * width);
  return { width, height, palette, frames, last };
}

// ---- The page ----
export const openPage = (query = '', fragment = '') => openTab(browser, `${origin}/index.html${query}${fragment}`);

export const settled = (page) => page.evaluate(() => window.egabrot.whenSettled());

// The explorer in a browser context of its own (a viewport, touch, a pixel
// ratio: Playwright's context options), once it waits settled. The caller
// closes the context.
export async function openInContext(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
  return { context, page };
}
export const webScreen = async (page) => new Uint8Array(await page.evaluate(() => Array.from(window.egabrot.screen())));
export const webState = (page) => page.evaluate(() => window.egabrot.state());
export const webRecord = (page) => page.evaluate(() => window.egabrot.record());

export function differences(a, b) {
  let n = 0;
  for (let i = 0; i < WIDTH * HEIGHT; ++i) if (a[i] !== b[i]) ++n;
  return n;
}

export function assertSameScreen(web, reference, what) {
  const n = differences(web, reference);
  if (n) writeFileSync(join(tmpdir(), `egabrot-web-${what.replace(/\W+/g, '_')}.bin`), web);
  assert.equal(n, 0, `${what}: ${n} of ${WIDTH * HEIGHT} pixels differ from the native screen`);
}

// Screen pixel (x, y) to the page's coordinates, through the canvas's CSS box.
/** @param {import('playwright-core').Page} page @param {number[]} point
    @returns {Promise<[number, number]>} */
export async function pagePoint(page, point) {
  const [x, y] = point;
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / WIDTH, box.y + (y + 0.5) * box.height / HEIGHT];
}
export async function clickAt(page, point) {
  const [px, py] = await pagePoint(page, point);
  await page.mouse.move(px, py);
  await page.mouse.down();
  await page.mouse.up();
  await settled(page);
}
export async function press(page, key) {
  await page.keyboard.press(key);
  await settled(page);
}
export async function typeText(page, text) {
  for (const ch of text) await press(page, ch === '\n' ? 'Enter' : ch);
}

// The page's record, run natively, ends on the page's screen and state.
export async function assertRecordReplays(page, what, options = []) {
  const reference = native(await webRecord(page), options);
  assertSameScreen(await webScreen(page), reference.pixels, what);
  assert.deepEqual(await webState(page), reference.state, `${what}: state`);
  return reference;
}

// The script an entry's address carries.
export const scriptOfAddress = (url) => inflateRawSync(Buffer.from(new URL(url).hash.slice(3), 'base64url')).toString();
// Waits for the view that a Back, a Forward or a pasted link brought: a page
// opened afresh, or a point of the module's history put back in place.
export async function reopened(page, go) {
  const shown = await page.evaluate(() => { window.before = true; return window.egabrot.pointsShown; });
  await go();
  await page.waitForFunction((shown) => window.egabrot && window.egabrot.state() !== null &&
                                        (!window.before || window.egabrot.pointsShown > shown), shown);
  await settled(page);
}
