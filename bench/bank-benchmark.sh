#!/bin/sh
# Sound bank benchmark: pictone's audio through a SoundFont bank against FluidSynth's own command
# line on pictone's MIDI file of the same picture, both timed as whole processes in pairs in one
# hyperfine run (medians); pixel art with the piano as a multiple of real time; and how soon Play
# through the bank sounds from the last column of 20 minutes of music.
#
#   bench/bank-benchmark.sh [BUILD_DIR] [BANK.sf2]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench); BANK
# defaults to TimGM6mb (Debian's timgm6mb-soundfont). Needs hyperfine and fluidsynth. Pictures:
#   hearts    examples/heart.bmp tiled 100 across and 4 down without a gap (36 rows, 1,100
#             columns, 66 s of music; the piano's releases ring under the next notes)
#   heart     examples/heart.bmp itself (11 columns: loading the bank is most of it)
#   noise     2,000 x 75, every pixel one of 16 colours at random: the densest music
# The hearts play at -O 21 (every row within the piano), all with the piano (program 1).
set -eu

build=${1:-build/bench}
bank=${2:-/usr/share/sounds/sf2/TimGM6mb.sf2}
here=$(dirname "$0")
cmake --build "$build" --target pictone bankseek_bench >/dev/null
pictone=$build/pictone

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-bank-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

python3 "$here/tileheart.py" 100 4 "$work/hearts.bmp"
python3 "$here/tileheart.py" 1820 4 "$work/hearts-20min.bmp"
python3 "$here/noisepicture.py" 2000 "$work/noise.bmp"
cp "$here/../examples/heart.bmp" "$work/heart.bmp"

# median NAME.json INDEX: the median of the INDEX-th command's runs, in seconds.
median() {
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

for case in "hearts -T -O 21" "heart -T -M" "noise"; do
    set -- $case
    name=$1
    shift
    "$pictone" "$@" -o "$work/$name.mid" "$work/$name.bmp" 2>/dev/null
    hyperfine -N -w 1 -r 7 --export-json "$work/$name.json" \
        "$pictone $* -b $bank -o $work/$name.wav $work/$name.bmp" \
        "fluidsynth -ni -F $work/$name-fluidsynth.wav -r 44100 -g 1 -R 0 -C 0 $bank $work/$name.mid" \
        >/dev/null 2>&1
    ours=$(median "$work/$name.json" 0)
    theirs=$(median "$work/$name.json" 1)
    bytes=$(stat -c %s "$work/$name.wav")
    python3 -c 'import sys
name, ours, theirs, bytes = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
music = (bytes - 44) / 2 / 44100
print("%-7s %6.1f s of music: pictone %.3f s, fluidsynth %.3f s: %.2f x faster; %.0f x real time"
      % (name, music, ours, theirs, theirs / ours, music / ours))' "$name" "$ours" "$theirs" "$bytes"
done

for run in 1 2 3; do
    "$build/bench/bankseek_bench" "$work/hearts-20min.bmp" "$bank" -T -O 21
done
