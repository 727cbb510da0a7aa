// The web page's figures, as a benchmark rather than a test: page start to
// the first frame, and the default view's drawing in the page against the
// native headless host's in the same run (best of several each).
//
//   node bench.mjs [RUNS]     (after scripts/test.sh or scripts/web.sh built both)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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
  // Native: a run with the drawing less a run without, so start-up is left out.
  const script = (name, text) => { const f = join(work, name); writeFileSync(f, text); return f; };
  const draw = script('draw.txt', 'key s\n'), none = script('none.txt', '');
  const timed = (file) => {
    const start = process.hrtime.bigint();
    execFileSync(binary, ['--headless', '--script', file]);
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  for (let i = 0; i < runs; ++i) nativeDraws.push(timed(draw) - timed(none));
  const web = best(webDraws), native = best(nativeDraws);
  console.log(`first frame          ${best(firstFrames).toFixed(1)} ms after the page started`);
  console.log(`default view, page   ${web.toFixed(1)} ms`);
  console.log(`default view, native ${native.toFixed(1)} ms`);
  console.log(`ratio                ${(web / native).toFixed(2)} (goal: at most 3)`);
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
