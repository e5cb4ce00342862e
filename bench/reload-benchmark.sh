#!/bin/sh
# The wizard as an instrument (offscreen platform): from the rename of a saved picture to its new
# sound, for 1,000 and 200,000 columns at 16 and 75 rows (targets: at most 150 ms and 1 s), and the
# playhead against the audio clock over a minute of playing (target: within one column).
#
#   bench/reload-benchmark.sh [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench).
set -eu

build=${1:-build/bench}
cmake --build "$build" --target reload_bench >/dev/null
bench="$build/bench/reload_bench"
unset DISPLAY WAYLAND_DISPLAY
for height in 16 75; do
    for width in 1000 200000; do
        "$bench" reload "$width" 7 "$height" 2>/dev/null | tail -n 1
    done
done
"$bench" playhead 60 2>/dev/null
