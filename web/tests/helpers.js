// What the browser tests share: the page served from the web build's site folder on a loopback
// port, Debian's chromium driven headless by playwright-core, pictures written as BMP files, and
// runs of the native program for the bytes and messages every download must match.
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const repo = path.resolve(__dirname, '..', '..');
const site = process.env.PICTONE_SITE || path.join(repo, 'build', 'web', 'site');
const native = process.env.PICTONE_NATIVE || path.join(repo, 'build', 'default', 'pictone');
const browserPath = process.env.PICTONE_CHROMIUM || '/usr/bin/chromium';
const KINDS = ['mus', 'mid', 'wav', 'musicxml', 'mxl'];

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.data': 'application/octet-stream' };

// Serves the site folder on 127.0.0.1; resolves to { url, close }.
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site + path.sep)) {
      response.writeHead(403);
      response.end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

function launch() {
  return chromium.launch({ executablePath: browserPath,
    args: ['--autoplay-policy=no-user-gesture-required', '--no-sandbox'] });
}

// A new page in `locale`, loaded and ready; the page's errors fail the test through `errors`.
async function openPage(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: options.viewport || { width: 1280, height: 800 },
    locale: options.locale || 'en-US', acceptDownloads: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]');
  return page;
}

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'pictone-web-'));
}

// A 24-bit BMP of `pixels` (rows top first, each an array of 0xRRGGBB).
function bmp(pixels) {
  const height = pixels.length;
  const width = pixels[0].length;
  const stride = Math.ceil((width * 3) / 4) * 4;
  const size = 54 + stride * height;
  const b = Buffer.alloc(size);
  b.write('BM', 0);
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(stride * height, 34);
  for (let y = 0; y < height; ++y) {
    const row = 54 + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      const c = pixels[y][x];
      b[row + x * 3] = c & 0xff;
      b[row + x * 3 + 1] = (c >> 8) & 0xff;
      b[row + x * 3 + 2] = (c >> 16) & 0xff;
    }
  }
  return b;
}

// An 8-bit BMP `width` columns by `rows` rows whose pixels come from `colourAt(x, y)` (0..255, an
// index into a grey palette): compact however wide.
function wideBmp(width, rows, colourAt) {
  const stride = Math.ceil(width / 4) * 4;
  const size = 54 + 1024 + stride * rows;
  const b = Buffer.alloc(size);
  b.write('BM', 0);
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54 + 1024, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(rows, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(8, 28);
  b.writeUInt32LE(stride * rows, 34);
  for (let i = 0; i < 256; ++i) {
    b[54 + i * 4] = b[54 + i * 4 + 1] = b[54 + i * 4 + 2] = i;
  }
  for (let y = 0; y < rows; ++y) {
    const row = 54 + 1024 + (rows - 1 - y) * stride;
    for (let x = 0; x < width; ++x) b[row + x] = colourAt(x, y);
  }
  return b;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An 8-bit RGBA PNG of `pixels` (rows top first, each an array of 0xRRGGBB, or null for a
// see-through pixel).
function png(pixels) {
  const height = pixels.length;
  const width = pixels[0].length;
  const raw = Buffer.alloc(height * (1 + width * 4));
  pixels.forEach((row, y) => row.forEach((c, x) => {
    const at = y * (1 + width * 4) + 1 + x * 4;
    if (c !== null) raw.set([(c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, 255], at);
  }));
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', require('node:zlib').deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// GIF pictures of the repository: an interlaced sprite and an animation.
const GIFS = ['sprite-interlaced.gif', 'animation-disposals.gif'].map((name) =>
  path.join(repo, 'fuzz', 'corpus', 'picture', name));

// The native program's environment: English messages, no display.
function nativeEnv() {
  const env = { ...process.env, LANG: 'C.UTF-8', LC_ALL: '' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

function errorLines(stderr) {
  return stderr.split('\n').filter((l) => l.startsWith('Error: '));
}

// Runs the native program with `args` in `dir`: { status, errors (the "Error: " lines) }.
function runNative(args, dir) {
  const run = spawnSync(native, args, { cwd: dir, env: nativeEnv(), encoding: 'utf8' });
  return { status: run.status, errors: errorLines(run.stderr) };
}

// runNative without waiting for it: the program runs while the caller goes on.
function runNativeAsync(args, dir) {
  return new Promise((resolve) => {
    const child = spawn(native, args, { cwd: dir, env: nativeEnv(), stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => { stderr += text; });
    child.on('close', (status) => resolve({ status, errors: errorLines(stderr) }));
  });
}

// The "Error: " messages the page shows now.
function pageErrors(page) {
  return page.$$eval('#messages p.E', (ps) => ps.map((p) => p.textContent));
}

// A .mxl's bytes with the time of writing (the ZIP headers' MS-DOS time and date) cleared, so
// that two archives written at different moments compare.
function withoutZipTimes(bytes) {
  const b = Buffer.from(bytes);
  for (let i = 0; i + 4 <= b.length; ++i) {
    const signature = b.readUInt32LE(i);
    if (signature === 0x04034b50) b.fill(0, i + 10, i + 14);
    else if (signature === 0x02014b50) b.fill(0, i + 12, i + 16);
  }
  return b;
}

// The sample data of a 16-bit mono WAV file.
function wavSamples(bytes) {
  const b = Buffer.from(bytes);
  let at = 12;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'data') {
      return new Int16Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

// Opens the picture file `file` in the page through its file field and waits for the engine.
async function openPicture(page, file) {
  await page.setInputFiles('#open', file);
  await page.waitForFunction((name) => document.getElementById('picture-name').textContent === name ||
    document.querySelector('#messages p.E'), path.basename(file));
}

// Downloads `kind` from the page: its bytes, or null when the page refused it.
async function downloadBytes(page, kind) {
  const waiting = page.waitForEvent('download', { timeout: 120000 }).catch(() => null);
  // A click, as a user's: the browser holds back downloads that no click asked for.
  await page.click(`#downloads button[data-ext="${kind}"]`);
  const status = await page.evaluate(() => window.pictonePage.lastDownload);
  if (status !== 0) return null;
  const download = await waiting;
  return download ? fs.readFileSync(await download.path()) : null;
}

module.exports = { repo, site, native, KINDS, serve, launch, openPage, tempDir, bmp, wideBmp, png, GIFS,
  runNative, runNativeAsync, pageErrors, withoutZipTimes, wavSamples, openPicture, downloadBytes, execFileSync };
