// SPDX-License-Identifier: MIT
// What a host serving the page sees: nothing refused under the strict
// policy, no CPU while idle, the page's sizes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { pageDir, useBrowser, browser, origin, native, openPage, webScreen, assertSameScreen } from './harness.mjs';

useBrowser();

test('under the strict policy nothing is refused', async () => {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.refused = [];
    document.addEventListener('securitypolicyviolation', (e) => window.refused.push(e.violatedDirective));
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await page.evaluate(() => window.egabrot.play('key s\n'));
  await page.evaluate(() => window.egabrot.screenshot());
  assert.deepEqual(await page.evaluate(() => window.refused), []);
  assertSameScreen(await webScreen(page), native('key s\n').pixels, 'drawn under the policy');
  await page.close();
});

test('an idle page uses no measurable CPU', async () => {
  const page = await openPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const before = await busy();
  await page.waitForTimeout(3000);
  const spent = (await busy()) - before;
  assert.ok(spent < 0.06, `the idle page was busy ${(spent * 1000).toFixed(1)} ms in 3 s`);
  await page.close();
});

test('the sizes: the wasm under 1 MiB, the whole page under 1.5 MiB', () => {
  const sizes = Object.fromEntries(readdirSync(pageDir).map((f) => [f, statSync(join(pageDir, f)).size]));
  const total = Object.values(sizes).reduce((a, b) => a + b, 0);
  assert.ok(sizes['egabrot.wasm'] < 1 << 20, `the wasm is ${sizes['egabrot.wasm']} bytes`);
  assert.ok(total < 1.5 * (1 << 20), `the page is ${total} bytes`);
});
