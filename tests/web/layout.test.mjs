// SPDX-License-Identifier: MIT
// The screen's place on the page: full screen, sharpness at device pixel
// ratios, the key strip on touch screens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, browser, origin, AT, decodeRgbPng, native, openPage, settled, webScreen,
         webState, assertSameScreen, pagePoint } from './harness.mjs';

useBrowser();

test('full screen: the screen, the key strip and the bar, by the API or the viewport', async (t) => {
  const page = await openPage();
  await page.locator('#fullscreen').click();
  await page.waitForFunction(() => document.fullscreenElement?.id === 'app' || document.body.classList.contains('fill'));
  await page.close();

  // Without the Fullscreen API the page's parts fill the viewport instead.
  const cases = [{ what: 'desktop', viewport: { width: 800, height: 600 }, strip: true },
                 { what: 'touch', viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true, strip: true },
                 { what: 'wide', viewport: { width: 1280, height: 720 }, strip: false }];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const context = await browser.newContext({ viewport: c.viewport, hasTouch: !!c.hasTouch, isMobile: !!c.isMobile });
      await context.addInitScript(() => { delete Element.prototype.requestFullscreen; });
      const bare = await context.newPage();
      await bare.goto(`${origin}/index.html`);
      await bare.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
      await bare.locator('#fullscreen').click();
      assert.ok(await bare.evaluate(() => document.body.classList.contains('fill')));
      const app = await bare.locator('#app').boundingBox();
      assert.deepEqual([app.x, app.y, app.width, app.height], [0, 0, c.viewport.width, c.viewport.height]);
      const stage = await bare.locator('#stage').boundingBox();
      assert.deepEqual([stage.x, stage.y, stage.width], [0, 0, c.viewport.width], 'the stage on top, the whole width');
      const screen = await bare.locator('#screen').boundingBox();
      assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, 'the screen keeps the 4:3 shape');
      assert.equal(await bare.locator('#keys').isVisible(), c.strip);
      const inView = ['#bar button:visible', ...(c.strip ? ['#keys button'] : [])];
      for (const selector of inView) {
        for (const box of await bare.locator(selector).evaluateAll((all) => all.map((b) => b.getBoundingClientRect().toJSON()))) {
          assert.ok(box.bottom <= c.viewport.height && box.right <= c.viewport.width, `${selector} in the viewport`);
          if (selector === '#keys button') assert.ok(box.width >= 44 && box.height >= 44, 'a key of 44 px or more');
        }
      }
      await bare.locator('#fullscreen').click();
      assert.ok(!(await bare.evaluate(() => document.body.classList.contains('fill'))), 'the same button leaves');
      await context.close();
    });
  }
});

test('sharp at device pixel ratios 1, 1.25, 1.5 and 2 (1366x768)', async (t) => {
  const palette = native('').palette;
  const exact = new Set();
  for (let c = 0; c < 16; ++c) exact.add(palette.readUIntBE(c * 3, 3));
  // Whole multiples across (1.5 and 2 here) are nearest-neighbour: every
  // device pixel exact. Below, sharp bilinear keeps the blending to one
  // device pixel at an edge; plain bilinear leaves some 15 % blended.
  for (const [ratio, share] of [[1, 0.87], [1.25, 0.87], [1.5, 1], [2, 1]]) {
    await t.test(`${ratio}x`, async () => {
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, deviceScaleFactor: ratio });
      const page = await context.newPage();
      await page.goto(`${origin}/index.html`);
      await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
      await page.evaluate(() => window.egabrot.play('key s\n'));
      await page.mouse.move(0, 0);
      const box = await page.locator('#screen').boundingBox();
      const shot = decodeRgbPng(await page.screenshot({ clip: box, scale: 'device' }));
      let hits = 0;
      const { rgb } = shot;
      for (let i = 0; i < rgb.length; i += 3) if (exact.has(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2])) ++hits;
      const measured = hits / (shot.width * shot.height);
      t.diagnostic(`${ratio}x: ${(measured * 100).toFixed(2)} % exact of ${shot.width}x${shot.height}`);
      assert.ok(measured >= share, `${(measured * 100).toFixed(2)} % of the device pixels are EGA colours`);
      await context.close();
    });
  }
});

test('the key strip is captioned; the minus key types into a window field on a touch screen', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true,
                                             deviceScaleFactor: 4 });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
  const captions = ['START', 'STOP', 'ZOOM', 'GRID', 'CLR', 'RESET', 'EXIT', 'NUM X', 'NUM Y', 'ITER.',
                    'Left', 'Up', 'Down', 'Right', 'Enter', 'Minus', 'Digits'];
  for (const caption of captions) {
    const key = page.locator('#keys').getByRole('button', { name: caption });
    assert.ok(await key.isVisible(), caption);
  }
  // The pointer's arrow stays off a touch screen until the first touch: the
  // canvas (the bare 640x350 frame at this ratio) shows the screen alone.
  const palette = native('').palette;
  const arrowShown = async () => page.evaluate(([screen, palette]) => {
    const canvas = document.getElementById('screen');
    const frame = canvas.getContext('2d').getImageData(0, 0, 640, 350).data;
    for (let i = 0; i < 640 * 350; ++i) {
      for (let k = 0; k < 3; ++k) if (frame[i * 4 + k] !== palette[screen[i] * 3 + k]) return true;
    }
    return false;
  }, [Array.from(await webScreen(page)), Array.from(palette)]);
  assert.equal(await arrowShown(), false, 'no arrow before the first touch');
  await page.touchscreen.tap(...(await pagePoint(page, AT.xmin)));
  await settled(page);
  await page.locator('#keys').getByRole('button', { name: 'Minus' }).tap();
  await page.locator('#digits').tap();
  await page.keyboard.type('1.5');
  await page.keyboard.press('Enter');
  await settled(page);
  assert.equal((await webState(page)).current.xMin, -1.5);
  const reference = native(`click ${AT.xmin[0]} ${AT.xmin[1]}\ntype -1.5\nkey enter\n`);
  assertSameScreen(await webScreen(page), reference.pixels, 'minus by the strip');
  assert.equal(await arrowShown(), true, 'the arrow where the finger was');
  await context.close();
});
