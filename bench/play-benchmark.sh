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
    python3 "$(dirname "$0")/noisepicture.py" "$1" "$2"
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
