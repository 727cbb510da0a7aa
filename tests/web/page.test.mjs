// SPDX-License-Identifier: MIT
// The web page in a real browser: Debian's Chromium, headless, driven by
// Playwright, against build-web/page served by a static server of our own.
// Screens are compared as EGA colour numbers with the native headless
// host's screenshots of the same scripts (or of the page's own record).
// Where the page, the program and the browser are: harness.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createDeflateRaw, deflateRawSync, inflateRawSync, inflateSync } from 'node:zlib';
import { ISOLATION, binary, launchBrowser, openPage as openAt, pageDir, startServer } from './harness.mjs';

const WIDTH = 640, HEIGHT = 350;
// The panel's buttons and fields, by their rectangles' middles.
const AT = { start: [488, 245], stop: [488, 301], zoom: [544, 301], clr: [600, 245],
             xmin: [544, 175], xmax: [544, 189], ymin: [544, 204], ymax: [544, 218] };

let server, origin, isolatedServer, browser, work;

before(async () => {
  assert.ok(existsSync(join(pageDir, 'egabrot.wasm')), `no web build in ${pageDir}`);
  assert.ok(existsSync(binary), `no native program at ${binary}`);
  work = mkdtempSync(join(tmpdir(), 'egabrot-web-'));
  server = await startServer();
  origin = server.origin;
  isolatedServer = await startServer({ isolated: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  await isolatedServer?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// ---- PNG, native runs ----
function decodePng(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
  let pos = 8, width = 0, height = 0, palette = null;
  const idat = [], chunks = {};
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.subarray(pos + 4, pos + 8).toString('latin1');
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9]], [8, 3], 'an 8-bit indexed image');
    } else if (type === 'PLTE') palette = Buffer.from(body);
    else if (type === 'IDAT') idat.push(body);
    else if (type !== 'IEND') chunks[type] = Buffer.from(body);
  }
  const raw = inflateSync(Buffer.concat(idat));
  const pixels = new Uint8Array(width * height);
  // Rows are filtered None, or Up (a row the same as the one above is all
  // zeros then), as the native writer does.
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    assert.ok(filter === 0 || filter === 2, `row ${y}: filter ${filter}`);
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x)
      pixels[y * width + x] = filter === 2 && y > 0 ? (row[x] + pixels[(y - 1) * width + x]) & 0xFF : row[x];
  }
  return { width, height, pixels, palette, chunks };
}

let runs = 0;
function native(script, options = []) {
  const n = ++runs;
  const scriptFile = join(work, `run${n}.txt`), shot = join(work, `run${n}.png`);
  const stateFile = join(work, `run${n}.json`);
  writeFileSync(scriptFile, script);
  execFileSync(binary, ['--headless', '--script', scriptFile, '--screenshot', shot,
                        '--state', stateFile, ...options], { cwd: work });
  return { ...decodePng(readFileSync(shot)), state: JSON.parse(readFileSync(stateFile, 'utf8')) };
}

// ---- The page ----
const openPage = (query = '', fragment = '') => openAt(browser, `${origin}/index.html${query}${fragment}`);

const settled = (page) => page.evaluate(() => window.egabrot.whenSettled());
const webScreen = async (page) => new Uint8Array(await page.evaluate(() => Array.from(window.egabrot.screen())));
const webState = (page) => page.evaluate(() => window.egabrot.state());
const webRecord = (page) => page.evaluate(() => window.egabrot.record());

function differences(a, b) {
  let n = 0;
  for (let i = 0; i < WIDTH * HEIGHT; ++i) if (a[i] !== b[i]) ++n;
  return n;
}

function assertSameScreen(web, reference, what) {
  const n = differences(web, reference);
  if (n) writeFileSync(join(tmpdir(), `egabrot-web-${what.replace(/\W+/g, '_')}.bin`), web);
  assert.equal(n, 0, `${what}: ${n} of ${WIDTH * HEIGHT} pixels differ from the native screen`);
}

// Screen pixel (x, y) to the page's coordinates, through the canvas's CSS box.
async function pagePoint(page, [x, y]) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / WIDTH, box.y + (y + 0.5) * box.height / HEIGHT];
}
async function clickAt(page, point) {
  const [px, py] = await pagePoint(page, point);
  await page.mouse.move(px, py);
  await page.mouse.down();
  await page.mouse.up();
  await settled(page);
}
async function press(page, key) {
  await page.keyboard.press(key);
  await settled(page);
}
async function typeText(page, text) {
  for (const ch of text) await press(page, ch === '\n' ? 'Enter' : ch);
}

// The page's record, run natively, ends on the page's screen and state.
async function assertRecordReplays(page, what, options = []) {
  const reference = native(await webRecord(page), options);
  assertSameScreen(await webScreen(page), reference.pixels, what);
  assert.deepEqual(await webState(page), reference.state, `${what}: state`);
  return reference;
}

// ---- The tests ----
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
    assert.match(await broken.locator('#status').textContent(), /^egabrot: /);
    assertSameScreen(await webScreen(broken), native('').pixels, 'a damaged link ' + damaged);
    await broken.close();
  }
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

test('STOP by t in the middle of a drawing; the record replays with after N polls', async () => {
  const page = await openPage();
  await typeText(page, 'i30000\n'); // a drawing of seconds, even natively
  await page.keyboard.press('s');
  await page.waitForTimeout(200);
  await press(page, 't');
  const record = await webRecord(page);
  assert.match(record, /after \d+ polls key t/);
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

test('under the strict policy nothing is refused', async () => {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.refused = [];
    document.addEventListener('securitypolicyviolation', (e) => window.refused.push(e.violatedDirective));
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await page.evaluate(() => window.egabrot.play('key s\n'));
  await page.evaluate(() => window.egabrot.screenshot());
  assert.deepEqual(await page.evaluate(() => window.refused), []);
  assertSameScreen(await webScreen(page), native('key s\n').pixels, 'drawn under the policy');
  await page.close();
});

test('touch: the key strip, digits through the phone keyboard, a tap is a press', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 700 }, hasTouch: true,
                                             isMobile: true });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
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

test('the introduction folds after the first drawing, Help brings it back; title, description, icon', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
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
  assert.ok(await intro.isHidden(), 'folded once the screen shows a drawing');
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

test('focus: a click on the bars gives the screen the keys; Tab and Shift+Tab lead out; every control has a name', async () => {
  const page = await openPage();
  await page.evaluate(() => document.activeElement.blur());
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
  for (let i = 0; i < 8; ++i) {
    await page.keyboard.press('Tab');
    visited.push(await page.evaluate(() => document.activeElement.id));
  }
  for (const id of ['help', 'fullscreen', 'shot', 'link', 'play']) assert.ok(visited.includes(id), `${id} by Tab`);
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

// The script an entry's address carries.
const scriptOfAddress = (url) => inflateRawSync(Buffer.from(new URL(url).hash.slice(3), 'base64url')).toString();
// Waits for the page that a Back, a Forward or a pasted link opened afresh.
async function reopened(page, go) {
  await page.evaluate(() => { window.before = true; });
  await go();
  await page.waitForFunction(() => !window.before && window.egabrot && window.egabrot.state() !== null);
  await settled(page);
}

test('history: each drawn view an entry; the browser\'s Back walks 20 zooms, each point a headless run of its prefix', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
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
    assert.equal(page.url(), points[n].url);
    const script = scriptOfAddress(page.url());
    assert.ok(record.startsWith(script), `point ${n + 1}: a prefix of the session`);
    const reference = native(script);
    assertSameScreen(await webScreen(page), reference.pixels, `point ${n + 1}`);
    assert.deepEqual(await webState(page), reference.state);
    assertSameScreen(points[n].screen, reference.pixels, `point ${n + 1} as it was first shown`);
  }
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
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.egabrot && window.egabrot.state() !== null);
  await settled(page);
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

test('a screenshot opened on the page replays its session as a new entry; one without a session is refused', async () => {
  const script = 'key i\ntype 30\nkey enter\nkey g\nkey s\n';
  const reference = native(script);
  const shot = readFileSync(join(work, `run${runs}.png`));
  const page = await openPage();
  await press(page, 'g');
  const entries = await page.evaluate(() => history.length);
  await reopened(page, () => page.setInputFiles('#open', { name: 'shot.png', mimeType: 'image/png', buffer: shot }));
  assertSameScreen(await webScreen(page), reference.pixels, 'the screenshot opened');
  assert.deepEqual(await webState(page), reference.state);
  assert.equal(await page.evaluate(() => history.length), entries + 1);

  const bare = Buffer.from(shot);
  bare.write('xxxx', bare.indexOf('zTXt'), 'latin1'); // the session chunk made unknown
  const before = await webScreen(page);
  await page.setInputFiles('#open', { name: 'bare.png', mimeType: 'image/png', buffer: bare });
  await page.waitForFunction(() => /^egabrot: bare\.png: /.test(document.getElementById('status').textContent));
  assertSameScreen(await webScreen(page), before, 'the page keeps its screen');
  await page.close();
});

// Decodes an 8-bit RGB or RGBA PNG (a browser's screenshot) into RGB triples.
function decodeRgbPng(bytes) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos), type = bytes.subarray(pos + 4, pos + 8).toString('latin1');
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.equal(body[8], 8);
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') idat.push(body);
  }
  const raw = inflateSync(Buffer.concat(idat)), stride = width * channels;
  const out = new Uint8Array(width * height * 3);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predictor) & 0xFF;
    }
    for (let x = 0; x < width; ++x) out.set(row.subarray(x * channels, x * channels + 3), (y * width + x) * 3);
    prev = row;
  }
  return { width, height, rgb: out };
}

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

// The frames of an APNG: each fcTL's fields and its rows' raw bytes
// (filter bytes included), and the last frame composed over the ones before.
function decodeApng(bytes) {
  const { width, height, pixels, palette } = decodePng(bytes);
  const frames = [];
  for (let pos = 8; pos < bytes.length;) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.subarray(pos + 4, pos + 8).toString('latin1');
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'fcTL')
      frames.push({ control: Buffer.from(body.subarray(4)), y: body.readUInt32BE(16),
                    rows: body.readUInt32BE(8), delay: body.readUInt16BE(20) / body.readUInt16BE(22) });
    else if (type === 'IDAT') frames.at(-1).raw = inflateSync(body);
    else if (type === 'fdAT') frames.at(-1).raw = inflateSync(body.subarray(4));
  }
  const last = new Uint8Array(pixels);
  for (const f of frames.slice(1))
    for (let y = 0; y < f.rows; ++y)
      last.set(f.raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)), (f.y + y) * width);
  return { width, height, palette, frames, last };
}

test('Save movie: the session replayed by the headless writer; Chromium plays it to the final screen', async () => {
  const page = await openPage('?speed=486dx2-66');
  await typeText(page, 'x40\ny30\ns');
  const movie = Buffer.from(await page.evaluate(async () =>
    Array.from(new Uint8Array(await (await window.egabrot.movie()).arrayBuffer()))));
  const apng = decodeApng(movie);
  // The same frames as the headless host's movie of the page's record.
  const recordFile = join(work, 'movie-record.txt'), nativeMovie = join(work, 'movie.png');
  writeFileSync(recordFile, await webRecord(page));
  execFileSync(binary, ['--headless', '--script', recordFile, '--movie', nativeMovie,
                        '--speed', '486dx2-66', '--fps', '10'], { cwd: work });
  const reference = decodeApng(readFileSync(nativeMovie));
  assert.ok(apng.frames.length > 2, `${apng.frames.length} frames`);
  assert.deepEqual(apng.frames.map((f) => f.control), reference.frames.map((f) => f.control));
  assert.ok(apng.frames.every((f, i) => f.raw.equals(reference.frames[i].raw)), 'frame rows');
  assertSameScreen(apng.last, native(await webRecord(page)).pixels, 'the movie\'s last frame');
  await assertRecordReplays(page, 'paced drawing');

  // Chromium plays it as an image: the first frame at once, the final screen
  // once its delays have gone by. (A canvas draws an animated image's first
  // frame only, so the image is read back from screenshots of the page.)
  const playMs = apng.frames.reduce((sum, f) => sum + f.delay, 0) * 1000;
  await page.evaluate(async () => {
    const img = new Image();
    img.id = 'movie-check';
    img.src = URL.createObjectURL(await window.egabrot.movie());
    Object.assign(img.style, { position: 'fixed', left: '0', top: '0', width: '640px',
                               height: '350px', zIndex: '10' });
    document.body.append(img);
    await img.decode();
  });
  const shot = async () => {
    const png = await page.locator('#movie-check').screenshot({ animations: 'allow' });
    return page.evaluate(async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)]));
      const c = document.createElement('canvas');
      c.width = 640;
      c.height = 350;
      c.getContext('2d').drawImage(bitmap, 0, 0);
      return Array.from(c.getContext('2d').getImageData(0, 0, 640, 350).data);
    }, Array.from(png));
  };
  const expected = Array.from(apng.last, (c) => Array.from(apng.palette.subarray(c * 3, c * 3 + 3)));
  const differs = (rgba) => expected.filter((p, i) => p.join() !== rgba.slice(i * 4, i * 4 + 3).join()).length;
  const first = await shot();
  await page.waitForTimeout(playMs + 1000);
  const last = await shot();
  assert.ok(differs(first) > 0, 'the image starts on an earlier frame');
  assert.equal(differs(last), 0, 'the image ends on the final screen');
  await page.close();
});

test('no mouse: ?nomouse reports no driver', async () => {
  const page = await openPage('?nomouse');
  const reference = native('', ['--no-mouse']);
  assert.equal((await webState(page)).mouse, false);
  assertSameScreen(await webScreen(page), reference.pixels, 'no mouse');
  await page.close();
});

test('the screenshot is the indexed PNG with pHYs and tEXt', async () => {
  const page = await openPage();
  await press(page, 'g');
  const bytes = Buffer.from(await page.evaluate(async () =>
    Array.from(new Uint8Array(await (await window.egabrot.screenshot()).arrayBuffer()))));
  const png = decodePng(bytes);
  const reference = native('key g\n');
  assert.deepEqual([png.width, png.height], [WIDTH, HEIGHT]);
  assert.deepEqual(png.palette, reference.palette);
  assertSameScreen(png.pixels, reference.pixels, 'screenshot');
  assert.equal(png.chunks.pHYs.toString('hex'), '000000300000002300');
  // As the desktop's and the headless host's: the window in shortest exact
  // form, which the page's build makes without to_chars for doubles.
  assert.equal(png.chunks.tEXt.toString('latin1'),
               'Comment\0xMin=-2.2 xMax=1.2 yMin=-1.7 yMax=1.7 numX=400 numY=300 iterations=60');
  await page.close();
});

test('an idle page uses no measurable CPU', async () => {
  const page = await openPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const before = await busy();
  await page.waitForTimeout(3000);
  const spent = (await busy()) - before;
  assert.ok(spent < 0.06, `the idle page was busy ${(spent * 1000).toFixed(1)} ms in 3 s`);
  await page.close();
});

test('the sizes: the wasm under 1 MiB, the whole page under 1.5 MiB', () => {
  const sizes = Object.fromEntries(readdirSync(pageDir).map((f) => [f, statSync(join(pageDir, f)).size]));
  const total = Object.values(sizes).reduce((a, b) => a + b, 0);
  assert.ok(sizes['egabrot.wasm'] < 1 << 20, `the wasm is ${sizes['egabrot.wasm']} bytes`);
  assert.ok(total < 1.5 * (1 << 20), `the page is ${total} bytes`);
});

test('the page\'s screenshot carries its session, which reopens headless to its screen', async () => {
  const page = await openPage();
  await page.evaluate(() => window.egabrot.play('key i\ntype 30\nkey enter\nkey g\nkey s\n'));
  const bytes = Buffer.from(await page.evaluate(async () =>
    Array.from(new Uint8Array(await (await window.egabrot.screenshot()).arrayBuffer()))));
  const png = decodePng(bytes);
  const head = Buffer.from('egabrot-session\0\0', 'latin1');
  assert.ok(png.chunks.zTXt.subarray(0, head.length).equals(head), 'the zTXt keyword and method');
  assert.equal(inflateSync(png.chunks.zTXt.subarray(head.length)).toString('latin1'), await webRecord(page));
  const shot = join(work, 'page-shot.png'), again = join(work, 'page-shot-again.png');
  writeFileSync(shot, bytes);
  execFileSync(binary, ['--headless', '--script', shot, '--screenshot', again]);
  assertSameScreen(decodePng(readFileSync(again)).pixels, png.pixels, 'page screenshot reopened');
  await page.close();
});

// ---- The page's engine: drawing workers, links and long scripts ----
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
