// SPDX-License-Identifier: MIT
// The page around the screen: the introduction and Help, focus and Tab,
// every control named, the ended state, warnings and Start again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateRawSync } from 'node:zlib';
import { useBrowser, openInContext, origin, AT, native, openPage, settled, webScreen, webState, webRecord,
         assertSameScreen, clickAt, press, typeText, assertRecordReplays } from './harness.mjs';

useBrowser();

test('the introduction stays until a zoom is drawn, folds with the pointer off the screen, Help brings it back; title, description, icon', async () => {
  const { context, page } = await openInContext({ viewport: { width: 1024, height: 768 } });
  assert.match(await page.title(), /Mandelbrot/);
  assert.match(await page.locator('meta[name="description"]').getAttribute('content'), /Mandelbrot/);
  const icon = await page.locator('link[rel="icon"]').first().getAttribute('href');
  assert.equal((await page.request.get(`${origin}/${icon}`)).status(), 200);
  const intro = page.locator('#intro');
  assert.ok(await intro.isVisible());
  assert.match(await intro.textContent(), /then\s+S\s+\(START\) draws/);
  await press(page, 'g'); // a grid is no drawing
  assert.ok(await intro.isVisible());
  await press(page, 's');
  assert.ok(await intro.isVisible(), 'kept through the first drawing, for the zoom\'s steps');
  // A zoom by the pointer, drawn: the introduction waits for the pointer to
  // leave the screen, which meanwhile stays where it is.
  for (const p of [AT.zoom, [128, 97], [328, 247], AT.clr, AT.start]) await clickAt(page, p);
  const screen = await page.locator('#screen').boundingBox();
  assert.ok(await intro.isVisible(), 'not folded under the pointer');
  assert.deepEqual(await page.locator('#screen').boundingBox(), screen);
  await page.mouse.move(1, 1);
  await intro.waitFor({ state: 'hidden' });
  const help = page.getByRole('button', { name: 'Help' });
  assert.equal(await help.getAttribute('aria-expanded'), 'false');
  await help.click();
  assert.ok(await intro.isVisible());
  assert.equal(await help.getAttribute('aria-expanded'), 'true');
  // Clicked with the pointer, Help gives the focus back: keys go on to the explorer.
  await press(page, 'g');
  assert.equal((await webState(page)).lastKey, 'g'.charCodeAt(0));
  await assertRecordReplays(page, 'after Help');
  // The next visit starts folded.
  const again = await context.newPage();
  await again.goto(`${origin}/index.html`);
  assert.ok(await again.locator('#intro').isHidden());
  await context.close();
});

test('a visitor by link gets a one-line welcome, and Help', async () => {
  const page = await openPage('', '#s=' + deflateRawSync('key g\n').toString('base64url'));
  const welcome = page.locator('#welcome');
  assert.ok(await welcome.isVisible());
  assert.match(await welcome.textContent(), /Help/);
  assert.ok(await page.locator('#intro').isHidden(), 'the introduction folded');
  const { height } = await welcome.boundingBox();
  assert.ok(height < 40, `one line: ${height} CSS pixels`);
  await page.getByRole('button', { name: 'Help' }).click();
  assert.ok(await page.locator('#intro').isVisible());
  assert.ok(await welcome.isHidden());
  await page.close();
});

test('focus: a click on the bars gives the screen the keys; Tab and Shift+Tab lead out; every control has a name', async () => {
  const page = await openPage();
  await page.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).blur());
  const stage = await page.locator('#stage').boundingBox();
  const screen = await page.locator('#screen').boundingBox();
  await page.mouse.click(stage.x + (screen.x - stage.x) / 2, stage.y + stage.height / 2); // the black bar
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.notEqual(await page.locator('#screen').evaluate((c) => getComputedStyle(c).outlineStyle), 'none',
                  'a visible focus ring');
  await press(page, 'g');
  assertSameScreen(await webScreen(page), native('key g\n').pixels, 'g after a click on the bars');

  // Out by Tab through every control of the bar and back to the screen by Shift+Tab.
  const visited = [];
  for (let i = 0; i < 10; ++i) {
    await page.keyboard.press('Tab');
    visited.push(await page.evaluate(() => document.activeElement.id));
  }
  for (const id of ['help', 'fullscreen', 'shot', 'link', 'view-link', 'play']) assert.ok(visited.includes(id), `${id} by Tab`);
  await page.locator('#bar button:enabled:visible').first().focus();
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'intro-hide');
  assert.doesNotMatch(await webRecord(page), /tab/, 'Tab never reached the explorer');

  for (const name of ['Help', 'Full screen', 'Screenshot', 'Copy link', 'Play script\u2026', 'Hide'])
    assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
  const unnamed = await page.evaluate(() => [...document.querySelectorAll('button, input, canvas, [tabindex]')]
    .filter((e) => !(e.getAttribute('aria-label') || e.textContent.trim() || e.getAttribute('aria-hidden')))
    .map((e) => e.outerHTML));
  assert.deepEqual(unnamed, []);
  await page.close();
});

test('the ended state and warnings are shown; Start again gives a fresh explorer', async () => {
  const script = 'key g\nkey e\n';
  const page = await openPage('', '#s=' + deflateRawSync(script).toString('base64url'));
  await page.waitForFunction(() => window.egabrot.state().exited);
  await settled(page);
  await page.waitForTimeout(50);
  assert.match(await page.locator('#status').textContent(), /ended/);
  await page.getByRole('button', { name: 'Start again' }).click();
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null && !window.egabrot.state().exited);
  assert.equal(new URL(page.url()).hash, '');
  assertSameScreen(await webScreen(page), native('').pixels, 'started again');

  // Keys that the rubber band's wait does not read are dropped, and the page says so.
  const typed = 'key z\ntype ' + 'a'.repeat(300) + '\n';
  await page.evaluate((s) => window.egabrot.play(s), typed);
  assert.match(await page.locator('#warning').textContent(), /^egabrot: script:2: the key queue stayed full; \d+ keys dropped$/);
  await page.close();
});

test('after EXIT the screen is visibly ended, the bar on one row (1366x768)', async () => {
  const { context, page } = await openInContext({ viewport: { width: 1366, height: 768 } });
  const rows = () => page.locator('#bar > :visible').evaluateAll((all) => new Set(all.map((e) => { const r = e.getBoundingClientRect(); return Math.round(r.top + r.height / 2); })).size);
  assert.equal(await rows(), 1);
  await press(page, 'e');
  await page.waitForFunction(() => window.egabrot.state().exited);
  const ended = page.locator('#ended');
  await ended.waitFor();
  const [cover, screen] = [await ended.boundingBox(), await page.locator('#screen').boundingBox()];
  // (The screen's edges lie on device pixels: up to one CSS pixel off the stage's.)
  assert.ok(cover.x <= screen.x + 1 && cover.y <= screen.y + 1 && cover.x + cover.width + 1 >= screen.x + screen.width &&
            cover.y + cover.height + 1 >= screen.y + screen.height, `the ended sign covers the screen: ${JSON.stringify([cover, screen])}`);
  assert.match(await ended.textContent(), /ended/);
  assert.ok(await page.getByRole('button', { name: 'Start again' }).isVisible());
  assert.equal(await rows(), 1, 'the bar on one row');
  await context.close();
});

test('while a field is edited the guide gives what it takes and "Enter to set"; then it clears', async () => {
  const page = await openPage();
  const guide = () => page.locator('#guide').textContent();
  const cases = [{ open: 'x', hint: /^NUM X: .*3 to 400.*Enter to set/ },
                 { open: 'i', hint: /^ITERATION: .*1 to 32767.*Enter to set/ },
                 { open: AT.xmin, hint: /^XMIN: .*Enter to set/ },
                 { open: AT.ymax, hint: /^YMAX: .*Enter to set/ }];
  for (const c of cases) {
    if (typeof c.open === 'string') await press(page, c.open);
    else await clickAt(page, c.open);
    assert.match(await guide(), c.hint);
    await typeText(page, '5\n');
    assert.equal(await guide(), '', 'cleared once set');
  }
  await assertRecordReplays(page, 'fields with the guide');
  await page.close();
});
