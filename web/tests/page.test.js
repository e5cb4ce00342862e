// The page as a person uses it: a dropped picture, a click in the legend, seeking by click and
// keys, refusals with the command line's messages (the picture before stays), a 2,000,000-column
// picture converted with a progress bar and cancelled, and screenshots at a desktop's and a
// phone's size in English and Japanese.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

const heart = path.join(h.repo, 'examples', 'heart.bmp');

// Drops `file` on the picture's area, as a file manager would.
async function dropFile(page, file) {
  const data = fs.readFileSync(file).toString('base64');
  const transfer = await page.evaluateHandle(({ data, name }) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const t = new DataTransfer();
    t.items.add(new File([bytes], name));
    return t;
  }, { data, name: path.basename(file) });
  await page.dispatchEvent('#drop', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
  await page.waitForFunction((name) => document.getElementById('picture-name').textContent === name ||
    document.querySelector('#messages p.E'), path.basename(file));
}

test('the page', async (t) => {
  const server = await h.serve();
  const browser = await h.launch();
  const dir = h.tempDir();
  try {
    await t.test('drop, legend, seek and keys', async () => {
      const page = await h.openPage(browser, server.url);
      await dropFile(page, heart);
      assert.strictEqual(await page.textContent('#picture-name'), 'heart.bmp');
      assert.strictEqual(await page.inputValue('#command'), 'pictone -o heart.mus heart.bmp');
      // The white background made silent, then sounding again.
      await page.click('#legend tr:first-child .swatch');
      assert.strictEqual(await page.inputValue('#command'), 'pictone -T -c FFFFFF -o heart.mus heart.bmp');
      assert.match(await page.textContent('#legend tr:first-child'), /silent/);
      await page.click('#legend tr:first-child .swatch');
      assert.strictEqual(await page.inputValue('#command'), 'pictone -o heart.mus heart.bmp');
      // The settings appear on the command line as its options.
      await page.fill('#tempo', '90');
      await page.press('#tempo', 'Enter');
      await page.selectOption('#scale', 'dorian');
      await page.selectOption('#tonic', 'D');
      assert.strictEqual(await page.inputValue('#command'), 'pictone -p 90 -k D-dorian -o heart.mus heart.bmp');
      // A colour plays drums: its item on the command line, and the legend says so.
      await page.selectOption('#legend tr:nth-child(2) select', 'drums');
      assert.match(await page.inputValue('#command'), / -i [A-Z]:drums /);
      assert.match(await page.textContent('#legend tr:nth-child(2) td:nth-child(2)'), /^[A-Z], drums$/);
      await page.selectOption('#legend tr:nth-child(2) select', '0');
      // Copy puts the command line on the clipboard.
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await page.click('#copy');
      assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()),
        'pictone -p 90 -k D-dorian -o heart.mus heart.bmp');
      // The Middle C button: the engine's offset for the rows around middle C lands in the field
      // and on the command line.
      await page.click('#middle-c');
      const offset = Number(await page.inputValue('#offset'));
      assert.ok(offset > 0);
      assert.match(await page.inputValue('#command'), new RegExp(`-O ${offset} `));
      // A click on column 5 of the preview moves the playhead there; the keys move it on.
      const zoom = Number(await page.inputValue('#zoom'));
      const last = (await page.evaluate(() => window.pictonePage.shown.width)) - 1;
      const box = await page.locator('#preview').boundingBox();
      await page.mouse.click(box.x + 5 * zoom + zoom / 2, box.y + 2);
      const column = () => page.evaluate(() => window.pictonePage.column);
      assert.strictEqual(await column(), 5);
      for (const [key, want] of [['ArrowRight', 6], ['ArrowLeft', 5], ['End', last], ['ArrowRight', last],
        ['Home', 0], ['ArrowLeft', 0]]) {
        await page.keyboard.press(key);
        assert.strictEqual(await column(), want, key);
      }
      assert.strictEqual(await page.evaluate(() => parseInt(document.getElementById('playhead').style.left, 10)), 0);
      // Space plays and stops.
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.pictonePage.playing);
      await page.keyboard.press('Space');
      assert.strictEqual(await page.evaluate(() => window.pictonePage.playing), false);
      assert.deepStrictEqual(page.errors, []);
      await page.context().close();
    });

    await t.test('refusals keep the picture before and say what the command line says', async () => {
      const tall = path.join(dir, 'tall.bmp');
      fs.writeFileSync(tall, h.bmp(Array.from({ length: 80 }, (_, y) => [y % 2 ? 0xffffff : 0])));
      const many = path.join(dir, 'many.bmp');
      fs.writeFileSync(many, h.bmp([Array.from({ length: 18 }, (_, x) => x * 0x0a0b0c)]));
      const cut = path.join(dir, 'cut.gif');
      const gif = fs.readFileSync(h.GIFS[0]);
      fs.writeFileSync(cut, gif.subarray(0, gif.length - 12));
      const textFile = path.join(dir, 'notes.txt');
      fs.writeFileSync(textFile, 'not a picture\n');
      const page = await h.openPage(browser, server.url);
      await h.openPicture(page, heart);
      for (const [file, message] of [[tall, 'Error: Image is too high.'], [many, 'Error: Too many colors.'],
        [cut, 'Error: Wrong image format.'], [textFile, 'Error: Wrong image format.']]) {
        const native = h.runNative(['-o', path.join(dir, 'out.mus'), file], dir);
        assert.strictEqual(native.status, 1);
        assert.deepStrictEqual(native.errors, [message]);
        await h.openPicture(page, file);
        assert.deepStrictEqual(await h.pageErrors(page), native.errors, path.basename(file));
        assert.strictEqual(await page.textContent('#picture-name'), 'heart.bmp');
        assert.strictEqual(await page.inputValue('#command'), 'pictone -o heart.mus heart.bmp');
      }
      assert.deepStrictEqual(page.errors, []);
      await page.context().close();
    });

    await t.test('a 2,000,000-column picture converts with progress and can be cancelled', async () => {
      const wide = path.join(dir, 'wide.bmp');
      fs.writeFileSync(wide, h.wideBmp(2000000, 16, (x, y) => ((x * 7 + y * 5 + (x >> 3)) % 16) * 16));
      const page = await h.openPage(browser, server.url);
      await h.openPicture(page, wide);
      assert.strictEqual(await page.evaluate(() => window.pictonePage.shown.width), 2000000);
      await page.click('#downloads button[data-ext="mus"]');
      await page.waitForFunction(() => document.getElementById('progress').value > 0, null, { timeout: 60000 });
      // The tab answers while the score is built, and Cancel stops it.
      assert.strictEqual(await page.isVisible('#progress-row'), true);
      await page.click('#cancel');
      assert.strictEqual(await page.isVisible('#progress-row'), false);
      assert.strictEqual(await page.evaluate(() => window.pictonePage.lastDownload), null);
      // The page goes on working: a picture as large, but with a short score, converts with its
      // progress shown, into the command line's bytes.
      const long = path.join(dir, 'long.bmp');
      fs.writeFileSync(long, h.wideBmp(2000000, 8, (x, y) => ((x >> 6) + (y >> 2)) % 3 * 100));
      await h.openPicture(page, long);
      const bytes = await h.downloadBytes(page, 'mus');
      assert.ok(await page.evaluate(() => document.getElementById('progress').value) > 0);
      assert.strictEqual(h.runNative(['-o', path.join(dir, 'long.mus'), long], dir).status, 0);
      assert.ok(Buffer.from(bytes).equals(fs.readFileSync(path.join(dir, 'long.mus'))));
      assert.deepStrictEqual(page.errors, []);
      await page.context().close();
    });

    await t.test('screenshots', async () => {
      const shots = path.join(h.repo, 'build', 'web', 'screenshots');
      fs.mkdirSync(shots, { recursive: true });
      for (const [locale, tag] of [['en-US', 'en'], ['ja-JP', 'ja']]) {
        for (const [width, height, kind] of [[1280, 800, 'desktop'], [390, 844, 'phone']]) {
          const page = await h.openPage(browser, server.url, { locale, viewport: { width, height } });
          await h.openPicture(page, path.join(h.repo, 'examples', 'chords.bmp'));
          await page.click('#legend tr:first-child .swatch');
          await page.screenshot({ path: path.join(shots, `page-${kind}-${tag}.png`), fullPage: kind === 'phone' });
          // Nothing wider than the window: no sideways scrolling of the page itself.
          assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
            `${kind} ${tag} is wider than the window`);
          assert.deepStrictEqual(page.errors, []);
          await page.context().close();
        }
      }
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await browser.close();
    await server.close();
  }
});
