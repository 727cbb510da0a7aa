// SPDX-License-Identifier: MIT
// The page's pictures: the indexed screenshot with its session, a screenshot
// opened on the page, the movie written and played.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { binary, useBrowser, work, WIDTH, HEIGHT, decodePng, decodeApng, native, openPage,
         webScreen, webState, webRecord, assertSameScreen, press, typeText, assertRecordReplays,
         reopened } from './harness.mjs';

useBrowser();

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

test('a screenshot opened on the page replays its session as a new entry; one without a session is refused', async () => {
  const script = 'key i\ntype 30\nkey enter\nkey g\nkey s\n';
  const reference = native(script);
  const shot = readFileSync(reference.shotFile);
  const page = await openPage();
  await press(page, 'g');
  // The grid is input after the start: its live entry comes within a second.
  await page.waitForFunction(() => history.state?.egabrot?.live === true);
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

test('the page\'s screenshot and movie are the headless host\'s of its record, byte for byte', async () => {
  const page = await openPage('?speed=486dx2-66');
  await typeText(page, 'x40\ny30\ns');
  const bytesOf = (what) => page.evaluate(async (name) =>
    Array.from(new Uint8Array(await (await window.egabrot[name]()).arrayBuffer())), what);
  const shot = Buffer.from(await bytesOf('screenshot')), movie = Buffer.from(await bytesOf('movie'));
  const recordFile = join(work, 'same-record.txt');
  const nativeShot = join(work, 'same-shot.png'), nativeMovie = join(work, 'same-movie.png');
  writeFileSync(recordFile, await webRecord(page));
  execFileSync(binary, ['--headless', '--script', recordFile, '--screenshot', nativeShot, '--movie', nativeMovie,
                        '--speed', '486dx2-66', '--fps', '10'], { cwd: work });
  assert.ok(shot.equals(readFileSync(nativeShot)), 'the screenshot');
  assert.ok(movie.equals(readFileSync(nativeMovie)), 'the movie');
  await page.close();
});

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
