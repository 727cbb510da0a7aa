// SPDX-License-Identifier: MIT
// The page's drawing engine: its workers, by messages or sharing memory,
// failing or silent, always the native pixels and STOP point.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ISOLATION, useBrowser, browser, origin, isolatedServer, AT, native, settled, webScreen,
         webState, differences, assertSameScreen } from './harness.mjs';

useBrowser();

// The heavy view: a boundary in the valley at 1000 iterations, where a
// drawing's counts cost far more than its polls.
const HEAVY = `click ${AT.xmin.join(' ')}\ntype -0.7445\nkey enter\nclick ${AT.xmax.join(' ')}\ntype -0.7425\n` +
              `key enter\nclick ${AT.ymin.join(' ')}\ntype 0.13065\nkey enter\nclick ${AT.ymax.join(' ')}\n` +
              'type 0.13215\nkey enter\nkey i\ntype 1000\nkey enter\n';
const workersOf = (page) => page.evaluate(() => window.egabrot.workers);

async function openEngine(query, { noWorker = false, workerBody = null, isolated = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  if (noWorker) await context.addInitScript(() => { delete window.Worker; });
  if (workerBody) {
    await context.route('**/kernel_worker.js', (route) =>
      // An isolated page's workers must be isolated too.
      route.fulfill({ contentType: 'text/javascript', body: workerBody, headers: isolated ? ISOLATION : {} }));
  }
  const page = await context.newPage();
  await page.goto(`${isolated ? isolatedServer.origin : origin}/index.html${query}`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
  return page;
}
test('drawing workers: the native pixels and STOP point whatever their number, the page\'s thread without them', async (t) => {
  const whole = native(HEAVY + 'key s\n');
  // After the CLR, t comes 50 001 polls into the drawing: mid-way, where
  // some workers are still ahead of the loop.
  const stop = 'key c\nkey s\nafter 50001 polls key t\n';
  const stopped = native(HEAVY + 'key s\n' + stop);
  assert.notEqual(differences(whole.pixels, stopped.pixels), 0, 'the drawing stopped part-way');
  const cases = [
    { what: 'one a core', query: '', workers: true },
    { what: 'one worker', query: '?workers=1', workers: 1 },
    { what: 'three workers', query: '?workers=3', workers: 3 },
    { what: '?workers=0', query: '?workers=0', workers: 0 },
    { what: 'no Worker in the browser', query: '', workers: 0, noWorker: true },
    { what: 'one a core, sharing memory (cross-origin isolated)', query: '', workers: true, isolated: true },
    { what: 'three workers, sharing memory', query: '?workers=3', workers: 3, isolated: true },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const page = await openEngine(c.query, c);
      if (c.workers === true) await page.waitForFunction(() => window.egabrot.workers.ready > 0);
      else if (c.workers) await page.waitForFunction((n) => window.egabrot.workers.ready === n, c.workers);
      await page.evaluate((s) => window.egabrot.play(s), HEAVY + 'key s\n');
      assertSameScreen(await webScreen(page), whole.pixels, c.what);
      const { chunks, shared } = await workersOf(page);
      assert.ok(c.workers ? chunks > 0 : chunks === 0, `${chunks} chunks came from workers`);
      assert.equal(shared, !!c.isolated && c.workers !== 0, 'the workers share memory only where the page is isolated');
      await page.evaluate((s) => window.egabrot.play(s), stop);
      assertSameScreen(await webScreen(page), stopped.pixels, c.what + ', stopped');
      assert.deepEqual(await webState(page), stopped.state);
      await page.context().close();
    });
  }
});

test('a worker that fails mid-drawing: the page\'s thread draws the rest, the same pixels', async () => {
  const broken = "onmessage = (e) => { if (e.data.module) postMessage({ ready: true }); else throw new Error('broken'); };";
  const page = await openEngine('?workers=2', { workerBody: broken });
  await page.waitForFunction(() => window.egabrot.workers.ready === 2);
  await page.evaluate((s) => window.egabrot.play(s), HEAVY + 'key s\n');
  assertSameScreen(await webScreen(page), native(HEAVY + 'key s\n').pixels, 'after a failed worker');
  assert.match(await page.locator('#warning').textContent(), /worker failed.*page's own thread/);
  assert.equal((await workersOf(page)).ready, 0);
  await page.context().close();
});

test('drawings stopped and started in quick turns: the native screen, with and without shared memory', async (t) => {
  // Each STOP lands a few polls into its drawing, while workers still hold
  // chunks of it: the next drawings must never read what they write.
  let script = HEAVY;
  for (let n = 1; n <= 6; ++n) script += `key s\nafter ${n * 997} polls key t\n`;
  script += 'key s\n';
  const reference = native(script);
  for (const isolated of [false, true]) {
    await t.test(isolated ? 'sharing memory' : 'by messages', async () => {
      const page = await openEngine('', { isolated });
      await page.waitForFunction(() => window.egabrot.workers.ready > 0);
      await page.evaluate((s) => window.egabrot.play(s), script);
      assertSameScreen(await webScreen(page), reference.pixels, 'after quick stops');
      assert.deepEqual(await webState(page), reference.state);
      await page.context().close();
    });
  }
});

test('workers that never answer: the page\'s thread draws what they hold, the same pixels', async (t) => {
  const whole = native(HEAVY + 'key s\n').pixels;
  // They start and then swallow every piece, as a worker the system never
  // lets run again would.
  const silent = "onmessage = (e) => { if (e.data.module) postMessage({ ready: true }); };";
  // Sharing memory: each claims one chunk of every drawing and never stores it.
  const claimer = "import * as ring from './shared_ring.js';\n" +
    'onmessage = (e) => { if (!e.data.module) return; postMessage({ ready: true });\n' +
    '  const shared = ring.sharedRing(e.data.ring); let seen = 0;\n' +
    '  for (;;) { Atomics.wait(shared.ints, ring.GEN, seen); seen = Atomics.load(shared.ints, ring.GEN);\n' +
    '    Atomics.add(shared.ints, shared.base(seen & 1) + ring.NEXT, 1); } };';
  const cases = [
    { what: 'by messages', body: silent },
    { what: 'sharing memory, never claiming', body: silent, isolated: true },
    { what: 'sharing memory, claiming and never storing', body: claimer, isolated: true },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const page = await openEngine('?workers=2', { workerBody: c.body, isolated: c.isolated });
      await page.waitForFunction(() => window.egabrot.workers.ready === 2);
      await page.evaluate((s) => window.egabrot.play(s), HEAVY + 'key s\n');
      assertSameScreen(await webScreen(page), whole, c.what);
      assert.deepEqual(await workersOf(page), { ready: 2, chunks: 0, shared: !!c.isolated });
      assert.equal(await page.locator('#warning').textContent(), '');
      await page.context().close();
    });
  }
});
