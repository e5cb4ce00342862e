// The page: a picture opened or dropped, its preview with the playhead, the colour legend with
// each colour's sound, the offset, note and scale settings, Play, the downloads and the command
// line that makes the same file. Every setting becomes the command line's own options: the
// engine, compiled to WebAssembly, runs that command line, so the page refuses what it refuses
// with the same messages and its downloads are the command line's files.
'use strict';

const $ = (id) => document.getElementById(id);
const SAMPLE_RATE = 44100;
const PROGRESS_PIXELS = 16000000;
const ZOOMS = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32];
const SCALES = ['major', 'dorian', 'phrygian', 'lydian', 'mixolydian', 'minor', 'locrian',
  'harmonic-minor', 'major-pentatonic', 'minor-pentatonic', 'blues', 'chromatic'];
const KEYS = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'Ab', 'A', 'Bb', 'B'];
const LETTERS = 'ABCDEFGHIJKLMNOZ';
const KEY_NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

let engine = null;   // the module on the page's thread: validation, preview, legend
let texts = {};
let instruments = [];
let language = 'en';
const settings = { silent: null, offset: 0, noteType: 1, length: '32', tempo: 125, scale: 'major',
  tonic: 'C', sounds: {} };
let picture = null;  // { name, path, bytes, version }
let shown = null;    // what the engine said of the picture and settings (DescribePage)
let version = 0;
let column = 0;      // the playhead's column
let zoom = 4;
let lastKind = 'mus';
let loop = null;       // the columns Play loops, { first, count } (count -1: to the end), or null
let selection = null;  // columns selected with Shift, { anchor, head }, or null
let repeats = 1;       // how often a download plays the loop, when it plays the loop only

// ---- the engine ----------------------------------------------------------------------------

function toC(m, text) {
  const size = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(size);
  m.stringToUTF8(text, p, size);
  return p;
}

function callRun(m, args, keep) {
  const bytes = new TextEncoder().encode(args.join('\0') + '\0');
  const p = m._malloc(bytes.length);
  m.HEAPU8.set(bytes, p);
  const status = m._pt_run(p, args.length, keep, 0);
  m._free(p);
  return status;
}

function takeMessages(m) {
  return m.UTF8ToString(m._pt_messages());
}

function text(name, ...values) {
  let t = (texts[name] || name).replace(/\(&.\)/g, '').replace(/&(.)/g, '$1');
  values.forEach((v, i) => { t = t.split(`%${i}:s`).join(String(v)); });
  return t;
}

// ---- the command line ----------------------------------------------------------------------

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function outputPath(kind) {
  return '/out/' + baseName(picture.path.slice(4)) + '.' + kind;
}

// The options of the settings; with `voices` the -i items too, lettered as the tracks now are.
function settingArgs(voices) {
  const a = [];
  if (settings.silent) a.push('-T', '-c', settings.silent);
  if (settings.offset) a.push('-O', String(settings.offset));
  if (settings.noteType !== 1) a.push('-x', String(settings.noteType));
  if (settings.length !== '32') a.push('-l', settings.length);
  if (settings.tempo !== 125) a.push('-p', String(settings.tempo));
  if (settings.scale !== 'major' || settings.tonic !== 'C') {
    a.push('-k', settings.tonic + '-' + settings.scale);
  }
  if (voices && shown) {
    const items = [];
    shown.tracks.forEach((hex, t) => {
      const s = settings.sounds[hex];
      if (!s) return;
      const fields = [];
      // A program number, or the drum kit ("drums").
      if (s.program) fields.push(String(s.program));
      if (s.volume !== null && s.volume !== undefined && s.volume !== '') fields.push('v' + s.volume);
      if (s.mute) fields.push('mute');
      if (s.hold) fields.push('hold');
      if (fields.length) items.push(LETTERS[t] + ':' + fields.join(':'));
    });
    if (items.length) a.push('-i', items.join(','));
  }
  return a;
}

// The downloads play the loop alone, `repeats` times, when that is chosen.
function spanArgs() {
  if (!loop || !$('loop-only').checked || !shown) return [];
  const range = loopRange();
  const a = ['-C', `${range.first}-${range.first + range.count - 1}`];
  if (repeats !== 1) a.push('-r', String(repeats));
  return a;
}

function runArgs(kind) {
  return [...settingArgs(true), ...spanArgs(), '-o', outputPath(kind), picture.path];
}

function shellQuote(word) {
  return /^[A-Za-z0-9_\-+.,:/=@%^]+$/.test(word) ? word : "'" + word.split("'").join("'\\''") + "'";
}

// The command line's words after the program's name, with the picture's and the download's
// names as the user has them.
function commandWords(kind) {
  return runArgs(kind).map((w) => w === picture.path ? picture.name
    : w === outputPath(kind) ? baseName(picture.name) + '.' + kind : w);
}

function commandLine(kind) {
  return ['pictone', ...commandWords(kind)].map(shellQuote).join(' ');
}

// ---- messages ------------------------------------------------------------------------------

function showMessages(lines, keep) {
  const box = $('messages');
  if (!keep) box.textContent = '';
  for (const line of lines.split('\n')) {
    if (!line) continue;
    const p = document.createElement('p');
    p.className = line[0];
    p.textContent = line.slice(1).replace(/\f/g, '\n');
    box.appendChild(p);
  }
}

// ---- the picture and its settings ----------------------------------------------------------

// Validates the settings with the picture; answers false (the messages shown) when the command
// line would refuse them.
function refresh() {
  if (!picture) return false;
  const status = callRun(engine, [...settingArgs(false), '-o', outputPath('mus'), picture.path], 1);
  showMessages(takeMessages(engine));
  if (status !== 0) return false;
  shown = JSON.parse(engine.UTF8ToString(engine._pt_describe()));
  showSettings();
  return true;
}

function keyName(key) {
  return KEY_NAMES[((key % 12) + 12) % 12] + (Math.floor(key / 12) - 1);
}

function frequencyText(hertz) {
  if (hertz >= 1000) return (hertz / 1000).toFixed(1) + ' kHz';
  return hertz.toFixed(hertz < 100 ? 1 : 0) + ' Hz';
}

function showRows() {
  const keys = shown.keys;
  const top = Math.min(Math.max(keys[0], 0), 127);
  const bottom = Math.min(Math.max(keys[keys.length - 1], 0), 127);
  const hz = (k) => frequencyText(440 * Math.pow(2, (k - 69) / 12));
  $('offset-rows').textContent = text('resoffsetrows', keyName(top), hz(top), keyName(bottom), hz(bottom));
}

function showSettings() {
  $('offset').max = String(shown.maxOffset);
  $('offset').value = String(shown.offset);
  settings.offset = shown.offset;
  showRows();
  showLegend();
  paint();
  $('command').value = commandLine(lastKind);
  $('play').disabled = false;
  $('drop').classList.add('loaded');
}

function soundOf(hex) {
  if (!settings.sounds[hex]) settings.sounds[hex] = { program: 0, volume: '', mute: false, hold: false };
  return settings.sounds[hex];
}

function showLegend() {
  const table = $('legend');
  table.textContent = '';
  shown.palette.forEach((hex, index) => {
    const row = table.insertRow();
    const track = shown.tracks.indexOf(hex);
    const silent = index === shown.silent;
    row.className = silent ? 'silent' : '';
    const swatch = document.createElement('button');
    swatch.className = 'swatch';
    swatch.style.background = '#' + hex;
    swatch.title = '#' + hex;
    swatch.setAttribute('aria-label', '#' + hex);
    swatch.addEventListener('click', () => toggleSilent(hex, silent));
    row.insertCell().appendChild(swatch);
    const name = row.insertCell();
    name.textContent = silent ? text('reslegendsilent') : track >= 0 ? LETTERS[track] : '';
    const cell = row.insertCell();
    cell.className = 'sound';
    if (track < 0) return;
    const s = soundOf(hex);
    const select = document.createElement('select');
    select.title = text('resvoiceinstrumentlabelcaption').replace(/:$/, '');
    select.add(new Option(text('resvoicenoinstrument'), '0'));
    instruments.forEach((name, i) => select.add(new Option(`${i + 1} ${name}`, String(i + 1))));
    select.add(new Option(text('resvoicedrums'), 'drums'));
    select.value = String(s.program);
    // A track that plays drums says so beside its letter.
    const showDrums = () => {
      name.textContent = s.program === 'drums' ? text('reslegenddrums', LETTERS[track]) : LETTERS[track];
    };
    showDrums();
    select.addEventListener('change', () => {
      s.program = select.value === 'drums' ? 'drums' : Number(select.value);
      showDrums();
      changed(false);
    });
    const volume = document.createElement('input');
    volume.type = 'number';
    volume.min = '0';
    volume.max = '127';
    volume.placeholder = '100';
    volume.title = text('resvoicevolumelabelcaption').replace(/:$/, '');
    volume.value = s.volume;
    volume.addEventListener('change', () => {
      const v = volume.value === '' ? '' : Math.max(0, Math.min(127, Math.round(Number(volume.value))));
      s.volume = Number.isNaN(v) ? '' : v;
      volume.value = s.volume;
      changed(false);
    });
    const check = (name, key) => {
      const label = document.createElement('label');
      label.style.display = 'inline';
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = s[key];
      box.addEventListener('change', () => { s[key] = box.checked; changed(false); });
      label.append(box, ' ' + text(name).split(':')[0]);
      return label;
    };
    cell.append(select, ' ', volume, ' ', check('resvoicemutecheckboxcaption', 'mute'), ' ',
      check('resvoiceholdcheckboxcaption', 'hold'));
  });
}

function toggleSilent(hex, silent) {
  const before = settings.silent;
  settings.silent = silent ? null : hex;
  if (!changed(true)) {
    settings.silent = before;
    refresh();
  }
}

// A setting changed: stops Play, checks the settings again and shows them.
function changed(check) {
  stop();
  if (check) return refresh();
  if (picture) $('command').value = commandLine(lastKind);
  return true;
}

let watcher = null;
let reloads = 0;     // pictures reloaded after a save  // the watch on the open picture's file (watch.js), or null

// Opens `file`; with the `handle` it came from, the picture is reloaded each time it is saved.
async function openFile(file, handle = null) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const before = { picture, settings: JSON.stringify(settings), column, loop, selection };
  const safe = file.name.replace(/[^A-Za-z0-9._-]/g, '_') || 'picture';
  stop();
  picture = { name: file.name, path: '/in/' + safe, bytes, version: ++version };
  for (const name of engine.FS.readdir('/in').filter((n) => n !== '.' && n !== '..')) {
    engine.FS.unlink('/in/' + name);
  }
  engine.FS.writeFile(picture.path, bytes);
  settings.silent = null;
  settings.offset = 0;
  settings.sounds = {};
  column = 0;
  loop = null;
  selection = null;
  if (refresh()) {
    $('picture-name').textContent = file.name;
    fitZoom();
    showLoopExport();
    if (watcher) watcher.stop();
    const watch = handle ? watchFile(handle, file.lastModified, (saved) => reloadFile(saved, watch)) : null;
    watcher = watch;
    return;
  }
  // Refused: the picture before stays, with its settings; the messages stay shown.
  const messages = $('messages').innerHTML;
  picture = before.picture;
  Object.assign(settings, JSON.parse(before.settings));
  ({ column, loop, selection } = before);
  if (picture) {
    engine.FS.unlink('/in/' + safe);
    engine.FS.writeFile(picture.path, picture.bytes);
    refresh();
  }
  $('messages').innerHTML = messages;
}

// The open picture saved anew: read again with the same settings, the playhead (and Play, when it
// plays) where it was. A colour made silent that the picture lost, or an offset past its rows,
// goes back to its start value; a picture refused leaves the one before, and the next save is
// tried again.
async function reloadFile(file, from) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  // Another picture opened meanwhile: this save is not of it.
  if (watcher !== from) return;
  const wasPlaying = playing;
  stop();
  const before = picture;
  const beforeSettings = JSON.stringify(settings);
  picture = { name: before.name, path: before.path, bytes, version: ++version };
  engine.FS.writeFile(picture.path, bytes);
  let ok = refresh();
  if (!ok && (settings.silent || settings.offset)) {
    settings.silent = null;
    settings.offset = 0;
    ok = refresh();
  }
  if (!ok) {
    const messages = $('messages').innerHTML;
    picture = before;
    Object.assign(settings, JSON.parse(beforeSettings));
    engine.FS.writeFile(picture.path, picture.bytes);
    refresh();
    $('messages').innerHTML = messages;
  } else {
    column = Math.min(column, shown.width - 1);
    if (selection) select(selection.anchor, selection.head);
    showLoopExport();
    placeBands();
    seek(column, false);
    ++reloads;
  }
  if (wasPlaying) await play();
}

// ---- the preview ---------------------------------------------------------------------------

function fitZoom() {
  const fit = Math.floor(Math.min(240, window.innerHeight / 3) / shown.height);
  zoom = ZOOMS.filter((z) => z <= Math.max(fit, 1)).pop();
  $('zoom').value = String(zoom);
  paint();
}

let spacer = null;

function paint() {
  if (!shown) return;
  const scroller = $('scroller');
  const canvas = $('preview');
  if (!spacer) {
    spacer = document.createElement('div');
    scroller.appendChild(spacer);
  }
  const fullWidth = shown.width * zoom;
  const height = shown.height * zoom;
  spacer.style.width = fullWidth + 'px';
  spacer.style.height = '1px';
  const visible = Math.min(scroller.clientWidth || 800, fullWidth);
  const first = Math.floor(scroller.scrollLeft / zoom);
  const columns = Math.min(Math.ceil(visible / zoom) + 1, shown.width - first);
  canvas.style.position = 'sticky';
  canvas.style.left = '0';
  canvas.width = visible;
  canvas.height = height;
  canvas.style.width = visible + 'px';
  canvas.style.height = height + 'px';
  if (columns > 0) {
    const size = columns * shown.height * 4;
    const p = engine._malloc(size);
    engine._pt_paint(p, first, columns);
    const image = new ImageData(new Uint8ClampedArray(engine.HEAPU8.buffer, p, size).slice(), columns, shown.height);
    engine._free(p);
    const small = document.createElement('canvas');
    small.width = columns;
    small.height = shown.height;
    small.getContext('2d').putImageData(image, 0, 0);
    const g = canvas.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.drawImage(small, -(scroller.scrollLeft - first * zoom), 0, columns * zoom, height);
  }
  placePlayhead();
  placeBands();
}

function placePlayhead() {
  const head = $('playhead');
  if (!shown) return;
  head.style.display = 'block';
  head.style.height = shown.height * zoom + 'px';
  head.style.left = column * zoom + 'px';
}

function columnStart(c) {
  return engine._pt_column_start(c);
}

// The column that sample `sample` of the music lies in; looped music numbers its columns on past
// the picture's last, as if its passes lay side by side.
function columnAt(sample, columns = shown.width) {
  let low = 0;
  let high = columns - 1;
  while (low < high) {
    const mid = Math.floor((low + high + 1) / 2);
    if (columnStart(mid) <= sample) low = mid; else high = mid - 1;
  }
  return low;
}

function timeText(samples) {
  const seconds = Math.floor(samples / SAMPLE_RATE);
  const mm = Math.floor(seconds / 60);
  const ss = String(seconds % 60).padStart(2, '0');
  return mm >= 60 ? `${Math.floor(mm / 60)}:${String(mm % 60).padStart(2, '0')}:${ss}` : `${mm}:${ss}`;
}

function seek(c, follow) {
  if (!shown) return;
  column = Math.max(0, Math.min(shown.width - 1, c));
  placePlayhead();
  $('time').textContent = timeText(columnStart(column));
  if (follow) keepInView();
  if (playing) { stop(); play(); }
}

function keepInView() {
  const scroller = $('scroller');
  const x = column * zoom;
  if (x < scroller.scrollLeft || x > scroller.scrollLeft + scroller.clientWidth - zoom) {
    scroller.scrollLeft = Math.max(0, x - scroller.clientWidth / 3);
  }
}

// ---- the selection and the loop ------------------------------------------------------------

function selectedRange() {
  if (!selection) return null;
  const first = Math.min(selection.anchor, selection.head);
  return { first, count: Math.abs(selection.head - selection.anchor) + 1 };
}

// The loop within the picture as it is now.
function loopRange() {
  if (!loop || !shown) return null;
  const first = Math.min(loop.first, shown.width - 1);
  const left = shown.width - first;
  return { first, count: loop.count < 0 ? left : Math.min(loop.count, left) };
}

function select(anchor, head) {
  const last = shown.width - 1;
  selection = { anchor: Math.max(0, Math.min(last, anchor)), head: Math.max(0, Math.min(last, head)) };
  placeBands();
}

function clearSelection() {
  if (!selection) return false;
  selection = null;
  placeBands();
  return true;
}

// Play loops `range` (null: no loop); a playing loop starts again at once.
function setLoop(range) {
  const same = JSON.stringify(range) === JSON.stringify(loop);
  loop = range;
  placeBands();
  showLoopExport();
  if (picture) $('command').value = commandLine(lastKind);
  if (!same && playing) { stop(); play(); }
}

// L: loops the whole piece, or ends that loop.
function toggleWholeLoop() {
  setLoop(loop && loop.first === 0 && loop.count < 0 ? null : { first: 0, count: -1 });
}

// Shift+L: loops the selection, or ends the loop of it.
function toggleSelectionLoop() {
  const range = selectedRange();
  if (!range) return;
  setLoop(loop && loop.first === range.first && loop.count === range.count ? null : range);
}

function placeBand(band, range) {
  if (!range) { band.hidden = true; return; }
  band.hidden = false;
  band.style.left = range.first * zoom + 'px';
  band.style.width = range.count * zoom + 'px';
  band.style.height = shown.height * zoom + 'px';
}

function placeBands() {
  if (!shown) return;
  placeBand($('loop-band'), loopRange());
  placeBand($('selection-band'), selectedRange());
}

function showLoopExport() {
  const range = loopRange();
  $('loop-export').hidden = !range;
  if (range) {
    $('loop-caption').textContent = text('resloopexportloopcaption', range.first, range.first + range.count - 1);
  }
}

// ---- Play ----------------------------------------------------------------------------------

let audio = null;
let node = null;
let playing = false;
let playWorker = null;
let playStart = 0;    // the first sample of the column Play started at
let playLoop = null;  // the loop Play plays, or null
let firstColumn = 0;
let playId = 0;
window.pictonePlay = { capture: 0, captured: null, firstSoundMs: null };

function worker() {
  const w = new Worker('pictone-worker.js');
  w.postMessage({ language });
  w.pictureVersion = -1;
  return w;
}

// The picture for a message to worker `w`: its bytes only when the worker lacks this version.
function pictureFor(w) {
  if (w.pictureVersion === picture.version) return { version: picture.version };
  w.pictureVersion = picture.version;
  return picture;
}

async function play() {
  if (!picture || playing) return;
  if (!refresh()) return;
  if (!audio) {
    audio = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    await audio.audioWorklet.addModule('player-worklet.js');
  }
  await audio.resume();
  if (!playWorker) playWorker = worker();
  const id = ++playId;
  const clicked = performance.now();
  playing = true;
  $('play').textContent = text('resstopbuttoncaption');
  $('play').classList.add('playing');
  const range = loopRange();
  // A playhead outside the loop starts it from its first column.
  if (range && (column < range.first || column >= range.first + range.count)) column = range.first;
  firstColumn = column;
  playLoop = range;
  const from = range ? column - range.first : column;
  playStart = columnStart(from);
  node = new AudioWorkletNode(audio, 'pictone-player', { numberOfInputs: 0, outputChannelCount: [1] });
  node.connect(audio.destination);
  const channel = new MessageChannel();
  node.port.postMessage({ port: channel.port2, capture: window.pictonePlay.capture }, [channel.port2]);
  const mine = node;
  node.port.onmessage = (e) => {
    if (mine !== node) return;
    if (e.data.captured) window.pictonePlay.captured = e.data.captured;
    if (e.data.played !== undefined) {
      if (e.data.played > 0 && window.pictonePlay.firstSoundMs === null) {
        window.pictonePlay.firstSoundMs = performance.now() - clicked;
      }
      const sample = playStart + e.data.played;
      if (playLoop) {
        const passed = columnAt(sample, 2 ** 31 - 1);
        column = playLoop.first + passed % playLoop.count;
        $('time').textContent = timeText(columnStart(column) + sample - columnStart(passed));
      } else {
        column = columnAt(sample);
        $('time').textContent = timeText(sample);
      }
      placePlayhead();
      keepInView();
      if (e.data.ended) { stop(); column = firstColumn; placePlayhead(); }
    }
  };
  playWorker.onmessage = (e) => {
    if (e.data.cmd === 'playing' && e.data.id === id) {
      showMessages(e.data.messages, true);
      if (!e.data.ok) stop();
    }
  };
  playWorker.postMessage({ cmd: 'play', id, picture: pictureFor(playWorker), args: runArgs('wav'), first: from,
    loopFirst: range ? range.first : 0, loopCount: range ? range.count : 0, port: channel.port1 }, [channel.port1]);
}

function stop() {
  if (!playing) return;
  playing = false;
  if (playWorker) playWorker.postMessage({ cmd: 'stop' });
  if (node) { node.disconnect(); node.port.onmessage = null; node = null; }
  $('play').textContent = text('resplaybuttoncaption');
  $('play').classList.remove('playing');
}

// ---- downloads -----------------------------------------------------------------------------

let convertWorker = null;
let lastDownload = Promise.resolve(null);  // the status of the last download asked for
let convertId = 0;
let cancelPending = null;
let lastConversionMs = null;  // from the request to the file's bytes, for the benchmark

function download(kind) {
  if (!picture) return;
  stop();
  lastKind = kind;
  $('command').value = commandLine(kind);
  if (!convertWorker) convertWorker = worker();
  const id = ++convertId;
  const started = performance.now();
  // Without a percentage yet (MIDI and sheet music report none) the bar only shows it works.
  $('progress').removeAttribute('value');
  $('progress-row').hidden = false;
  for (const b of document.querySelectorAll('#downloads button')) b.disabled = true;
  return new Promise((resolve) => {
    // Cancel answers null.
    cancelPending = () => resolve(null);
    convertWorker.onmessage = (e) => {
      const d = e.data;
      if (d.id !== id) return;
      if (d.cmd === 'progress') { $('progress').value = d.percent; return; }
      cancelPending = null;
      lastConversionMs = performance.now() - started;
      finishConversion();
      showMessages(d.messages);
      if (d.bytes) {
        const name = baseName(picture.name) + '.' + kind;
        const url = URL.createObjectURL(new Blob([d.bytes]));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
      }
      resolve(d.status);
    };
    // A large picture's score is built with its progress shown, as the wizard builds it; a
    // smaller one is streamed straight into its file, which is quicker and takes well under a
    // second.
    const progress = shown.width * shown.height >= PROGRESS_PIXELS;
    convertWorker.postMessage({ cmd: 'run', id, picture: pictureFor(convertWorker), args: runArgs(kind), output: outputPath(kind),
      progress });
  });
}

function finishConversion() {
  $('progress-row').hidden = true;
  for (const b of document.querySelectorAll('#downloads button')) b.disabled = false;
}

function cancelConversion() {
  if (convertWorker) convertWorker.terminate();
  convertWorker = null;
  ++convertId;
  finishConversion();
  if (cancelPending) cancelPending();
  cancelPending = null;
}

// ---- wiring --------------------------------------------------------------------------------

function applyTexts() {
  for (const el of document.querySelectorAll('[data-text]')) {
    el.textContent = text(el.dataset.text, el.dataset.arg || '').replace(/…$|\.\.\.$/, '');
  }
  for (const el of document.querySelectorAll('[data-title]')) el.title = text(el.dataset.title);
}

function isTyping(target) {
  return target instanceof HTMLInputElement && target.type !== 'checkbox' ||
    target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement;
}

function wire() {
  if (canWatchFiles()) {
    // Opened as a handle, the picture can be watched for saves.
    $('open-label').addEventListener('click', async (e) => {
      e.preventDefault();
      const handle = await pickPictureHandle();
      if (handle) openFile(await handle.getFile(), handle);
    });
  }
  $('open').addEventListener('change', () => { if ($('open').files[0]) openFile($('open').files[0]); $('open').value = ''; });
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    const file = e.dataTransfer.files[0];
    if (!file) return;
    // A dropped file's handle, where the browser gives one, is asked for during the event.
    const item = e.dataTransfer.items && e.dataTransfer.items[0];
    const asking = item && item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null;
    (async () => {
      const handle = asking ? await asking : null;
      openFile(file, handle && handle.kind === 'file' ? handle : null);
    })();
  });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => e.preventDefault());
  const columnOf = (e) => {
    const rect = $('scroller').getBoundingClientRect();
    return Math.max(0, Math.min(shown.width - 1, Math.floor((e.clientX - rect.left + $('scroller').scrollLeft) / zoom)));
  };
  let dragFrom = null;
  $('preview').addEventListener('mousedown', (e) => {
    if (!shown || e.button !== 0 || !e.shiftKey) return;
    // Shift selects, and does nothing else: from the selection's start, or the playhead, to the
    // column pressed; a drag selects the columns it passes over.
    e.preventDefault();
    const at = columnOf(e);
    select(selection ? selection.anchor : column, at);
    dragFrom = { pressed: at, moved: false };
    drop.focus();
  });
  $('preview').addEventListener('mousemove', (e) => {
    if (!dragFrom) return;
    if ((e.buttons & 1) === 0) { dragFrom = null; return; }
    const at = columnOf(e);
    if (at !== dragFrom.pressed || dragFrom.moved) {
      dragFrom.moved = true;
      select(dragFrom.pressed, at);
    }
  });
  window.addEventListener('mouseup', () => { dragFrom = null; });
  $('preview').addEventListener('click', (e) => {
    if (!shown || e.shiftKey) return;
    seek(columnOf(e), false);
    drop.focus();
  });
  $('scroller').addEventListener('scroll', paint);
  window.addEventListener('resize', paint);
  for (const z of ZOOMS) $('zoom').add(new Option(z + '×', String(z)));
  $('zoom').addEventListener('change', () => { zoom = Number($('zoom').value); paint(); keepInView(); });
  $('play').addEventListener('click', () => (playing ? stop() : play()));
  document.addEventListener('keydown', (e) => {
    if (isTyping(e.target) || e.ctrlKey || e.metaKey || e.altKey || !shown) return;
    if (e.shiftKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) {
      // Shift with the arrows grows or shrinks the selection from the playhead.
      e.preventDefault();
      const head = selection ? selection.head : column;
      select(selection ? selection.anchor : column, head + (e.key === 'ArrowLeft' ? -1 : 1));
      return;
    }
    if (e.key === 'l' || e.key === 'L') {
      e.preventDefault();
      if (e.shiftKey) toggleSelectionLoop(); else toggleWholeLoop();
      return;
    }
    const moves = { Home: () => 0, End: () => shown.width - 1, ArrowLeft: () => column - 1, ArrowRight: () => column + 1 };
    if (e.key === ' ') {
      e.preventDefault();
      if (playing) stop(); else play();
    } else if (moves[e.key]) {
      e.preventDefault();
      seek(moves[e.key](), true);
    } else if (e.key === 'Escape') {
      // A selection is cleared first; the next Escape stops Play.
      if (!clearSelection()) stop();
    }
  });
  const number = (id, key, min, max) => $(id).addEventListener('change', () => {
    const v = Math.round(Number($(id).value));
    settings[key] = Number.isFinite(v) ? Math.max(min, Math.min(max(), v)) : settings[key];
    $(id).value = String(settings[key]);
    changed(true);
  });
  number('offset', 'offset', 0, () => (shown ? shown.maxOffset : 0));
  number('tempo', 'tempo', 1, () => 999);
  $('note-type').addEventListener('change', () => { settings.noteType = Number($('note-type').value); changed(true); });
  $('note-length').addEventListener('change', () => { settings.length = $('note-length').value.trim() || '32'; $('note-length').value = settings.length; changed(true); });
  for (const s of SCALES) $('scale').add(new Option(s, s));
  for (const k of KEYS) $('tonic').add(new Option(k, k));
  $('scale').addEventListener('change', () => { settings.scale = $('scale').value; changed(true); });
  $('tonic').addEventListener('change', () => { settings.tonic = $('tonic').value; changed(true); });
  $('middle-c').addEventListener('click', () => {
    if (!shown) return;
    settings.offset = engine._pt_middle_c();
    changed(true);
  });
  for (const b of document.querySelectorAll('#downloads button')) {
    b.addEventListener('click', () => { lastDownload = download(b.dataset.ext); });
  }
  $('cancel').addEventListener('click', cancelConversion);
  $('loop-only').addEventListener('change', () => changed(false));
  $('repeats').addEventListener('change', () => {
    const v = Math.round(Number($('repeats').value));
    repeats = Number.isFinite(v) ? Math.max(1, Math.min(500, v)) : repeats;
    $('repeats').value = String(repeats);
    changed(false);
  });
  $('copy').addEventListener('click', async () => {
    const field = $('command');
    try {
      await navigator.clipboard.writeText(field.value);
    } catch {
      field.select();
      document.execCommand('copy');
    }
  });
}

async function start() {
  engine = await createPictone();
  engine.FS.mkdir('/in');
  engine.FS.mkdir('/out');
  language = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
  const p = toC(engine, language);
  engine._pt_set_language(p);
  engine._free(p);
  texts = JSON.parse(engine.UTF8ToString(engine._pt_texts()));
  instruments = JSON.parse(engine.UTF8ToString(engine._pt_instruments()));
  document.documentElement.lang = language.slice(0, 2);
  applyTexts();
  wire();
  document.body.dataset.ready = 'true';
}

// What the browser tests and the benchmark reach: the same operations as the controls.
window.pictonePage = { download, seek, settings, commandLine, commandWords, cancelConversion,
  changed: () => changed(true), get column() { return column; }, get shown() { return shown; },
  get playing() { return playing; }, get loop() { return loopRange(); },
  get selection() { return selectedRange(); }, get watching() { return watcher !== null; },
  get reloads() { return reloads; }, get lastDownload() { return lastDownload; },
  get lastConversionMs() { return lastConversionMs; } };

const script = document.createElement('script');
script.src = 'pictone.js';
script.onload = start;
document.head.appendChild(script);
