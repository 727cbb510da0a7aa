// SPDX-License-Identifier: MIT
// The web page's figures, as a benchmark rather than a test: page start to
// the first frame, and the default view's drawing in the page against the
// native headless host's in the same run (best of several each).
//
//   node bench.mjs [RUNS]     (after scripts/test.sh or scripts/web.sh built both)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { binary, launchBrowser, openPage, startServer } from './harness.mjs';

const runs = Number(process.argv[2] ?? 7);
const best = (values) => Math.min(...values);

const work = mkdtempSync(join(tmpdir(), 'egabrot-bench-'));
const server = await startServer();
const browser = await launchBrowser();
try {
  const firstFrames = [], webDraws = [], nativeDraws = [];
  for (let i = 0; i < runs; ++i) {
    const page = await openPage(browser, `${server.origin}/index.html`);
    firstFrames.push(await page.evaluate(() => window.egabrot.firstFrameMs));
    // From the key to the wait after the drawing, as the native run below.
    webDraws.push(await page.evaluate(async () => {
      const start = performance.now();
      await window.egabrot.play('key s\n');
      return performance.now() - start;
    }));
    await page.close();
  }
  // Native: the best run with the drawing less the best run without, so
  // start-up is left out (the best of the differences would pick the run
  // pair whose noise happened to cancel the drawing out).
  const script = (name, text) => { const f = join(work, name); writeFileSync(f, text); return f; };
  const draw = script('draw.txt', 'key s\n'), none = script('none.txt', '');
  const timed = (file, threads) => {
    const start = process.hrtime.bigint();
    execFileSync(binary, ['--headless', '--threads', threads, '--script', file]);
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  // The page draws on one thread; native is timed on one and on all cores.
  const allCores = String(Math.min(availableParallelism(), 256));
  const nativeNones = [], nativeOneDraws = [], nativeOneNones = [];
  for (let i = 0; i < runs; ++i) {
    nativeDraws.push(timed(draw, allCores));
    nativeNones.push(timed(none, allCores));
    nativeOneDraws.push(timed(draw, '1'));
    nativeOneNones.push(timed(none, '1'));
  }
  const web = best(webDraws);
  const native = best(nativeDraws) - best(nativeNones);
  const nativeOne = best(nativeOneDraws) - best(nativeOneNones);
  console.log(`first frame                    ${best(firstFrames).toFixed(1)} ms after the page started`);
  console.log(`default view, page             ${web.toFixed(1)} ms`);
  console.log(`default view, native, 1 thread ${nativeOne.toFixed(1)} ms (ratio ${(web / nativeOne).toFixed(2)})`);
  console.log(`default view, native, ${allCores} threads ${native.toFixed(1)} ms (ratio ${(web / native).toFixed(2)})`);
  console.log('goal: the page within 3 times the native drawing');
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
