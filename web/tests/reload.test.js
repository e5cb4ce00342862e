// Draw, save, hear: a picture opened as a file handle is reloaded when it is saved, keeping the
// settings, the playhead and Play; a save the command line refuses leaves the picture before. The
// handle is a real one of the browser's origin-private file system, handed to the page by its
// open dialog (the dialog itself cannot be answered headless), and each save writes it anew.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

const red = 0xdc1e28;
const blue = 0x2850dc;
const green = 0x28b450;

function picture(width, colours) {
  return h.bmp(Array.from({ length: 8 }, (_, y) =>
    Array.from({ length: width }, (_, x) => colours[(x + y * 2) % colours.length])));
}

// Writes `bytes` into the watched file, as a drawing program saving it.
function save(page, bytes) {
  return page.evaluate(async (data) => {
    const file = await window.watchedHandle.createWritable();
    await file.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
    await file.close();
  }, Buffer.from(bytes).toString('base64'));
}

test('reload on save', async () => {
  const server = await h.serve();
  const browser = await h.launch();
  try {
    const page = await h.openPage(browser, server.url);
    await page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      window.watchedHandle = await root.getFileHandle('drawing.bmp', { create: true });
      window.showOpenFilePicker = async () => [window.watchedHandle];
    });
    await save(page, picture(40, [red, blue, green]));
    await page.click('#open-label');
    await page.waitForFunction(() => document.getElementById('picture-name').textContent === 'drawing.bmp');
    assert.strictEqual(await page.evaluate(() => window.pictonePage.watching), true);

    // Settings, a silent colour and the playhead; Play runs.
    await page.fill('#tempo', '90');
    await page.press('#tempo', 'Enter');
    await page.click('#legend tr:nth-child(2) .swatch');
    await page.evaluate(() => window.pictonePage.seek(12, true));
    await page.click('#play');
    await page.waitForFunction(() => window.pictonePage.playing);
    const command = await page.inputValue('#command');
    assert.strictEqual(command, 'pictone -T -c 28B450 -p 90 -o drawing.mus drawing.bmp');

    const reloaded = async (count) => page.waitForFunction((n) => window.pictonePage.reloads === n, count,
      { timeout: 20000 });
    // Saved wider: reloaded with the same settings, playing on from where it was.
    await save(page, picture(300, [red, blue, green]));
    await reloaded(1);
    const after = await page.evaluate(() => ({ width: window.pictonePage.shown.width,
      playing: window.pictonePage.playing, column: window.pictonePage.column }));
    assert.strictEqual(after.width, 300);
    assert.strictEqual(after.playing, true);
    assert.ok(after.column >= 12, `column ${after.column}`);
    assert.strictEqual(await page.inputValue('#command'), command);
    await page.click('#play');

    // A save the command line refuses (81 rows): its message shows, the picture before stays.
    const tall = h.bmp(Array.from({ length: 81 }, () => [red, blue]));
    await save(page, tall);
    await page.waitForSelector('#messages p.E');
    const dir = h.tempDir();
    fs.writeFileSync(path.join(dir, 'drawing.bmp'), tall);
    const refused = h.runNative(['-o', 'drawing.mus', 'drawing.bmp'], dir);
    fs.rmSync(dir, { recursive: true, force: true });
    assert.notStrictEqual(refused.status, 0);
    assert.deepStrictEqual(await h.pageErrors(page), refused.errors);
    assert.strictEqual(await page.evaluate(() => window.pictonePage.shown.width), 300);
    assert.strictEqual(await page.evaluate(() => window.pictonePage.reloads), 1);

    // Saved without the silent colour: reloaded, the colour's choice back to none.
    await save(page, picture(20, [red, blue]));
    await reloaded(2);
    assert.strictEqual(await page.evaluate(() => window.pictonePage.shown.width), 20);
    assert.strictEqual(await page.inputValue('#command'), 'pictone -p 90 -o drawing.mus drawing.bmp');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  } finally {
    await browser.close();
    await server.close();
  }
});
