// SPDX-License-Identifier: MIT
// The page for the keyboard and a screen reader: the live region that says
// what the panel shows (from the explorer's state), the panel's buttons and
// fields as named controls, and axe-core's audit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { useBrowser, openInContext, AT, openPage, settled, webState, clickAt, press, typeText,
         assertRecordReplays } from './harness.mjs';

useBrowser();

const reader = (page) => page.locator('#reader').textContent();

test('the live region mirrors the panel: a field edit, a drawing, one stopped, a zoom step, EXIT', async () => {
  const page = await openPage();
  assert.equal(await page.locator('#reader').getAttribute('aria-live'), 'polite');
  assert.match(await reader(page), /^NUM X 400, NUM Y 300, ITERATIONS 60\. Window: X from -2\.2 to 1\.2, Y from -1\.7 to 1\.7\. Nothing drawn yet\.$/);
  await typeText(page, 'x40\n');
  assert.match(await reader(page), /^NUM X 40, NUM Y 300/);
  await press(page, 's');
  assert.match(await reader(page), / Drawn\.$/);
  // A long drawing: seen under way, then stopped.
  await page.evaluate(() => {
    window.readerSeen = [];
    const region = document.getElementById('reader');
    new MutationObserver(() => window.readerSeen.push(region.textContent))
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
  await typeText(page, 'x400\ni30000\n');
  await page.keyboard.press('s');
  await page.waitForFunction(() => window.readerSeen.includes('Drawing\u2026'));
  await press(page, 't');
  assert.match(await reader(page), /ITERATIONS 30000\..* Stopped before the end\.$/);
  await clickAt(page, AT.zoom);
  assert.match(await reader(page), /Zoom: press the first corner/);
  await press(page, 'Enter');
  assert.match(await reader(page), /Zoom: press the opposite corner/);
  await press(page, 'ArrowRight');
  await press(page, 'Enter');
  assert.match(await reader(page), /Zoom box chosen: CLR, then START draws it\.$/);
  await press(page, 'e');
  assert.equal(await reader(page), 'The explorer has ended (EXIT).');
  await page.close();
});

test('the panel\'s buttons and fields as named controls, from the keyboard alone', async () => {
  const page = await openPage();
  // Tab from the screen past the bar reaches the strip, one stop for all of it.
  await page.locator('#screen').focus();
  let reached = null;
  for (let i = 0; i < 20 && !reached; ++i) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(() => document.activeElement.closest('#keys') !== null))
      reached = await page.evaluate(() => document.activeElement.textContent);
  }
  assert.match(reached ?? '', /START/, 'the strip\'s first key by Tab');
  assert.ok(await page.locator('#keys').isVisible(), 'the strip shows while it has the focus');
  const names = ['START', 'STOP', 'ZOOM', 'GRID', 'CLR', 'RESET', 'EXIT', 'NUM X', 'NUM Y', 'ITER.',
                 'XMIN', 'XMAX', 'YMIN', 'YMAX'];
  for (const name of names) assert.equal(await page.locator('#keys').getByRole('button', { name }).count(), 1, name);
  // XMIN by the arrows and Enter: the field takes what is typed next.
  const xmin = page.locator('#keys').getByRole('button', { name: 'XMIN' });
  while (!(await xmin.evaluate((b) => b === document.activeElement))) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await settled(page);
  await typeText(page, '-1.5\n');
  assert.equal((await webState(page)).current.xMin, -1.5);
  await assertRecordReplays(page, 'XMIN from the strip');
  await page.close();
});

test('the No mouse switch opens the explorer without a mouse, and back', async () => {
  const page = await openPage();
  const toggle = page.getByRole('switch', { name: 'No mouse' });
  assert.equal(await toggle.getAttribute('aria-checked'), 'false');
  await toggle.click();
  await page.waitForURL(/\?nomouse$/);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  assert.equal((await webState(page)).mouse, false);
  assert.equal(await page.getByRole('switch', { name: 'No mouse' }).getAttribute('aria-checked'), 'true');
  assert.ok(await page.locator('#keys button[data-field="xmin"]').isHidden(), 'no window field without a mouse');
  await page.getByRole('switch', { name: 'No mouse' }).click();
  await page.waitForURL((url) => url.search === '');
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  assert.equal((await webState(page)).mouse, true);
  await page.close();
});

// axe-core's audit of the page as a visitor finds it, and in the states it
// goes through: the strip shown, a drawing, the ended screen.
test('axe-core finds no violation of moderate or higher impact', async (t) => {
  const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  const audit = async (page) => {
    // The page's policy admits no inline script: axe goes in by the
    // browser's protocol, as a test tool's script.
    await page.evaluate(axe);
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    return result.violations.filter((v) => ['moderate', 'serious', 'critical'].includes(v.impact))
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  };
  const cases = [
    { what: 'desktop, first visit', context: { viewport: { width: 1366, height: 768 } }, then: async () => {} },
    { what: 'desktop, drawn, the strip focused', context: { viewport: { width: 1366, height: 768 } },
      then: async (page) => { await press(page, 's'); await page.locator('#keys button').first().focus(); } },
    { what: 'phone, ended', context: { viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true },
      then: async (page) => { await press(page, 'e'); } },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const { context, page } = await openInContext(c.context);
      await c.then(page);
      assert.deepEqual(await audit(page), []);
      await context.close();
    });
  }
});
