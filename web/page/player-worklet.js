// The audio thread's end of Play: plays the synthesiser's 16-bit samples as they arrive from the
// worker, asks for more while less than half a second is queued, and tells the page how many
// samples have sounded (the playhead's clock). With a capture length set it also hands back the
// first samples it played, exactly as they arrived.
'use strict';

class PictonePlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.buffered = 0;
    this.played = 0;
    this.ended = false;
    this.requested = false;
    this.source = null;
    this.blocks = 0;
    this.capture = null;
    this.captured = 0;
    this.port.onmessage = (e) => {
      if (e.data.port) {
        this.source = e.data.port;
        this.source.onmessage = (m) => this.take(m.data);
      }
      if (e.data.capture) {
        this.capture = new Int16Array(e.data.capture);
      }
    };
  }

  take(data) {
    if (data.samples) {
      this.queue.push(data.samples);
      this.buffered += data.samples.length;
      this.requested = false;
    }
    if (data.end) {
      this.ended = true;
    }
  }

  keep(block, from, count) {
    if (!this.capture || this.captured >= this.capture.length) {
      return;
    }
    const n = Math.min(count, this.capture.length - this.captured);
    this.capture.set(block.subarray(from, from + n), this.captured);
    this.captured += n;
    if (this.captured === this.capture.length) {
      this.port.postMessage({ captured: this.capture });
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length > 0) {
      const block = this.queue[0];
      const n = Math.min(out.length - i, block.length - this.offset);
      for (let k = 0; k < n; ++k) {
        out[i + k] = block[this.offset + k] / 32768;
      }
      this.keep(block, this.offset, n);
      i += n;
      this.offset += n;
      if (this.offset === block.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    const sounded = i;
    out.fill(0, i);
    this.played += sounded;
    this.buffered -= sounded;
    if (this.source && !this.ended && !this.requested && this.buffered < 22050) {
      this.requested = true;
      this.source.postMessage({ need: 8192 });
    }
    const over = this.ended && this.queue.length === 0;
    if (over && this.capture && this.captured < this.capture.length) {
      // The music ended first: what it played.
      this.port.postMessage({ captured: this.capture.slice(0, this.captured) });
    }
    if (over || ++this.blocks % 4 === 0 || sounded > 0 && this.played === sounded) {
      this.port.postMessage({ played: this.played, ended: over });
    }
    return !over;
  }
}

registerProcessor('pictone-player', PictonePlayer);
