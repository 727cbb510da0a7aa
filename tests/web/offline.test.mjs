// SPDX-License-Identifier: MIT
// The page installed and offline: its manifest, the service worker that
// keeps its files so it opens with the server gone, and the session kept in
// the browser's storage, which the plain address reopens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, browser, origin, native, settled, startServer, webScreen, webState, assertSameScreen,
         typeText } from './harness.mjs';

useBrowser();

async function open(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
  return page;
}

test('the manifest: standalone, named, the project\'s icons', async () => {
  const context = await browser.newContext();
  const page = await open(context, `${origin}/index.html`);
  const href = await page.locator('link[rel="manifest"]').getAttribute('href');
  const response = await page.request.get(`${origin}/${href}`);
  assert.equal(response.status(), 200);
  const manifest = await response.json();
  assert.equal(manifest.display, 'standalone');
  assert.match(manifest.name, /egabrot/);
  assert.ok(manifest.icons.some((i) => i.sizes === '256x256'), 'a large icon');
  for (const icon of manifest.icons) assert.equal((await page.request.get(`${origin}/${icon.src}`)).status(), 200, icon.src);
  await context.close();
});

test('after one visit the page works with the server gone, its workers too', async () => {
  const own = await startServer();
  const context = await browser.newContext();
  const first = await open(context, `${own.origin}/index.html?speed=max`);
  // The worker has taken every file the page loaded.
  await first.waitForFunction(() => window.egabrot.offlineReady);
  await first.close();
  await own.close();
  const offline = await open(context, `${own.origin}/index.html`);
  await offline.waitForFunction(() => window.egabrot.workers.ready > 0);
  await offline.evaluate(() => window.egabrot.play('key s\n'));
  assertSameScreen(await webScreen(offline), native('key s\n').pixels, 'drawn offline');
  assert.ok((await offline.evaluate(() => window.egabrot.workers)).chunks > 0, 'by its workers');
  await context.close();
});

test('a new tab at the plain address resumes the last session, says so; Start afresh forgets it', async () => {
  const context = await browser.newContext();
  const first = await open(context, `${origin}/index.html`);
  await typeText(first, 'x40\ni30\ng');
  await first.waitForFunction(() => localStorage.getItem('egabrot.session') !== null);
  const [screen, state] = [await webScreen(first), await webState(first)];
  await first.close();

  const again = await open(context, `${origin}/index.html`);
  assertSameScreen(await webScreen(again), screen, 'the session resumed');
  assert.deepEqual(await webState(again), state);
  assert.equal(await again.locator('#status').textContent(), 'Your last session, reopened.');
  assert.ok(await again.locator('#welcome').isHidden(), 'no welcome to one\'s own session');
  await again.getByRole('button', { name: 'Start afresh' }).click();
  await again.waitForURL((url) => url.hash === '');
  await again.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(again);
  assertSameScreen(await webScreen(again), native('').pixels, 'a fresh explorer');
  assert.equal(await again.evaluate(() => localStorage.getItem('egabrot.session')), null);
  await context.close();
});

test('storage refused: said once, the page goes on', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    Storage.prototype.setItem = () => { throw new DOMException('refused', 'QuotaExceededError'); };
  });
  const page = await open(context, `${origin}/index.html`);
  await page.evaluate(() => {
    window.warnings = 0;
    new MutationObserver(() => { window.warnings += 1; })
      .observe(document.getElementById('warning'), { childList: true, characterData: true, subtree: true });
  });
  await typeText(page, 'g');
  await page.waitForFunction(() => /will not reopen/.test(document.getElementById('warning').textContent));
  await typeText(page, 'x40\n');
  await page.waitForTimeout(1500); // past the next keeping, which must say nothing more
  assert.equal(await page.evaluate(() => window.warnings), 1);
  assertSameScreen(await webScreen(page), native('key g\nkey x\ntype 40\nkey enter\n').pixels, 'the page went on');
  await context.close();
});
