// Runs the engine away from the page: a conversion into a download (with its progress, so that a
// wide picture never holds up the tab and can be cancelled by ending the worker), or Play's
// samples, rendered block by block on demand and sent straight to the audio worklet.
'use strict';
importScripts('pictone.js');

const ready = createPictone();
let pictureVersion = -1;
let port = null;

function callRun(m, args, keep, progress) {
  const bytes = new TextEncoder().encode(args.join('\0') + '\0');
  const p = m._malloc(bytes.length);
  m.HEAPU8.set(bytes, p);
  const status = m._pt_run(p, args.length, keep, progress);
  m._free(p);
  return status;
}

function takeMessages(m) {
  return m.UTF8ToString(m._pt_messages());
}

// The picture goes into the module's files once for each version the page sends.
function placePicture(m, picture) {
  if (!picture || picture.version === pictureVersion) {
    return;
  }
  for (const name of m.FS.readdir('/in').filter((n) => n !== '.' && n !== '..')) {
    m.FS.unlink('/in/' + name);
  }
  m.FS.writeFile(picture.path, picture.bytes);
  pictureVersion = picture.version;
}

function sendSamples(m, count) {
  if (!port) {
    return;
  }
  const pointer = m._pt_play_render(count);
  const made = m._pt_play_count();
  if (made === 0) {
    port.postMessage({ end: true });
    return;
  }
  const block = new Int16Array(m.HEAP16.buffer, pointer, made).slice();
  port.postMessage({ samples: block }, [block.buffer]);
}

onmessage = async (event) => {
  const m = await ready;
  const d = event.data;
  if (!m.FS.analyzePath('/in').exists) {
    m.FS.mkdir('/in');
    m.FS.mkdir('/out');
  }
  if (d.language !== undefined) {
    const text = toC(m, d.language);
    m._pt_set_language(text);
    m._free(text);
  }
  placePicture(m, d.picture);
  if (d.cmd === 'run') {
    m.onProgress = (percent) => postMessage({ cmd: 'progress', id: d.id, percent });
    const status = callRun(m, d.args, 0, d.progress ? 1 : 0);
    const messages = takeMessages(m);
    // The file's own storage goes to the page, not a copy of it.
    const file = m.takeFile(d.output);
    const bytes = status === 0 ? file : null;
    postMessage({ cmd: 'done', id: d.id, status, messages, bytes }, bytes ? [bytes.buffer] : []);
  } else if (d.cmd === 'play') {
    port = d.port;
    const ok = callRun(m, d.args, 1, 0) === 0 && m._pt_play_start(d.first, d.loopFirst || 0, d.loopCount || 0) === 1;
    const messages = takeMessages(m);
    postMessage({ cmd: 'playing', id: d.id, ok, messages });
    if (!ok) {
      port = null;
      return;
    }
    const mine = port;
    port.onmessage = (e) => {
      if (mine === port && e.data.need) {
        sendSamples(m, e.data.need);
      }
    };
    sendSamples(m, 4096);
  } else if (d.cmd === 'stop') {
    port = null;
  }
};

function toC(m, text) {
  const size = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(size);
  m.stringToUTF8(text, p, size);
  return p;
}
