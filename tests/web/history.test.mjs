// SPDX-License-Identifier: MIT
// The browser's history: each drawn view an entry, the live entry after it,
// Back and Forward putting each point back as a headless run of its prefix
// ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateRawSync } from 'node:zlib';
import { useBrowser, openInContext, AT, native, webScreen, webState, webRecord,
         assertSameScreen, clickAt, press, typeText, scriptOfAddress, reopened, openPage,
         assertRecordReplays } from './harness.mjs';

useBrowser();

test('history: each drawn view an entry; the browser\'s Back walks 20 zooms, each point a headless run of its prefix', async () => {
  const { context, page } = await openInContext({ viewport: { width: 1024, height: 768 } });
  const start = page.url();
  const entriesBefore = await page.evaluate(() => history.length);
  const ZOOMS = 20;
  const points = [];
  for (let n = 0; n < ZOOMS; ++n) {
    await clickAt(page, AT.zoom);
    await clickAt(page, [128 + (n % 3) * 20, 97]);
    await clickAt(page, [328 + (n % 3) * 20, 247]);
    await clickAt(page, AT.clr);
    await clickAt(page, AT.start);
    await page.waitForFunction((n) => history.state?.egabrot?.index === n && !history.state.egabrot.live, n + 1);
    points.push({ url: page.url(), screen: await webScreen(page), state: await webState(page) });
  }
  const record = await webRecord(page);
  assert.equal(await page.evaluate(() => history.length), entriesBefore + ZOOMS, 'one entry a drawing');
  for (let n = ZOOMS - 2; n >= 0; --n) {
    await reopened(page, () => page.goBack());
    assert.equal(await page.evaluate(() => window.before), true, `point ${n + 1}: put back, not reloaded`);
    assert.equal(page.url(), points[n].url);
    const script = scriptOfAddress(page.url());
    assert.ok(record.startsWith(script), `point ${n + 1}: a prefix of the session`);
    const reference = native(script);
    assertSameScreen(await webScreen(page), reference.pixels, `point ${n + 1}`);
    assert.deepEqual(await webState(page), reference.state);
    assertSameScreen(points[n].screen, reference.pixels, `point ${n + 1} as it was first shown`);
  }
  assert.equal(await page.locator('#status').textContent(), '', 'no word of a link after Back');
  assert.ok(await page.locator('#welcome').isHidden(), 'no welcome to one\'s own session');
  await reopened(page, () => page.goBack());
  assert.equal(page.url(), start);
  assertSameScreen(await webScreen(page), native('').pixels, 'the start');
  assert.ok(await page.locator('#back').isDisabled());
  await reopened(page, () => page.locator('#forward').click());
  assert.equal(page.url(), points[0].url);
  assertSameScreen(await webScreen(page), points[0].screen, 'Forward to the first point');
  await context.close();
});

test('history: input after a point is the live entry, kept current, and Back returns to the point; after EXIT too', async () => {
  const { context, page } = await openInContext({ viewport: { width: 1024, height: 768 } });
  await press(page, 's');
  await page.waitForFunction(() => history.state?.egabrot?.index === 1);
  const drawn = page.url();
  await typeText(page, 'x40\n');
  await page.waitForFunction(() => history.state?.egabrot?.live === true);
  await page.waitForTimeout(1100);
  assert.equal(scriptOfAddress(page.url()), await webRecord(page), 'the address follows the record');
  // A reload resumes.
  const state = await webState(page);
  await reopened(page, () => page.reload());
  assert.deepEqual(await webState(page), state);
  await press(page, 'e');
  await page.waitForFunction(() => window.egabrot.state().exited);
  await page.waitForTimeout(1100);
  assert.match(scriptOfAddress(page.url()), /key e\n$/);
  await reopened(page, () => page.locator('#back').click());
  assert.equal(page.url(), drawn, 'Back after EXIT: the view before');
  assert.equal((await webState(page)).exited, false);
  // A link pasted over the address opens as an entry of its own.
  const pasted = 'key g\n';
  await reopened(page, () => page.evaluate((f) => { location.hash = f; }, '#s=' + deflateRawSync(pasted).toString('base64url')));
  assertSameScreen(await webScreen(page), native(pasted).pixels, 'a pasted link');
  await reopened(page, () => page.goBack());
  assert.equal(page.url(), drawn);
  await context.close();
});

test('history: Back in the middle of a drawing puts the view before back; the next drawing and its record go on', async () => {
  const page = await openPage();
  await press(page, 's');
  await page.waitForFunction(() => history.state?.egabrot?.index === 1 && !history.state.egabrot.live);
  const view = page.url();
  await typeText(page, 'i30000\n'); // a drawing of seconds, even natively
  await page.waitForFunction(() => history.state?.egabrot?.live === true);
  await page.keyboard.press('s');
  await page.waitForTimeout(200);
  await reopened(page, () => page.goBack());
  assert.equal(await page.evaluate(() => window.before), true, 'put back, not reloaded');
  assert.equal(page.url(), view);
  const reference = native(scriptOfAddress(view));
  assertSameScreen(await webScreen(page), reference.pixels, 'the view before the drawing');
  assert.deepEqual(await webState(page), reference.state);
  await typeText(page, 'x40\n');
  await press(page, 's');
  await page.waitForFunction(() => history.state?.egabrot?.index === 2 && !history.state.egabrot.live);
  await assertRecordReplays(page, 'drawn after the Back');
  await page.close();
});
