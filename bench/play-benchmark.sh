#!/bin/sh
# Play benchmark: how soon Play sounds (and stops) for 75-row, 16-colour pictures of 200,000
# columns, pixel art and noise, through ALSA's file plugin (no sound card needed).
#
#   bench/play-benchmark.sh [BUILD_DIR] [WIDTH...]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench).
set -eu

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-200000}
cmake --build "$build" --target genpicture play_bench >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-play-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
printf 'pcm.!default { type file; slave.pcm "null"; file "%s/OUT.raw"; format "raw" }\n' "$work" \
    >"$work/.asoundrc"

# noise WIDTH OUT.bmp: every pixel one of 16 colours at random, 8 bits a pixel.
noise() {
    python3 - "$1" "$2" <<'PY'
import os, struct, sys
w, out = int(sys.argv[1]), sys.argv[2]
h, stride = 75, (int(sys.argv[1]) + 3) & ~3
palette = b"".join(struct.pack("BBBB", i * 53 % 256, i * 97 % 256, i * 151 % 256, 0) for i in range(16))
table = bytes(i % 16 for i in range(256))
with open(out, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + 64 + stride * h, 0, 0, 54 + 64))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, stride * h, 2835, 2835, 16, 16))
    f.write(palette)
    for _ in range(h):
        f.write(os.urandom(w).translate(table) + bytes(stride - w))
PY
}

for width in $widths; do
    "$build/bench/genpicture" "$width" 75 16 "$work/blocks.bmp"
    noise "$width" "$work/noise.bmp"
    for picture in blocks noise; do
        printf '%s %s: ' "$picture" "$width"
        HOME=$work "$build/bench/play_bench" "$work/$picture.bmp" 2>/dev/null
        rm -f "$work/OUT.raw"
    done
done
