// SPDX-License-Identifier: MIT
// The web page's figures, as a benchmark rather than a test, all from one
// run: page start to the first frame; the default and the heavy view drawn
// in the page (its Web Workers, one a core), on one worker and on the page's
// thread alone, the same served cross-origin isolated (the workers then
// share memory with the page), against the native drawing of the same view,
// warm, as the native benchmarks time it in their own process (on all cores
// and on one), both ratios for the plain page and the isolated one; what a
// drawing of 4 x 4 samples costs the page, and the drawing loop's cost a
// sample beyond that (the far view, counts of a step or two); the
// longest task while the page reads a 60 MiB script; and a Back over a
// session of 50 views at ITERATION 5000 (the module's history point put back
// in place), against the session's replay, which is what a Back cost when it
// opened the entry's link afresh. Each time is the best of several runs: the
// machine may be shared.
//
//   node bench.mjs [RUNS]     (after scripts/test.sh or scripts/web.sh built both)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { binary, launchBrowser, openTab as openPage, startServer } from './harness.mjs';

const runs = Number(process.argv[2] ?? 7);
// The benchmarks of the native build: EGABROT_BENCH, or beside the program.
const benchBinary = resolve(process.env.EGABROT_BENCH ?? join(dirname(binary), 'egabrot_bench'));
const best = (values) => Math.min(...values);
const ms = (value) => `${value.toFixed(1)} ms`.padStart(9);

// The panel's window fields, by their rectangles' middles; the heavy view
// is a boundary in the valley at 1000 iterations.
const FIELDS = { xmin: [544, 175], xmax: [544, 189], ymin: [544, 204], ymax: [544, 218] };
const field = (name, value) => `click ${FIELDS[name].join(' ')}\ntype ${value}\nkey enter\n`;
const VIEWS = {
  default: '',
  heavy: field('xmin', -0.7445) + field('xmax', -0.7425) + field('ymin', 0.13065) +
         field('ymax', 0.13215) + 'key i\ntype 1000\nkey enter\n',
};
// The page alone: a grid of 4 x 4, what a drawing costs besides its samples
// (the key, the history point, the frame, the settled wait); and a window far
// outside the set at 1600 x 1200, every count a step or two, where what is
// left is the drawing loop's cost a sample (its polls, pixels and chunks), as
// bench/'s DrawingLoop times it natively.
const LOOP_VIEWS = {
  tiny: 'key x\ntype 4\nkey enter\nkey y\ntype 4\nkey enter\n',
  far: field('xmax', 200) + field('xmin', 100) + field('ymax', 200) + field('ymin', 100) +
       'key x\ntype 1600\nkey enter\nkey y\ntype 1200\nkey enter\n',
};
const FAR_SAMPLES = 1598 * 1198;

const work = mkdtempSync(join(tmpdir(), 'egabrot-bench-'));
const server = await startServer();
const isolatedServer = await startServer({ isolated: true });
const browser = await launchBrowser();
try {
  // The page: each way of drawing in a page of its own, its workers ready,
  // the view set; then the time from the key to the wait after the drawing,
  // as the native run below.
  const firstFrames = [];
  const page = {};
  /** @type {Record<string, [{ origin: string }, string]>} */
  const ways = { workers: [server, ''], 'one worker': [server, '?workers=1'], 'page thread': [server, '?workers=0'],
                 'workers, isolated': [isolatedServer, ''], 'one worker, isolated': [isolatedServer, '?workers=1'] };
  for (const [way, [host, query]] of Object.entries(ways)) {
    const tab = await openPage(browser, `${host.origin}/index.html${query}`);
    if (query !== '?workers=0') await tab.waitForFunction(() => window.egabrot.workers.ready > 0);
    if (way === 'workers') firstFrames.push(await tab.evaluate(() => window.egabrot.firstFrameMs));
    // The drawing loop's figures with the workers on every core alone.
    const views = query === '' ? { ...VIEWS, ...LOOP_VIEWS } : VIEWS;
    for (const [view, setup] of Object.entries(views)) {
      await tab.evaluate((s) => window.egabrot.play(s), 'key r\n' + setup);
      // One drawing after another, as the native benchmark runs its
      // iterations: with a round trip to this script between them, the
      // cores the workers sleep on go idle for longer, and the workers wake
      // later into each drawing (here up to 1.5 ms after it begins), which
      // no warm native drawing pays.
      const times = await tab.evaluate(async (n) => {
        const spent = [];
        for (let i = 0; i < n; ++i) {
          const start = performance.now();
          await window.egabrot.play('key s\n');
          spent.push(performance.now() - start);
        }
        return spent;
      }, runs);
      page[`${view}, ${way}`] = best(times);
    }
    await tab.close();
  }

  // Native: the drawing warm, as the benchmarks time it in their own
  // process (build/egabrot_bench's RenderSet/<view>/<threads>: render_set
  // with its polls, threads started, cores warmed up), the best of RUNS
  // repetitions; a fresh process's start-up and thread start are no part of
  // a drawing a page is compared with.
  const script = (name, text) => { const f = join(work, name); writeFileSync(f, text); return f; };
  const allCores = String(Math.min(availableParallelism(), 256));
  const figures = join(work, 'native.json');
  execFileSync(benchBinary, [`--benchmark_filter=^(WarmUp|RenderSet/(default|heavy)/(1|${allCores})/real_time)`,
                             `--benchmark_repetitions=${runs}`, '--benchmark_report_aggregates_only=false',
                             `--benchmark_out=${figures}`, '--benchmark_out_format=json'], { stdio: 'ignore' });
  const native = {};
  for (const b of JSON.parse(readFileSync(figures, 'utf8')).benchmarks) {
    const m = /^RenderSet\/(\w+)\/(\d+)\/real_time$/.exec(b.run_name ?? b.name);
    if (!m || b.run_type === 'aggregate') continue;
    const key = `${m[1]}, ${m[2]}`, value = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    native[key] = Math.min(native[key] ?? Infinity, value);
  }
  for (const view of Object.keys(VIEWS))
    for (const threads of [allCores, '1'])
      if (!(`${view}, ${threads}` in native)) throw new Error(`${benchBinary} gave no RenderSet/${view}/${threads}`);

  // A 60 MiB script read from a file: lines of typed text, then a bad
  // line, so it is parsed whole and refused; the longest task the page ran
  // meanwhile.
  const tab = await openPage(browser, `${server.origin}/index.html`);
  await tab.evaluate(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longest = Math.max(window.longest, entry.duration);
    }).observe({ type: 'longtask' });
  });
  const long = script('long.txt', ('type ' + 'x'.repeat(95) + '\n').repeat(60 * 10486) + 'key nosuchkey\n');
  const readStart = Date.now();
  await tab.locator('#open').setInputFiles(long);
  await tab.waitForFunction(() => /script:/.test(document.getElementById('status').textContent), null,
                            { timeout: 120000 });
  const readMs = Date.now() - readStart;
  const longest = await tab.evaluate(() => window.longest);
  await tab.close();

  // 50 views, each a zoom towards the boundary (the valley between the body
  // and its largest bulb), as bench/history_bench.cpp's; each view played
  // on its own, so that each is a point and an entry of the browser.
  const VIEWS_BACK = 50;
  const views = ['key i\ntype 5000\nkey enter\nkey s\n'];
  for (let k = 1; k < VIEWS_BACK; ++k)
    views.push((k === 1 ? 'key z\nclick 138 118\nclick 258 208\n' : 'key z\nclick 108 82\nclick 348 262\n') +
               'key c\nkey s\n');
  const backTab = await openPage(browser, `${server.origin}/index.html`);
  for (const view of views) await backTab.evaluate((v) => window.egabrot.play(v), view);
  await backTab.waitForFunction((n) => history.state?.egabrot?.index === n, VIEWS_BACK);
  // (A Back that opened the page afresh would end this evaluate with an error.)
  const backs = await backTab.evaluate(async (n) => {
    const tick = () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(undefined);
      channel.port2.postMessage(0);
    });
    const times = [];
    for (let i = 0; i < n; ++i) {
      const start = performance.now(), before = window.egabrot.pointsShown;
      history.back();
      do await tick(); while (window.egabrot.pointsShown === before);
      times.push(performance.now() - start);
    }
    return times;
  }, VIEWS_BACK - 1);
  await backTab.close();
  const replays = [];
  for (let i = 0; i < Math.min(runs, 3); ++i) {
    const replayTab = await openPage(browser, `${server.origin}/index.html`);
    replays.push(await replayTab.evaluate(async (s) => {
      const start = performance.now();
      await window.egabrot.play(s);
      return performance.now() - start;
    }, views.join('')));
    await replayTab.close();
  }

  const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
  console.log(`first frame                          ${ms(best(firstFrames))} after the page started`);
  for (const view of Object.keys(VIEWS)) {
    const w = page[`${view}, workers`], one = page[`${view}, one worker`];
    const solo = page[`${view}, page thread`];
    const all = native[`${view}, ${allCores}`], nativeOne = native[`${view}, 1`];
    console.log(`${view} view, page, workers           ${ms(w)}`);
    console.log(`${view} view, page, one worker        ${ms(one)}  (workers ${ratio(one, w)} faster)`);
    console.log(`${view} view, page thread alone       ${ms(solo)}  (workers ${ratio(solo, w)} faster)`);
    const wi = page[`${view}, workers, isolated`], onei = page[`${view}, one worker, isolated`];
    console.log(`${view} view, page isolated, workers  ${ms(wi)}`);
    console.log(`${view} view, page isolated, one      ${ms(onei)}  (workers ${ratio(onei, wi)} faster)`);
    console.log(`${view} view, native warm, ${allCores} threads ${ms(all)}  (page ${ratio(w, all)} of it, ` +
                `isolated ${ratio(wi, all)})`);
    console.log(`${view} view, native warm, 1 thread   ${ms(nativeOne)}  (page ${ratio(w, nativeOne)} of it, ` +
                `isolated ${ratio(wi, nativeOne)})`);
  }
  for (const [way, label] of [['workers', 'page'], ['workers, isolated', 'page isolated']]) {
    const tiny = page[`tiny, ${way}`], far = page[`far, ${way}`];
    console.log(`${label.padEnd(14)} a 4x4 drawing    ${ms(tiny)}; far view at 1600x1200 ${ms(far)}, ` +
                `${((far - tiny) * 1e6 / FAR_SAMPLES).toFixed(1)} ns a sample beyond it`);
  }
  console.log(`60 MiB script read                   ${ms(readMs)}, longest task ${ms(longest)}`);
  const meanBack = backs.reduce((sum, t) => sum + t, 0) / backs.length;
  console.log(`Back, 50 views at ITERATION 5000     ${ms(meanBack)} on average, ${ms(Math.max(...backs))} at most`);
  console.log(`the 50 views replayed                ${ms(best(replays))}  (Back ${ratio(best(replays), meanBack)} faster)`);
  console.log('goals: heavy view workers >= 6x one worker; heavy and default view within 2x warm native ' +
              'on all cores isolated, 3x on a plain host; the drawing loop at most 10 ns a sample; ' +
              'no task over 200 ms while a long script is read; a Back under 100 ms');
} finally {
  await browser.close();
  await server.close();
  await isolatedServer.close();
  rmSync(work, { recursive: true, force: true });
}
