// The page in the browser against the native program, in the same run:
//   - converting the busy 100,000-column picture (75 rows, 16 colours in runs of 1 to 8 pixels
//     along every row) to a score and a MIDI file, and as a 24-bit picture to a score: the native program's whole run, and the page's
//     from the click on the download to the file's bytes back from its worker (median of RUNS),
//     the native program also on one core alone (PICTONE_BENCH_CORE, 0 unless set), since the page
//     has no threads and the native program uses several on a wide picture;
//   - the first sound after Play for the heart example: from the click to the audio worklet's
//     first samples played, the first Play of a page (which starts the audio and loads the worklet)
//     and a later one;
//   - the size of the page's files, raw and compressed with gzip -9 (what a static host serves).
// Needs the web build (cmake --preset web && cmake --build --preset web), the default build's
// pictone and web/node_modules (npm ci in web/).
//   NODE_PATH=web/node_modules node bench/web-benchmark.js [RUNS]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawnSync } = require('node:child_process');
const h = require('../web/tests/helpers');

const runs = Number(process.argv[2] || 5);
// The core the native program runs on alone (taskset -c).
const oneCore = process.env.PICTONE_BENCH_CORE || '0';

// The busy picture's rows of grey levels: runs of 1 to 8 pixels along every row, from a fixed
// pseudo-random sequence.
function busyRows(width) {
  let seed = 12345;
  const next = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16);
  return Array.from({ length: 75 }, () => {
    const row = new Uint8Array(width);
    for (let x = 0; x < width;) {
      const run = 1 + (next() % 8);
      const colour = (next() % 16) * 16;
      row.fill(colour, x, Math.min(width, x + run));
      x += run;
    }
    return row;
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const dir = h.tempDir();
  // The same picture as an 8-bit BMP and as a 24-bit one, whose pixels are matched to colours.
  const rows = busyRows(100000);
  const picture = path.join(dir, 'busy.bmp');
  fs.writeFileSync(picture, h.wideBmp(100000, 75, (x, y) => rows[y][x]));
  const picture24 = path.join(dir, 'busy24.bmp');
  fs.writeFileSync(picture24, h.bmp(rows.map((row) => Array.from(row, (grey) => grey * 0x010101))));
  const server = await h.serve();
  const browser = await h.launch();
  console.log(`conversion of the busy 100,000 × 75 picture, median of ${runs} runs; the native program on`);
  console.log(`all cores and on core ${oneCore} alone (the page has no threads); the page's bytes equal the native file's`);
  console.log('kind         native (s)  one core (s)  page (s)  page / native  page / one core');
  const cases = [{ label: 'mus', kind: 'mus', picture }, { label: 'mid', kind: 'mid', picture },
    { label: 'mus 24-bit', kind: 'mus', picture: picture24 }];
  for (const { label, kind, picture } of cases) {
    const nativeRun = (prefix) => {
      const times = [];
      for (let i = 0; i < runs; ++i) {
        const command = [...prefix, h.native, '-o', path.join(dir, 'out.' + kind), picture];
        const start = process.hrtime.bigint();
        const run = spawnSync(command[0], command.slice(1), { env: { PATH: process.env.PATH } });
        if (run.status !== 0) throw new Error(String(run.stderr));
        times.push(Number(process.hrtime.bigint() - start) / 1e9);
      }
      return times;
    };
    const nativeTimes = nativeRun([]);
    const oneCoreTimes = nativeRun(['taskset', '-c', oneCore]);
    const expected = fs.readFileSync(path.join(dir, 'out.' + kind));
    const pageTimes = [];
    for (let i = 0; i < runs; ++i) {
      const page = await h.openPage(browser, server.url);
      await h.openPicture(page, picture);
      // A first conversion loads the worker's module; the measured one follows.
      await h.downloadBytes(page, 'mid');
      const bytes = await h.downloadBytes(page, kind);
      pageTimes.push((await page.evaluate(() => window.pictonePage.lastConversionMs)) / 1000);
      if (!bytes) throw new Error('the page refused ' + kind);
      if (!bytes.equals(expected)) throw new Error(`the page's ${kind} differs from the native file`);
      await page.context().close();
    }
    const n = median(nativeTimes);
    const one = median(oneCoreTimes);
    const p = median(pageTimes);
    console.log(`${label.padEnd(12)} ${n.toFixed(3).padStart(10)} ${one.toFixed(3).padStart(13)} ${p.toFixed(3).padStart(9)}` +
      `${(p / n).toFixed(2).padStart(15)} ${(p / one).toFixed(2).padStart(16)}`);
  }

  const first = [];
  const later = [];
  for (let i = 0; i < runs; ++i) {
    const page = await h.openPage(browser, server.url);
    await h.openPicture(page, path.join(h.repo, 'examples', 'heart.bmp'));
    for (const into of [first, later]) {
      await page.evaluate(() => { window.pictonePlay.firstSoundMs = null; });
      await page.click('#play');
      await page.waitForFunction(() => window.pictonePlay.firstSoundMs !== null);
      into.push(await page.evaluate(() => window.pictonePlay.firstSoundMs));
      await page.waitForFunction(() => !window.pictonePage.playing, null, { timeout: 30000 });
    }
    await page.context().close();
  }
  console.log(`first sound after Play (heart), median of ${runs}: first Play ${median(first).toFixed(1)} ms, a later Play ${median(later).toFixed(1)} ms`);

  let raw = 0;
  let gzipped = 0;
  for (const name of fs.readdirSync(h.site)) {
    const bytes = fs.readFileSync(path.join(h.site, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`the page's files: ${(raw / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB with gzip -9`);
  await browser.close();
  await server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
