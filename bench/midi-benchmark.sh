#!/bin/sh
# MIDI benchmark: the batch conversion of genpicture's 75-row, 16-colour, 24-bit BMP pictures
# (1,000,000 columns by default) to a MIDI file, against the conversion of the same picture to its
# Muse data file and against `cp` of the MIDI file's own bytes in the same run. Prints for each
# width the score's and the MIDI file's time (mean and spread of the runs), their ratio, processor
# time and peak memory beside the picture's own storage (width × 75 bytes, one colour index a
# pixel), and both files' sizes; then the time of `cp` and the MIDI file's time over it.
#
#   bench/midi-benchmark.sh [-r RUNS] [-b] [-o OLD_PICTONE] [BUILD_DIR] [WIDTH...]
#
# -b uses genpicture's busy picture (nearly every column differs from the one before it).
# -o times another build's pictone (a before) in the same run too, and prints its MIDI file's time
# and the ratio of this build's time over it.
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench, from
# `cmake --preset bench`). Needs hyperfine and GNU time (/usr/bin/time). Files go to a temporary
# directory removed at the end. The load average is printed with every row.
set -eu

runs=5
busy=
old_pictone=
while getopts r:bo: option; do
    case $option in
    r) runs=$OPTARG ;;
    b) busy=-b ;;
    o) old_pictone=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-1000000}
cmake --build "$build" --target pictone genpicture >/dev/null
pictone="$build/pictone"
gen="$build/bench/genpicture"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-midi-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

# "mean min max cpu" in seconds from a hyperfine JSON export, for result $2.
stats() {
    python3 -c 'import json,sys
r = json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]
print("%.3f %.3f %.3f %.3f" % (r["mean"], r["min"], r["max"], r["user"] + r["system"]))' "$1" "$2"
}

# Peak resident memory of one conversion to $1, in MB.
peak() {
    /usr/bin/time -v "$pictone" -o "$1" "$work/in.bmp" 2>"$work/time.txt" >/dev/null
    echo $(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt") / 1024))
}

echo "    width  picture_MB  mus_MB  mid_MB   mus_s (min-max)       mid_s (min-max)       ratio  mus_cpu  mid_cpu  mus_peak  mid_peak  load   cp_s  mid/cp  old_s  mid/old"
for width in $widths; do
    # shellcheck disable=SC2086
    "$gen" $busy "$width" 75 16 "$work/in.bmp"
    "$pictone" -o "$work/out.mid" "$work/in.bmp" >/dev/null
    # The conversions and the copy alternate within one hyperfine run, so all see the same load.
    set -- "'$pictone' -o '$work/out.mus' '$work/in.bmp'" \
        "'$pictone' -o '$work/out.mid' '$work/in.bmp'" \
        "cp '$work/out.mid' '$work/copy.mid'"
    [ -n "$old_pictone" ] && set -- "$@" "'$old_pictone' -o '$work/old.mid' '$work/in.bmp'"
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/run.json" "$@" \
        >/dev/null 2>>"$work/hyperfine.txt"
    set -- $(stats "$work/run.json" 2)
    cp_mean=$1
    old_mean=-
    [ -n "$old_pictone" ] && set -- $(stats "$work/run.json" 3) && old_mean=$1
    set -- $(stats "$work/run.json" 0)
    mus_mean=$1 mus_min=$2 mus_max=$3 mus_cpu=$4
    set -- $(stats "$work/run.json" 1)
    mid_mean=$1 mid_min=$2 mid_max=$3 mid_cpu=$4
    mus_mb=$(($(stat -c %s "$work/out.mus") / 1000000))
    mid_mb=$(($(stat -c %s "$work/out.mid") / 1000000))
    picture_mb=$((width * 75 / 1000000))
    mus_peak=$(peak "$work/out.mus")
    mid_peak=$(peak "$work/out.mid")
    ratio=$(python3 -c "print('%.2f' % ($mid_mean / $mus_mean))")
    load=$(cut -d' ' -f1 /proc/loadavg)
    cp_ratio=$(python3 -c "print('%.2f' % ($mid_mean / $cp_mean))")
    old_ratio=-
    [ -n "$old_pictone" ] && old_ratio=$(python3 -c "print('%.2f' % ($mid_mean / $old_mean))")
    printf '%9d  %10d  %6d  %6d   %5s (%s-%s)   %5s (%s-%s)   %5s  %7s  %7s  %8s  %8s  %s  %5s  %6s  %5s  %7s\n' \
        "$width" "$picture_mb" "$mus_mb" "$mid_mb" "$mus_mean" "$mus_min" "$mus_max" \
        "$mid_mean" "$mid_min" "$mid_max" "$ratio" "$mus_cpu" "$mid_cpu" "$mus_peak" "$mid_peak" "$load" \
        "$cp_mean" "$cp_ratio" "$old_mean" "$old_ratio"
done
