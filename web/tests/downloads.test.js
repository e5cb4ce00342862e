// Every download equals the native command line's file byte for byte (a .mxl up to the time of
// writing in its ZIP headers), for the examples and for random pictures with random settings;
// settings the command line refuses are refused in the page with the same error.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

const SCALES = ['major', 'dorian', 'minor', 'major-pentatonic', 'blues', 'chromatic', 'lydian'];
const KEYS = ['C', 'D', 'F#', 'Bb', 'A'];
const LENGTHS = ['32', '16', '8.', '4..', '12', '7'];

// A deterministic random source, so that a failing case can be run again.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomCase(seed) {
  const r = random(seed);
  const pick = (list) => list[Math.floor(r() * list.length)];
  const width = 1 + Math.floor(r() * 40);
  const height = 1 + Math.floor(r() * 24);
  const colours = Array.from({ length: 1 + Math.floor(r() * 16) }, () => Math.floor(r() * 0x1000000));
  const pixels = Array.from({ length: height }, () =>
    Array.from({ length: width }, () => pick(colours)));
  const settings = {
    silentPick: r() < 0.5 ? Math.floor(r() * 16) : -1,
    offset: Math.floor(r() * (76 - height)),
    noteType: Math.floor(r() * 3),
    length: pick(LENGTHS),
    tempo: 30 + Math.floor(r() * 300),
    scale: r() < 0.4 ? 'major' : pick(SCALES),
    tonic: r() < 0.4 ? 'C' : pick(KEYS),
    sounds: Array.from({ length: 16 }, () => (r() < 0.5 ? null : {
      program: r() < 0.15 ? 'drums' : r() < 0.7 ? 1 + Math.floor(r() * 128) : 0,
      volume: r() < 0.5 ? Math.floor(r() * 128) : '',
      mute: r() < 0.15,
      hold: r() < 0.3,
    })),
  };
  return { pixels, settings };
}

// Sets the page's settings as a user would have chosen them, then checks them.
async function applySettings(page, s) {
  return page.evaluate((s) => {
    const p = window.pictonePage;
    const palette = p.shown.palette;
    Object.assign(p.settings, { silent: s.silentPick >= 0 ? palette[s.silentPick % palette.length] : null,
      offset: s.offset, noteType: s.noteType, length: s.length, tempo: s.tempo, scale: s.scale,
      tonic: s.tonic, sounds: {} });
    if (!p.changed()) return false;
    p.shown.tracks.forEach((hex, t) => { if (s.sounds[t]) p.settings.sounds[hex] = s.sounds[t]; });
    return true;
  }, s);
}

// Downloads every kind and compares it with what the native program writes for the page's own
// command line, run beside a copy of the picture under the same name. The native runs all start
// first and go on while the page converts.
async function compareDownloads(page, picturePath, label) {
  const dir = h.tempDir();
  fs.copyFileSync(picturePath, path.join(dir, path.basename(picturePath)));
  const commands = await page.evaluate((kinds) => kinds.map((k) => window.pictonePage.commandWords(k)), h.KINDS);
  const nativeRuns = commands.map((words) => h.runNativeAsync(words, dir));
  for (const [i, kind] of h.KINDS.entries()) {
    const words = commands[i];
    const bytes = await h.downloadBytes(page, kind);
    const nativeRun = await nativeRuns[i];
    const errors = await h.pageErrors(page);
    const where = `${label} ${kind}: pictone ${words.join(' ')}`;
    if (nativeRun.status !== 0) {
      assert.strictEqual(bytes, null, `${where}: the page wrote what the command line refused`);
      assert.deepStrictEqual(errors, nativeRun.errors, where);
      continue;
    }
    assert.ok(bytes, `${where}: the page refused (${errors.join(' ')})`);
    const expected = fs.readFileSync(path.join(dir, words[words.indexOf('-o') + 1]));
    if (kind === 'mxl') {
      assert.ok(h.withoutZipTimes(bytes).equals(h.withoutZipTimes(expected)), where);
    } else {
      assert.ok(Buffer.from(bytes).equals(expected), `${where}: ${bytes.length} bytes, expected ${expected.length}`);
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
}

// A page of its own for each case: the browser stops a page's downloads after the first ten.
async function withPage(browser, server, body) {
  const page = await h.openPage(browser, server.url);
  try {
    await body(page);
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await page.context().close();
  }
}

test('downloads equal the command line\'s files', async (t) => {
  const server = await h.serve();
  const browser = await h.launch();
  try {
    await t.test('examples, with and without their first colour silent', async () => {
      for (const name of ['heart.bmp', 'chords.bmp', 'pixel.bmp', 'rainbow17.bmp', 'scale.bmp']) {
        const file = path.join(h.repo, 'examples', name);
        await withPage(browser, server, async (page) => {
          await h.openPicture(page, file);
          await compareDownloads(page, file, name);
        });
        await withPage(browser, server, async (page) => {
          await h.openPicture(page, file);
          // Made silent by a click in the legend.
          await page.click('#legend tr:first-child .swatch');
          await compareDownloads(page, file, name + ' silent');
        });
      }
    });
    await t.test('a PNG with see-through pixels and GIFs', async () => {
      const dir = h.tempDir();
      const colours = [0xdc1e28, 0x2850dc, null, 0x28b450];
      const png = path.join(dir, 'drawn.png');
      fs.writeFileSync(png, h.png(Array.from({ length: 10 }, (_, y) =>
        Array.from({ length: 30 }, (_, x) => colours[(x + y * 3 + (x >> 2)) % 4]))));
      for (const file of [png, ...h.GIFS]) {
        await withPage(browser, server, async (page) => {
          await h.openPicture(page, file);
          await compareDownloads(page, file, path.basename(file));
        });
      }
      fs.rmSync(dir, { recursive: true, force: true });
    });
    await t.test('tall pictures, up to the 75 rows a picture may have', async () => {
      // Columns of 16 rows and more are read and transposed 16 rows at a time, the last chunk
      // overlapping the one before; rows 64 and beyond go to the second word of a column's rows.
      const dir = h.tempDir();
      const r = random(7);
      const colours = Array.from({ length: 16 }, () => Math.floor(r() * 0x1000000));
      for (const [width, height] of [[41, 75], [16, 64], [33, 65], [70, 31], [20, 16]]) {
        const pixels = Array.from({ length: height }, () =>
          Array.from({ length: width }, () => colours[Math.floor(r() * 16)]));
        const wide = path.join(dir, `tall${width}x${height}-8bit.bmp`);
        fs.writeFileSync(wide, h.wideBmp(width, height, (x, y) => (pixels[y][x] & 15) * 16));
        const rgb = path.join(dir, `tall${width}x${height}.bmp`);
        fs.writeFileSync(rgb, h.bmp(pixels));
        for (const file of [wide, rgb]) {
          await withPage(browser, server, async (page) => {
            await h.openPicture(page, file);
            await compareDownloads(page, file, path.basename(file));
          });
        }
      }
      fs.rmSync(dir, { recursive: true, force: true });
    });
    await t.test('random pictures with random settings', async () => {
      const count = Number(process.env.PICTONE_WEB_CASES || 200);
      // Several pages at once: a case waits on its page, its worker and the native program in
      // turn, and the others use the time.
      const pages = Number(process.env.PICTONE_WEB_PAGES || 4);
      const dir = h.tempDir();
      let compared = 0;
      let next = 1;
      const runCases = async () => {
        try {
          await runFrom();
        } catch (error) {
          next = Infinity;  // the other runners stop after their case
          throw error;
        }
      };
      const runFrom = async () => {
        for (let seed = next++; seed <= count; seed = next++) {
          const { pixels, settings } = randomCase(seed);
          const file = path.join(dir, `random${seed}.bmp`);
          fs.writeFileSync(file, h.bmp(pixels));
          await withPage(browser, server, async (page) => {
            await h.openPicture(page, file);
            if (await applySettings(page, settings)) {
              await compareDownloads(page, file, `seed ${seed}`);
              ++compared;
            } else {
              // Refused as the page checked the settings: the command line refuses them alike.
              const words = await page.evaluate(() => window.pictonePage.commandWords('mus'));
              const nativeRun = await h.runNativeAsync(words, dir);
              assert.notStrictEqual(nativeRun.status, 0, `seed ${seed}: pictone ${words.join(' ')}`);
              assert.deepStrictEqual(await h.pageErrors(page), nativeRun.errors);
            }
          });
        }
      };
      // The first failure is reported.
      const results = await Promise.allSettled(Array.from({ length: pages }, runCases));
      const failed = results.find((r) => r.status === 'rejected');
      if (failed) throw failed.reason;
      fs.rmSync(dir, { recursive: true, force: true });
      // Most random settings make music; a few fall outside the keys and are refused.
      assert.ok(compared > count / 2, `${compared} of ${count} cases made files`);
    });
  } finally {
    await browser.close();
    await server.close();
  }
});
