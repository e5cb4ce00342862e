// Play: the samples the audio worklet plays, captured as they arrive, equal the native WAV's
// first seconds; the playhead follows the audio clock and Play ends by itself at the end.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

const CAPTURE_SECONDS = 10;

test('Play sounds the native WAV\'s samples', async () => {
  const server = await h.serve();
  const browser = await h.launch();
  const dir = h.tempDir();
  try {
    // The examples and a picture long enough to fill the whole capture.
    const long = path.join(dir, 'long.bmp');
    const colours = [0xdc1e28, 0x2850dc, 0x28b450];
    fs.writeFileSync(long, h.bmp(Array.from({ length: 12 }, (_, y) =>
      Array.from({ length: 200 }, (_, x) => colours[(x * 7 + y * 3 + ((x * y) % 5)) % 3]))));
    const cases = [
      [path.join(h.repo, 'examples', 'heart.bmp'), []],
      [path.join(h.repo, 'examples', 'chords.bmp'), ['-O', '5', '-k', 'C-blues']],
      [long, ['-p', '60', '-l', '16', '-i', 'A:41:hold,B:v60']],
    ];
    for (const [file, args] of cases) {
      const page = await h.openPage(browser, server.url);
      await h.openPicture(page, file);
      // The settings the command line names, through the page's own settings.
      await page.evaluate((args) => {
        const s = window.pictonePage.settings;
        for (let i = 0; i < args.length; i += 2) {
          if (args[i] === '-O') s.offset = Number(args[i + 1]);
          if (args[i] === '-k') [s.tonic, s.scale] = [args[i + 1].split('-')[0], args[i + 1].split('-').slice(1).join('-')];
          if (args[i] === '-p') s.tempo = Number(args[i + 1]);
          if (args[i] === '-l') s.length = args[i + 1];
        }
        window.pictonePage.changed();
        if (args.includes('-i')) {
          const t = window.pictonePage.shown.tracks;
          window.pictonePage.settings.sounds[t[0]] = { program: 41, volume: '', mute: false, hold: true };
          window.pictonePage.settings.sounds[t[1]] = { program: 0, volume: 60, mute: false, hold: false };
        }
        window.pictonePlay.capture = 44100 * 10;
      }, args);
      const words = await page.evaluate(() => window.pictonePage.commandWords('wav'));
      fs.copyFileSync(file, path.join(dir, path.basename(file)));
      assert.strictEqual(h.runNative(words, dir).status, 0, words.join(' '));
      const expected = h.wavSamples(fs.readFileSync(path.join(dir, words[words.indexOf('-o') + 1])));
      await page.click('#play');
      await page.waitForFunction(() => window.pictonePlay.captured !== null, null, { timeout: 30000 });
      const captured = await page.evaluate(() => Array.from(window.pictonePlay.captured));
      const want = Math.min(expected.length, CAPTURE_SECONDS * 44100);
      assert.strictEqual(captured.length, want, path.basename(file));
      assert.deepStrictEqual(Int16Array.from(captured), expected.subarray(0, want), path.basename(file));
      if (expected.length < CAPTURE_SECONDS * 44100) {
        // Short music ends by itself and the playhead goes back to where Play started.
        await page.waitForFunction(() => !window.pictonePage.playing, null, { timeout: 30000 });
        assert.strictEqual(await page.evaluate(() => window.pictonePage.column), 0);
      } else {
        // Long music: the playhead has moved on with the clock; Space stops it.
        assert.ok(await page.evaluate(() => window.pictonePage.column) > 0);
        await page.keyboard.press('Space');
        assert.strictEqual(await page.evaluate(() => window.pictonePage.playing), false);
      }
      assert.deepStrictEqual(page.errors, []);
      await page.context().close();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await browser.close();
    await server.close();
  }
});
