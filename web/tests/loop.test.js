// The loop: Shift with the arrows, a click and a drag select columns, Shift+L loops them and L the
// whole piece, Escape clears the selection before it stops Play; Play's samples over a wrap equal
// the native WAV of the range played twice and more, and a download of the loop alone with a
// repeat count equals the command line's file with the same -C and -r.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

const colours = [0xdc1e28, 0x2850dc, 0x28b450];

test('the loop', async () => {
  const server = await h.serve();
  const browser = await h.launch();
  const dir = h.tempDir();
  try {
    const file = path.join(dir, 'loop.bmp');
    fs.writeFileSync(file, h.bmp(Array.from({ length: 12 }, (_, y) =>
      Array.from({ length: 120 }, (_, x) => colours[(x * 7 + y * 3 + ((x * y) % 5)) % 3]))));
    const page = await h.openPage(browser, server.url);
    await h.openPicture(page, file);
    const state = () => page.evaluate(() => ({ loop: window.pictonePage.loop,
      selection: window.pictonePage.selection, column: window.pictonePage.column }));

    // Keys: from the playhead at column 30, Shift+Right nine times selects 30..39.
    await page.evaluate(() => window.pictonePage.seek(30, true));
    await page.focus('#drop');
    for (let i = 0; i < 9; ++i) await page.keyboard.press('Shift+ArrowRight');
    assert.deepStrictEqual(await state(), { loop: null, selection: { first: 30, count: 10 }, column: 30 });
    await page.keyboard.press('Shift+L');
    assert.deepStrictEqual((await state()).loop, { first: 30, count: 10 });
    assert.strictEqual(await page.isVisible('#loop-band'), true);
    // L loops the whole piece, a second L ends that loop; Escape clears the selection.
    await page.keyboard.press('l');
    assert.deepStrictEqual((await state()).loop, { first: 0, count: 120 });
    await page.keyboard.press('l');
    assert.strictEqual((await state()).loop, null);
    await page.keyboard.press('Escape');
    assert.strictEqual((await state()).selection, null);
    assert.strictEqual(await page.isVisible('#selection-band'), false);

    // The mouse: a Shift+click selects from the playhead, a Shift+drag the columns passed over;
    // neither moves the playhead.
    const box = await page.locator('#preview').boundingBox();
    const zoom = Number(await page.inputValue('#zoom'));
    const at = (c) => box.x + c * zoom + zoom / 2;
    const y = box.y + zoom;
    await page.keyboard.down('Shift');
    await page.mouse.click(at(12), y);
    assert.deepStrictEqual(await state(), { loop: null, selection: { first: 12, count: 19 }, column: 30 });
    await page.mouse.move(at(20), y);
    await page.mouse.down();
    await page.mouse.move(at(24), y, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up('Shift');
    assert.deepStrictEqual(await state(), { loop: null, selection: { first: 20, count: 5 }, column: 30 });
    // Shift+L loops it; Play starts at the loop's first column, the playhead outside it.
    await page.keyboard.press('Shift+L');
    assert.deepStrictEqual((await state()).loop, { first: 20, count: 5 });

    // The native file of the range played three times: Play's samples up to two thirds of it
    // cover two wraps and lie before the last pass's end.
    fs.mkdirSync(path.join(dir, 'native'));
    fs.copyFileSync(file, path.join(dir, 'native', 'loop.bmp'));
    const native = h.runNative(['-C', '20-24', '-r', '3', '-o', 'loop.wav', 'loop.bmp'], path.join(dir, 'native'));
    assert.strictEqual(native.status, 0);
    const expected = h.wavSamples(fs.readFileSync(path.join(dir, 'native', 'loop.wav')));
    const want = Math.floor((expected.length * 2) / 3);
    await page.evaluate((n) => { window.pictonePlay.capture = n; }, want);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.pictonePlay.captured !== null, null, { timeout: 30000 });
    const captured = Int16Array.from(await page.evaluate(() => Array.from(window.pictonePlay.captured)));
    assert.strictEqual(captured.length, want);
    assert.deepStrictEqual(captured, expected.subarray(0, want));
    // The playhead stays inside the loop, and Play goes on past the range's end.
    const playing = await state();
    assert.ok(playing.column >= 20 && playing.column <= 24, `column ${playing.column}`);
    assert.strictEqual(await page.evaluate(() => window.pictonePage.playing), true);
    // Escape with a selection clears it and Play goes on; the next Escape stops.
    await page.keyboard.press('Escape');
    assert.strictEqual(await page.evaluate(() => window.pictonePage.playing), true);
    await page.keyboard.press('Escape');
    assert.strictEqual(await page.evaluate(() => window.pictonePage.playing), false);

    // A download of the loop alone, three times, is the command line's -C 20-24 -r 3 file.
    await page.check('#loop-only');
    await page.fill('#repeats', '3');
    await page.press('#repeats', 'Enter');
    const words = await page.evaluate(() => window.pictonePage.commandWords('wav'));
    assert.deepStrictEqual(words, ['-C', '20-24', '-r', '3', '-o', 'loop.wav', 'loop.bmp']);
    for (const kind of ['wav', 'mid', 'musicxml']) {
      const args = await page.evaluate((k) => window.pictonePage.commandWords(k), kind);
      assert.strictEqual(h.runNative(args, path.join(dir, 'native')).status, 0);
      const bytes = await h.downloadBytes(page, kind);
      assert.ok(bytes && Buffer.from(bytes).equals(fs.readFileSync(path.join(dir, 'native', 'loop.' + kind))), kind);
    }
    // The loop's band and a selection beside it, for the README.
    await page.evaluate(() => window.pictonePage.seek(27, true));
    for (let i = 0; i < 12; ++i) await page.keyboard.press('Shift+ArrowRight');
    const shots = path.join(h.repo, 'build', 'web', 'screenshots');
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, 'page-loop.png') });

    // A picture refused on opening leaves the loop and the playhead as they were.
    await page.keyboard.press('Escape');  // the selection goes; the loop stays
    const column = (await state()).column;
    const text = path.join(dir, 'notes.bmp');
    fs.writeFileSync(text, 'not a picture\n');
    await h.openPicture(page, text);
    assert.deepStrictEqual(await state(), { loop: { first: 20, count: 5 }, selection: null, column });
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await browser.close();
    await server.close();
  }
});
