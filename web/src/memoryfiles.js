// Added to the module's own script (--post-js), where its memory file system is in scope: the
// conversions write their files there, and a large score or MIDI file grows by many writes.
//
// The file system grows a file's storage by an eighth once it passes 1 MiB, copying the whole file
// each time, so that a 45 MB file is copied some thirty times over. Here a small file's storage
// grows eightfold (the browser commits memory only as it is written, so the spare room costs
// little), from 16 MiB on it doubles, and from 512 MiB on it grows by a quarter, which keeps the
// spare room of a very large file within bounds: a file is copied about once in all.
MEMFS.expandFileStorage = function (node, newCapacity) {
  newCapacity >>>= 0;
  const prevCapacity = node.contents ? node.contents.length : 0;
  if (prevCapacity >= newCapacity) return;
  const MiB = 1024 * 1024;
  const factor = prevCapacity < 16 * MiB ? 8 : prevCapacity < 512 * MiB ? 2 : 1.25;
  newCapacity = Math.max(newCapacity, 256, Math.min(Math.floor(prevCapacity * factor), 0xffffffff));
  const oldContents = node.contents;
  node.contents = new Uint8Array(newCapacity);
  if (node.usedBytes > 0) node.contents.set(oldContents.subarray(0, node.usedBytes), 0);
};

// Takes the file at `path` out of the file system: its bytes as they are stored (no copy, unless
// they lie in the module's own memory), the file removed. null when there is no such file.
Module['takeFile'] = function (path) {
  const found = FS.analyzePath(path);
  if (!found.exists) return null;
  const node = found.object;
  let bytes = node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
  if (!(bytes instanceof Uint8Array) || bytes.buffer === HEAP8.buffer) bytes = Uint8Array.from(bytes);
  FS.unlink(path);
  return bytes;
};
