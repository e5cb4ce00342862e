#!/bin/sh
# Cost of refusing the widest GIF for a colour it shows late: 128 frames of 32,768 columns and 75
# rows (4,194,304 columns side by side) whose 18th colour is the last pixel of the last frame.
# Prints the time and peak memory of three runs of the program on it (the target: at most 1.5 s
# and 250 MB each), and on the same picture whose frames have tables of their own (more than 256
# colours in all), then the same for the sound 17-colour picture, loaded by loadpicture.
#
#   bench/gif-refusal-benchmark.sh [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench). Needs GNU
# time (/usr/bin/time). The pictures are written to a temporary directory removed at the end.
set -eu

build=${1:-build/bench}
cmake --build "$build" --target latecolourgif loadpicture pictone >/dev/null
build=$(cd "$build" && pwd)
gen="$build/bench/latecolourgif"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-gif-refusal-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

"$gen" 128 32768 75 18 "$work/late.gif"
"$gen" -l 128 32768 75 18 "$work/late-local.gif"
"$gen" 128 32768 75 17 "$work/sound.gif"
for name in late late-local; do
    echo "$name.gif: $(stat -c %s "$work/$name.gif") bytes"
    for run in 1 2 3; do
        # The refusal is the expected outcome: its status is 1.
        (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -f "refused: %e s %M KiB" \
            "$build/pictone" -o out.mid "$name.gif") 2>&1 | grep -v '^Command exited' || true
    done
done
for run in 1 2 3; do
    /usr/bin/time -f "sound, loaded: %e s %M KiB" "$build/bench/loadpicture" "$work/sound.gif"
done
