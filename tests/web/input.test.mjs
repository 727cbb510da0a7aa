// SPDX-License-Identifier: MIT
// The explorer's input on the page: keys by the module's key table, typed
// values, the pointer and touch, no mouse, a paced machine; each screen and
// state the native headless host's for the same script or the page's record.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openInContext, WIDTH, HEIGHT, AT, native, openPage, pagePoint, settled, webScreen,
         webState, webRecord, assertSameScreen, clickAt, press, typeText, assertRecordReplays } from './harness.mjs';

useBrowser();

test('start-up screen and state match the native start-up', async () => {
  const page = await openPage();
  const reference = native('');
  assertSameScreen(await webScreen(page), reference.pixels, 'start-up');
  assert.deepEqual(await webState(page), reference.state);
  await page.close();
});

test('keys s and g, typed values in every field, played scripts', async (t) => {
  const cases = [
    { what: 'grid', keys: 'g', script: 'key g\n' },
    { what: 'START by s', keys: 's', script: 'key s\n' },
    { what: 'EXIT by e', keys: 'e', script: 'key e\n' },
    { what: 'fields by hot key',
      keys: 'x40\ny15\ni12\n', script: 'key x\ntype 40\nkey enter\nkey y\ntype 15\nkey enter\nkey i\ntype 12\nkey enter\n' },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const page = await openPage();
      await typeText(page, c.keys);
      const reference = native(c.script);
      assertSameScreen(await webScreen(page), reference.pixels, c.what);
      assert.deepEqual(await webState(page), reference.state);
      await assertRecordReplays(page, c.what + ' (record)');
      // The same script played into a fresh page.
      const played = await openPage();
      await played.evaluate((s) => window.egabrot.play(s), c.script);
      assertSameScreen(await webScreen(played), reference.pixels, c.what + ' (played)');
      await page.close();
      await played.close();
    });
  }
});

test('window fields by pointer, typed values', async () => {
  const page = await openPage();
  const values = { xmin: '-1.25', xmax: '0.5', ymin: '-0.75', ymax: '0.8' };
  let script = '';
  for (const [field, value] of Object.entries(values)) {
    await clickAt(page, AT[field]);
    await typeText(page, value + '\n');
    script += `click ${AT[field][0]} ${AT[field][1]}\ntype ${value}\nkey enter\n`;
  }
  const state = await webState(page);
  assert.deepEqual([state.current.xMin, state.current.xMax, state.current.yMin, state.current.yMax],
                   [-1.25, 0.5, -0.75, 0.8]);
  const reference = native(script);
  assertSameScreen(await webScreen(page), reference.pixels, 'window fields');
  await assertRecordReplays(page, 'window fields (record)');
  await page.close();
});

test('zoom by pointer, CLR, START; the copied link replays to the same screen', async () => {
  const page = await openPage();
  await clickAt(page, AT.zoom);
  await clickAt(page, [128, 97]);
  await clickAt(page, [328, 247]);
  await clickAt(page, AT.clr);
  await clickAt(page, AT.start);
  const reference = await assertRecordReplays(page, 'zoom, CLR, START');
  assert.notDeepEqual(reference.state.current, native('').state.current, 'the window changed');

  const link = await page.evaluate(() => window.egabrot.link());
  assert.match(link, /#s=[A-Za-z0-9_-]+$/);
  const opened = await openPage('', link.slice(link.indexOf('#')));
  assertSameScreen(await webScreen(opened), reference.pixels, 'the link opened');
  assert.deepEqual(await webState(opened), reference.state);
  await page.close();
  await opened.close();
});

test('STOP by t in the middle of a drawing; the record replays with after N polls', async () => {
  // A drawing of minutes on one worker whatever the machine: 2000x2000
  // samples at the set's edge at the highest ITERATION. t comes once a frame
  // shows the drawing under way.
  const page = await openPage('?workers=1');
  await page.evaluate((s) => window.egabrot.play(s),
    `click ${AT.xmin.join(' ')}\ntype -0.7445\nkey enter\nclick ${AT.xmax.join(' ')}\ntype -0.7425\n` +
    `key enter\nclick ${AT.ymin.join(' ')}\ntype 0.13065\nkey enter\nclick ${AT.ymax.join(' ')}\n` +
    'type 0.13215\nkey enter\nkey x\ntype 2000\nkey enter\nkey y\ntype 2000\nkey enter\n' +
    'key i\ntype 32767\nkey enter\n');
  const before = Array.from(await webScreen(page));
  await page.keyboard.press('s');
  await page.waitForFunction((was) => window.egabrot.screen().some((p, i) => p !== was[i]), before);
  await press(page, 't');
  const record = await webRecord(page);
  assert.match(record, /key s\nafter \d+ polls key t\n$/);
  await assertRecordReplays(page, 'STOP');
  await page.close();
});

test('arrows, Enter and F-keys by the module\'s key table: keyboard zoom, the record replays', async () => {
  const page = await openPage('?nomouse');
  const keys = ['z', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'Enter', 'ArrowLeft', 'ArrowUp', 'ArrowUp',
                'Enter', 'F1', 'Shift+F2', 'Control+ArrowRight', 'Alt+F10', 'F9'];
  for (const key of keys) await press(page, key);
  const record = await webRecord(page);
  assert.match(record, /key z\nkey right\nkey right\nkey down\nkey enter\nkey left\nkey up\nkey up\n/);
  assert.match(record, /key enter\nkey f1\nkey shift\+f2\nkey ctrl\+right\nkey alt\+f10\nkey f9\n$/);
  const state = await webState(page);
  assert.notDeepEqual(state.pending, native('').state.pending, 'the arrows moved the corners');
  await assertRecordReplays(page, 'keyboard zoom', ['--no-mouse']);
  await page.close();
});

test('touch: the key strip, digits through the phone keyboard, a tap is a press', async () => {
  const { context, page } = await openInContext({ viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true });
  assert.ok(await page.locator('#keys').isVisible(), 'the key strip shows on a small screen');
  await page.locator('#keys button[data-char="x"]').tap();
  await settled(page);
  await page.locator('#digits').tap();
  await page.keyboard.type('40');
  await page.keyboard.press('Enter');
  await settled(page);
  const box = await page.locator('#screen').boundingBox();
  const [gx, gy] = [516 + 28, 259 + 14]; // GRID
  await page.touchscreen.tap(box.x + (gx + 0.5) * box.width / WIDTH, box.y + (gy + 0.5) * box.height / HEIGHT);
  await settled(page);
  const reference = native(`key x\ntype 40\nkey enter\nclick ${gx} ${gy}\n`);
  assert.equal((await webState(page)).numX, 40);
  assertSameScreen(await webScreen(page), reference.pixels, 'touch');
  await assertRecordReplays(page, 'touch (record)');
  await context.close();
});

test('?speed= paces the drawing at a period machine, named in the menu; t stops it; the record replays', async () => {
  const page = await openPage('?speed=386-25');
  assert.equal(await page.evaluate(() => window.egabrot.speed), '386-25');
  assert.equal(await page.locator('#speed option:checked').textContent(), '386DX + 387, 25 MHz');
  assert.match(await page.locator('#status').textContent(), /386DX \+ 387, 25 MHz/);
  // The default view takes some 100 s at that pace: a second in, it is
  // still drawing, and t stops it at a poll.
  await page.keyboard.press('s');
  await page.waitForTimeout(1000);
  await press(page, 't');
  const record = await webRecord(page);
  const polls = Number((record.match(/after (\d+) polls key t/) ?? [0, NaN])[1]);
  assert.ok(!Number.isNaN(polls), record);
  assert.ok(polls < 2 * 398 * 298 / 10, `t came after ${polls} polls: the drawing was not paced`);
  await assertRecordReplays(page, 'paced STOP');
  // The menu changes the machine, and the address keeps it.
  await page.selectOption('#speed', 'xt');
  assert.equal(await page.evaluate(() => window.egabrot.speed), 'xt');
  assert.match(page.url(), /[?&]speed=xt/);
  await page.close();

  const bad = await openPage('?speed=fast');
  assert.equal(await bad.evaluate(() => window.egabrot.speed), 'max');
  assert.match(await bad.locator('#warning').textContent(), /\?speed= takes one of xt, .*max, not "fast"/);
  await bad.close();
});

test('no mouse: ?nomouse reports no driver', async () => {
  const page = await openPage('?nomouse');
  const reference = native('', ['--no-mouse']);
  assert.equal((await webState(page)).mouse, false);
  assertSameScreen(await webScreen(page), reference.pixels, 'no mouse');
  await page.close();
});

// A touch drag by the browser's protocol: touches become pointer events as
// a finger's would.
async function touchDrag(page, from, to, { afterDown = async () => {} } = {}) {
  const cdp = await page.context().newCDPSession(page);
  const point = async (p) => { const [x, y] = await pagePoint(page, p); return [{ x, y }]; };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: await point(from) });
  await settled(page);
  await afterDown();
  for (let step = 1; step <= 4; ++step) {
    const p = [from[0] + (to[0] - from[0]) * step / 4, from[1] + (to[1] - from[1]) * step / 4];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: await point(p) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await settled(page);
  await cdp.detach();
}

test('a drag is a zoom, the next click a click; the guide\'s steps; mouse at 1366x768 and touch', async (t) => {
  const [from, to] = [[128, 97], [328, 247]];
  const zoomed = native(`click ${AT.zoom.join(' ')}\nclick ${from.join(' ')}\nclick ${to.join(' ')}\n` +
                        `click ${AT.clr.join(' ')}\n`).state;
  const guide = (page) => page.locator('#guide').textContent();
  const cases = [
    { what: 'mouse', context: { viewport: { width: 1366, height: 768 } } },
    { what: 'touch', context: { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true } },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const { context, page } = await openInContext(c.context);
      assert.equal(await guide(page), '');
      if (c.what === 'mouse') {
        await clickAt(page, AT.zoom);
        assert.match(await guide(page), /press the first corner/);
        await page.mouse.move(...(await pagePoint(page, from)));
        await page.mouse.down();
        await settled(page);
        assert.match(await guide(page), /the opposite corner/, 'the first corner taken at the press');
        for (let step = 1; step <= 5; ++step)
          await page.mouse.move(...(await pagePoint(page, [from[0] + 40 * step, from[1] + 30 * step])));
        await page.mouse.up();
        await settled(page);
      } else {
        await page.locator('#keys').getByRole('button', { name: 'ZOOM' }).tap();
        await settled(page);
        assert.match(await guide(page), /press the first corner/);
        await touchDrag(page, from, to, {
          afterDown: async () => assert.match(await guide(page), /the opposite corner/, 'confirmed at the touch'),
        });
      }
      assert.match(await guide(page), /CLR, then START draws it/);
      if (c.what === 'mouse') await clickAt(page, AT.clr);
      else await page.touchscreen.tap(...(await pagePoint(page, AT.clr)));
      await settled(page);
      assert.equal(await guide(page), '');
      assert.deepEqual((await webState(page)).current, zoomed.current, 'the drag\'s box, applied by the CLR click');
      await assertRecordReplays(page, `drag zoom by ${c.what}`);
      await context.close();
    });
  }
  await t.test('click, click: the two corners', async () => {
    const page = await openPage();
    for (const p of [AT.zoom, from, to, AT.clr]) await clickAt(page, p);
    assert.deepEqual((await webState(page)).current, zoomed.current);
    await page.close();
  });
});

test('keyboard only on the default page: Z, the arrows and Enter give the corners, recorded as moves and presses', async () => {
  const page = await openPage();
  await press(page, 'z');
  for (const key of ['ArrowLeft', 'ArrowLeft', 'ArrowUp', 'Enter', 'ArrowRight', 'ArrowRight', 'Shift+ArrowDown',
                     'ArrowDown', ' ', 'c', 's'])
    await press(page, key);
  const record = await webRecord(page);
  assert.doesNotMatch(record, /key (left|right|up|down|enter|space)/, 'no arrow reached the explorer as a key');
  // Where each press was: the record's moves followed.
  const presses = [];
  let at = null;
  for (const line of record.split('\n')) {
    const move = /^move (\d+) (\d+)$/.exec(line), click = /^click(?: (\d+) (\d+))?$/.exec(line);
    if (move) at = [Number(move[1]), Number(move[2])];
    else if (click) presses.push(click[1] === undefined ? at : [Number(click[1]), Number(click[2])]);
  }
  assert.equal(presses.length, 2, record);
  const plotMiddle = [228, 172];
  assert.deepEqual(presses[0], [plotMiddle[0] - 16, plotMiddle[1] - 8], 'the first arrow from the plot\'s middle');
  assert.deepEqual([presses[1][0] - presses[0][0], presses[1][1] - presses[0][1]], [16, 9],
                   'steps of 8 pixels, 1 with Shift');
  const state = await webState(page);
  assert.notDeepEqual(state.current, native('').state.current, 'the window zoomed');
  await assertRecordReplays(page, 'keyboard-only zoom');
  await page.close();
});

test('a session\'s record keeps no move the explorer never saw; the arrow follows the pointer all the same', async () => {
  const page = await openPage();
  const grid = [516 + 28, 259 + 14];
  for (let n = 0; n < 60; ++n) await page.mouse.move(...(await pagePoint(page, [40 + n * 7, 30 + n * 4])));
  await settled(page);
  // The arrow is drawn where the pointer is: the body of its tip (one pixel
  // right, two down) white on the canvas, read at that screen pixel's middle.
  const tip = [40 + 59 * 7, 30 + 59 * 4];
  const white = await page.waitForFunction(([x, y]) => {
    const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
    const px = Math.floor((x + 0.5) * canvas.width / 640), py = Math.floor((y + 0.5) * canvas.height / 350);
    return Array.from(canvas.getContext('2d').getImageData(px, py, 1, 1).data.subarray(0, 3)).join() === '255,255,255';
  }, [tip[0] + 1, tip[1] + 2], { timeout: 5000 }).then(() => true, () => false);
  assert.ok(white, 'the arrow at the pointer');
  await clickAt(page, grid);
  for (let n = 0; n < 30; ++n) await page.mouse.move(...(await pagePoint(page, [300 - n * 5, 200])));
  await settled(page);
  const record = await webRecord(page);
  assert.doesNotMatch(record, /^move /m, record);
  assert.match(record, new RegExp(`^click ${grid[0]} ${grid[1]}$`, 'm'), 'the press carries its position');
  assert.ok((await page.evaluate(() => window.egabrot.link())).length < 200, 'a short link');
  await assertRecordReplays(page, 'moves held back');
  await page.close();
});
