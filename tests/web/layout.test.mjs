// SPDX-License-Identifier: MIT
// The screen's place on the page: full screen, sharpness at device pixel
// ratios, the key strip on touch screens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openInContext, browser, origin, AT, decodeRgbPng, native, openPage, settled, webScreen,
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

test('sharp at device pixel ratios 1, 1.25, 1.5 and 2 (1366x768), using the room; whole multiples nearest', async (t) => {
  const palette = native('').palette;
  const exact = new Set();
  for (let c = 0; c < 16; ++c) exact.add(palette.readUIntBE(c * 3, 3));
  // A room that is a whole multiple across (two at 640 CSS pixels and 2x) is
  // nearest-neighbour: every device pixel exact. Elsewhere sharp bilinear
  // fills the room and keeps the blending to one device pixel at an edge;
  // plain bilinear leaves some 15 % blended.
  // (88 % is the least a visitor should see; the page keeps 93 % or more,
  // and a canvas off the browser's layout units drops to 88 %.)
  const cases = [{ ratio: 1, share: 0.9 }, { ratio: 1.25, share: 0.9 }, { ratio: 1.5, share: 0.9 },
                 { ratio: 2, share: 0.9 }, { ratio: 2, share: 0.9, folded: true },
                 { ratio: 1.25, share: 0.9, folded: true, viewport: { width: 1920, height: 1080 } },
                 { ratio: 2, share: 1, viewport: { width: 640, height: 900 } }];
  for (const { ratio, share, folded, viewport = { width: 1366, height: 768 } } of cases) {
    await t.test(`${ratio}x at ${viewport.width}x${viewport.height}${folded ? ', the introduction folded' : ''}`, async () => {
      const context = await browser.newContext({ viewport, deviceScaleFactor: ratio });
      if (folded) await context.addInitScript(() => localStorage.setItem('egabrot.intro', 'folded'));
      const page = await context.newPage();
      await page.goto(`${origin}/index.html`);
      await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
      await page.evaluate(() => window.egabrot.play('key s\n'));
      await page.mouse.move(0, 0);
      const box = await page.locator('#screen').boundingBox();
      const stage = await page.locator('#stage').boundingBox();
      const room = Math.min(stage.width, stage.height * 640 / 480);
      assert.ok(box.width >= 0.96 * room, `the screen is ${box.width} CSS pixels wide of ${room.toFixed(0)}`);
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
  const { context, page } = await openInContext({ viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true,
                                                 deviceScaleFactor: 4 });
  const captions = ['START', 'STOP', 'ZOOM', 'GRID', 'CLR', 'RESET', 'EXIT', 'NUM X', 'NUM Y', 'ITER.',
                    'Left', 'Up', 'Down', 'Right', 'Enter', 'Minus', 'Digits'];
  for (const caption of captions) {
    const key = page.locator('#keys').getByRole('button', { name: caption });
    assert.ok(await key.isVisible(), caption);
  }
  // The pointer's arrow stays off a touch screen until the first touch: the
  // canvas, read at the middle of each screen pixel (exact at any scaling),
  // shows the screen alone.
  const palette = native('').palette;
  const arrowShown = async () => page.evaluate(([screen, palette]) => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
    const { width, height } = canvas;
    const frame = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    for (let i = 0; i < 640 * 350; ++i) {
      const x = Math.floor(((i % 640) + 0.5) * width / 640), y = Math.floor((Math.floor(i / 640) + 0.5) * height / 350);
      const at = (y * width + x) * 4;
      for (let k = 0; k < 3; ++k) if (frame[at + k] !== palette[screen[i] * 3 + k]) return true;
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

test('phones held sideways: the screen inside the viewport, 60 % of its height or more, START in view; the rest scrolls', async (t) => {
  for (const viewport of [{ width: 844, height: 390 }, { width: 740, height: 360 }, { width: 667, height: 375 }]) {
    await t.test(`${viewport.width}x${viewport.height}`, async () => {
      const { context, page } = await openInContext({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
      const inView = (box) => box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 0.5 &&
                              box.y + box.height <= viewport.height + 0.5;
      const screen = await page.locator('#screen').boundingBox();
      assert.ok(inView(screen), `the screen at ${JSON.stringify(screen)}`);
      assert.ok(screen.height >= 0.6 * viewport.height, `the screen ${screen.height} CSS pixels high`);
      assert.ok(inView(await page.locator('#keys').getByRole('button', { name: 'START' }).boundingBox()), 'START in view');
      // The keys, the bar and the introduction beside the screen scroll; the screen stays.
      await page.locator('#intro-hide').scrollIntoViewIfNeeded();
      assert.ok(await page.evaluate(() => document.getElementById('app').scrollTop) > 0, 'the column scrolls');
      assert.ok(inView(await page.locator('#intro-hide').boundingBox()), 'the introduction\'s end in view');
      const after = await page.locator('#screen').boundingBox();
      assert.ok(Math.abs(after.y - screen.y) < 1 && after.x === screen.x, 'the screen stays put');
      await context.close();
    });
  }
});
