#!/bin/sh
# MusicXML benchmark: the batch conversion of genpicture's busy 68-row, 16-colour BMP picture
# (every row runs of 1 to 8 pixels of random colours; 1,000,000 columns by default) to MusicXML
# (.musicxml) and to compressed MusicXML (.mxl), against its conversion to a MIDI file in the same
# run. Prints for each width and kind the wall time, processor time, peak memory and the file's
# size, and the picture's own storage (width × 68 bytes). 68 rows: the 75 rows of the other
# benchmarks reach below octave 0, which MusicXML cannot write.
#
#   bench/musicxml-benchmark.sh [BUILD_DIR] [WIDTH...]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench, from
# `cmake --preset bench`). Needs GNU time (/usr/bin/time). Files go to a temporary directory
# (TMPDIR) removed at the end: the busy picture's MusicXML is several GB. The load average is
# printed with every row.
set -eu

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-1000000}
cmake --build "$build" --target pictone genpicture >/dev/null
pictone="$build/pictone"
gen="$build/bench/genpicture"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-musicxml-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

# "wall cpu peak_MB size_MB" of one conversion to $1.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$pictone" -o "$1" "$work/in.bmp" >/dev/null
    set -- "$1" $(cat "$work/time.txt")
    size=$(($(stat -c %s "$1") / 1000000))
    rm -f "$1"
    python3 -c "import sys; print('%.2f %.2f %d %d' % (float(sys.argv[1]), float(sys.argv[2]) + float(sys.argv[3]), int(sys.argv[4]) // 1024, int(sys.argv[5])))" "$2" "$3" "$4" "$5" "$size"
}

echo "    width  picture_MB  kind       wall_s   cpu_s  peak_MB  file_MB  load"
for width in $widths; do
    "$gen" -b "$width" 68 16 "$work/in.bmp"
    picture_mb=$((width * 68 / 1000000))
    for kind in mid musicxml mxl; do
        set -- $(measure "$work/out.$kind")
        printf '%9d  %10d  %-9s  %6s  %6s  %7s  %7s  %s\n' "$width" "$picture_mb" "$kind" "$1" "$2" \
            "$3" "$4" "$(cut -d' ' -f1 /proc/loadavg)"
    done
done
