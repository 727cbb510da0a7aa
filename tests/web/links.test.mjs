// SPDX-License-Identifier: MIT
// Sessions that come from outside: links any tool makes, damaged and huge
// ones refused, played scripts with their timing, long scripts read in slices.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createDeflateRaw, deflateRawSync } from 'node:zlib';
import { useBrowser, browser, origin, AT, WIDTH, native, openPage, settled, webScreen, webState, webRecord,
         assertSameScreen, clickAt, press, typeText, assertRecordReplays, reopened } from './harness.mjs';

useBrowser();

test('a link any tool makes plays; a damaged link or script plays nothing', async () => {
  const script = 'key g\nkey x\ntype 33\nkey enter\n';
  const fragment = '#s=' + deflateRawSync(script).toString('base64url');
  const page = await openPage('', fragment);
  const reference = native(script);
  assertSameScreen(await webScreen(page), reference.pixels, 'a link made by zlib');
  assert.deepEqual(await webState(page), reference.state);
  await assert.rejects(page.evaluate(() => window.egabrot.play('key nosuchkey\n')),
                       /script:1:/);
  await page.close();

  for (const damaged of ['#s=@@@', '#s=' + Buffer.from('not deflate').toString('base64url')]) {
    const broken = await openPage('', damaged);
    assert.match(await broken.locator('#status').textContent(), /^This link is damaged: /);
    assertSameScreen(await webScreen(broken), native('').pixels, 'a damaged link ' + damaged);
    await broken.close();
  }
});

test('back and forward in a played script or a link go through the history as headless', async (t) => {
  const cases = [
    { what: 'back after a drawing and a key', script: 'key s\nkey g\nback\n', via: 'play' },
    { what: 'back twice, forward, then input', script: 'key s\nkey x\ntype 40\nkey enter\nkey s\nback\nback\nforward\nkey g\n',
      via: 'link' },
    { what: 'back with nowhere to go', script: 'back\nkey g\n', via: 'play',
      warning: 'egabrot: script:1: nothing to go back to; back ignored' },
    { what: 'forward with nowhere to go', script: 'key s\nforward\n', via: 'link',
      warning: 'egabrot: script:2: nothing to go forward to; forward ignored' },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const link = '#s=' + deflateRawSync(c.script).toString('base64url');
      const page = c.via === 'link' ? await openPage('', link) : await openPage();
      if (c.via === 'play') await page.evaluate((s) => window.egabrot.play(s), c.script);
      await settled(page);
      const reference = native(c.script);
      assertSameScreen(await webScreen(page), reference.pixels, c.what);
      assert.deepEqual(await webState(page), reference.state, `${c.what}: state`);
      assert.equal(await page.locator('#warning').textContent(), c.warning ?? '');
      await assertRecordReplays(page, `${c.what}: the record`);
      await page.close();
    });
  }
});

test('the record opens with its format; a link of format 1 plays, an unknown format is refused', async () => {
  const page = await openPage();
  assert.match(await webRecord(page), /^# egabrot session 2; replay: egabrot --headless --script FILE\n/);
  await page.close();
  const old = '# egabrot session; replay: egabrot --headless --script FILE\nkey g\n';
  const played = await openPage('', '#s=' + deflateRawSync(old).toString('base64url'));
  assertSameScreen(await webScreen(played), native('key g\n').pixels, 'a link of format 1');
  await played.close();
  const newer = await openPage('', '#s=' + deflateRawSync('# egabrot session 99\nkey g\n').toString('base64url'));
  assert.match(await newer.locator('#status').textContent(),
               /:1: the session is of format 99; this program replays formats 1 to 2$/);
  assertSameScreen(await webScreen(newer), native('').pixels, 'a link of format 99');
  await newer.close();
});

test('a played script keeps its timing, the user goes on after it, the record replays', async () => {
  // The screenshot and state lines write nothing here but take their wait
  // as in a headless run: the `after` counts from the screenshot, once the
  // drawing is done, so t finds the picture whole.
  const script = 'key s\nscreenshot played.png\nstate played.json\nafter 500 polls key t\n';
  const page = await openPage();
  await page.evaluate((s) => window.egabrot.play(s), script);
  const reference = native(script);
  assertSameScreen(await webScreen(page), reference.pixels, 'played with a screenshot line');
  assert.deepEqual(await webState(page), reference.state);
  // Then the user: keys made by the BIOS table, Alt and Ctrl ones included.
  await press(page, 'g');
  await press(page, 'Alt+x');
  await press(page, 'Control+BracketLeft');
  const record = await webRecord(page);
  assert.ok(record.includes(script), 'the script, as played');
  assert.match(record, /key g\nkey alt\+x\nkey code 0x1a1b\n$/); // Ctrl+[, not Esc
  await assertRecordReplays(page, 'played, then the user');
  await page.close();
});

// The peak resident memory of the renderer processes a page started, from
// /proc (the workers are threads of the page's renderer).
async function rendererPeak(open) {
  const cdp = await browser.newBrowserCDPSession();
  const renderers = async () => new Set((await cdp.send('SystemInfo.getProcessInfo')).processInfo
    .filter((p) => p.type === 'renderer').map((p) => p.id));
  const before = await renderers();
  const page = await open();
  let peak = 0;
  for (const pid of await renderers()) {
    if (before.has(pid)) continue;
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    peak = Math.max(peak, Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) * 1024);
  }
  await cdp.detach();
  return { page, peak };
}
test('a link that inflates to 1 GiB is refused, the tab within twice its normal memory', async () => {
  // 1 GiB of blanks, deflated as it is made: about 1 MB.
  const deflater = createDeflateRaw({ level: 9 });
  const parts = [];
  deflater.on('data', (d) => parts.push(d));
  const block = Buffer.alloc(1 << 20, ' ');
  for (let i = 0; i < 1024; ++i) deflater.write(block);
  await new Promise((ok) => deflater.end(ok));
  const bomb = '#s=' + Buffer.concat(parts).toString('base64url');
  assert.ok(bomb.length < 2e6, `the link has ${bomb.length} characters`);

  const opened = async (fragment) => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await page.goto(`${origin}/index.html${fragment}`);
    await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
    await page.waitForFunction(() => /played\.$|^egabrot: /.test(document.getElementById('status').textContent));
    return page;
  };
  const normal = await rendererPeak(() => opened('#s=' + deflateRawSync('key g\n').toString('base64url')));
  await normal.page.context().close();
  const refused = await rendererPeak(() => opened(bomb));
  assert.equal(await refused.page.locator('#status').textContent(),
               'egabrot: the link\'s script is larger than 64 MiB');
  assertSameScreen(await webScreen(refused.page), native('').pixels, 'the page after the bomb');
  assert.ok(refused.peak < 2 * normal.peak,
            `the tab peaked at ${refused.peak >> 20} MiB against ${normal.peak >> 20} MiB`);
  await refused.page.context().close();
});

test('a long script is read in slices: progress, Cancel, lines numbered across slices', async (t) => {
  // 8 MB: a grid, then comment lines; a bad line at the end when asked.
  const filler = ('# ' + 'x'.repeat(98) + '\n').repeat(80000);
  const big = (tail) => ({ name: 'big.txt', mimeType: 'text/plain', buffer: Buffer.from('key g\n' + filler + tail) });
  const watchStatus = (page, cancelAt) => page.evaluate((cancelAt) => {
    window.statusSeen = [];
    const status = document.getElementById('status');
    new MutationObserver(() => {
      window.statusSeen.push(status.textContent);
      const percent = /(\d+) %$/.exec(status.textContent);
      if (cancelAt && percent && Number(percent[1]) >= cancelAt) document.getElementById('cancel-play').click();
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }, cancelAt);
  const seen = (page) => page.evaluate(() => window.statusSeen);

  await t.test('played whole, with its progress', async () => {
    const page = await openPage();
    await watchStatus(page);
    await page.locator('#open').setInputFiles(big(''));
    await page.waitForFunction(() => document.getElementById('status').textContent === 'big.txt played.');
    const percents = (await seen(page)).map((s) => /^big\.txt: reading\u2026 (\d+) %$/.exec(s)?.[1]).filter(Boolean);
    assert.ok(percents.some((p) => p > 0 && p < 100), `progress seen: ${percents.join(' ')}`);
    assertSameScreen(await webScreen(page), native('key g\n').pixels, 'the long script');
    await page.close();
  });
  await t.test('cancelled: nothing of it plays', async () => {
    const page = await openPage();
    await watchStatus(page, 25); // a quarter read
    await page.locator('#open').setInputFiles(big(''));
    await page.waitForFunction(() => /cancelled/.test(document.getElementById('status').textContent));
    assert.equal(await page.locator('#status').textContent(), 'egabrot: reading the script was cancelled');
    assert.ok(await page.locator('#cancel-play').isHidden());
    await settled(page);
    assertSameScreen(await webScreen(page), native('').pixels, 'a cancelled script');
    await page.close();
  });
  await t.test('a bad last line: its own number, nothing plays', async () => {
    const page = await openPage();
    await page.locator('#open').setInputFiles(big('key nosuchkey\n'));
    await page.waitForFunction(() => /script:/.test(document.getElementById('status').textContent));
    assert.match(await page.locator('#status').textContent(), /^egabrot: script:80002: /);
    assertSameScreen(await webScreen(page), native('').pixels, 'a refused script');
    await page.close();
  });
});

test('a view link: under 300 characters, the same window, fields and plot area', async (t) => {
  const cases = [
    { what: 'three zooms, NUM X and ITER.', zooms: [[[128, 97], [328, 247]], [[100, 50], [300, 200]], [[200, 120], [260, 165]]],
      keys: 'x333\ni250\n' },
    { what: 'the window typed, small and negative', keys: '', fields: { xmin: '-0.00012345678901', xmax: '1e-7' } },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const page = await openPage();
      for (const [from, to] of c.zooms ?? []) for (const p of [AT.zoom, from, to, AT.clr]) await clickAt(page, p);
      for (const [field, value] of Object.entries(c.fields ?? {})) {
        await clickAt(page, AT[field]);
        await typeText(page, value + '\n');
      }
      await typeText(page, c.keys + 's');
      const link = await page.evaluate(() => window.egabrot.viewLink());
      t.diagnostic(`${link.length} characters`);
      assert.ok(link.length < 300, `${link.length} characters`);
      assert.ok(link.length < (await page.evaluate(() => window.egabrot.link())).length, 'shorter than the session\'s');
      const opened = await openPage('', link.slice(link.indexOf('#')));
      const [a, b] = [await webState(page), await webState(opened)];
      for (const key of ['current', 'numX', 'numY', 'iterations']) assert.deepEqual(b[key], a[key], key);
      const plot = (screen) => Array.from({ length: 300 }, (_, y) => screen.subarray((22 + y) * WIDTH + 28, (22 + y) * WIDTH + 428));
      assert.deepEqual(plot(await webScreen(opened)), plot(await webScreen(page)), 'the plot area');
      await page.close();
      await opened.close();
    });
  }
});

test('a cut link is told in plain words; pasted over a session, the page keeps what it showed', async () => {
  const script = 'key g\nkey x\ntype 33\nkey enter\nkey i\ntype 45\nkey enter\nkey s\n';
  const whole = '#s=' + deflateRawSync(script).toString('base64url');
  // Cut anywhere: after a whole byte, or within one.
  for (const share of [0.3, 0.6, 0.9]) {
    const cutHere = whole.slice(0, Math.floor(whole.length * share));
    const opened = await openPage('', cutHere);
    assert.equal(await opened.locator('#status').textContent(), 'This link is incomplete: it was cut when copied.',
                 `cut to ${cutHere.length} of ${whole.length} characters`);
    assertSameScreen(await webScreen(opened), native('').pixels, 'a fresh start');
    await opened.close();
  }
  const cut = whole.slice(0, Math.floor(whole.length * 0.6));
  const page = await openPage();

  await press(page, 'g');
  await press(page, 's');
  const [screen, state, address] = [await webScreen(page), await webState(page), page.url()];
  await page.evaluate((f) => { location.hash = f; }, cut);
  await page.waitForFunction(() => /incomplete/.test(document.getElementById('status').textContent));
  assertSameScreen(await webScreen(page), screen, 'the page after the cut link');
  assert.deepEqual(await webState(page), state);
  assert.equal(page.url(), address, 'the address of what it shows');
  // The whole link still opens.
  await reopened(page, () => page.evaluate((f) => { location.hash = f; }, whole));
  assertSameScreen(await webScreen(page), native(script).pixels, 'the whole link');
  await page.close();
});
