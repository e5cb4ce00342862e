// Draw, save, hear: a picture opened through the File System Access API (the open dialog's
// showOpenFilePicker, or a dropped file's handle) is watched by reading its last-modified time
// now and then; each save hands the new file to the page.
'use strict';

const WATCH_INTERVAL_MS = 700;

// Whether the browser can open pictures as handles that can be read again.
function canWatchFiles() {
  return typeof window.showOpenFilePicker === 'function';
}

// Calls onChange(file) each time the file behind `handle` is saved anew, until the answer's
// stop() is called. A file that cannot be read for a while (being replaced, or gone) is waited
// for; only a time different from the last one read counts as a save.
function watchFile(handle, lastModified, onChange) {
  let stopped = false;
  let seen = lastModified;
  let timer = null;
  const check = async () => {
    timer = null;
    if (stopped) return;
    let file = null;
    try {
      file = await handle.getFile();
    } catch {
      // Not readable now: tried again at the next check.
    }
    try {
      if (file && !stopped && file.lastModified !== seen) {
        seen = file.lastModified;
        await onChange(file);
      }
    } finally {
      // The page's own faults still reach the console; the watch goes on.
      if (!stopped) timer = setTimeout(check, WATCH_INTERVAL_MS);
    }
  };
  timer = setTimeout(check, WATCH_INTERVAL_MS);
  return {
    stop() {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
    },
  };
}

// The handle of the file picked in the open dialog, or null when it was dismissed.
async function pickPictureHandle() {
  try {
    const [handle] = await window.showOpenFilePicker({
      types: [{ description: 'BMP, PNG, GIF',
        accept: { 'image/bmp': ['.bmp'], 'image/png': ['.png'], 'image/gif': ['.gif'] } }],
      excludeAcceptAllOption: false,
    });
    return handle || null;
  } catch {
    return null;
  }
}
