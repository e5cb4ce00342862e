#!/bin/sh
# Start-up benchmark: the heart (examples/heart.bmp) converted to the score, MIDI, WAV and
# MusicXML, each timed against a bare Qt Core program that makes its application object and ends
# (bareqt), in one hyperfine run, each command in a process of its own, after warm-up runs. Prints
# each conversion's mean and median against the bare program's (at most 2 is the target) and the
# number of libraries each loads. With -p, an earlier pictone runs in the same hyperfine run and
# its figures are printed beside.
#
#   bench/startup-benchmark.sh [-p PREVIOUS_PICTONE] [-r RUNS] [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench); the
# script builds pictone and bareqt there. RUNS is the number of timed runs of each command (100).
# Needs hyperfine. Outputs go to a temporary directory that is removed at the end.
set -eu

previous=""
runs=100
while getopts p:r: option; do
    case $option in
    p) previous=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build/bench}
cmake --build "$build" --target pictone bareqt >/dev/null
pictone="$build/pictone"
bare="$build/bench/bareqt"
heart=$(dirname "$0")/../examples/heart.bmp

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

set -- "$bare"
for kind in mus mid wav musicxml; do
    set -- "$@" "$pictone -T -o $work/heart.$kind $heart"
    [ -n "$previous" ] && set -- "$@" "$previous -T -o $work/previous.$kind $heart"
done
hyperfine -N -w 10 -r "$runs" --export-json "$work/times.json" "$@" >/dev/null 2>&1

for program in "$bare" "$pictone" ${previous:+"$previous"}; do
    count=$(LD_DEBUG=files "$program" -T -o "$work/count.mid" "$heart" 2>&1 |
        grep -o 'file=[^ ]*' | sort -u | wc -l)
    echo "$program loads $count libraries"
done
python3 - "$work/times.json" "$previous" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
bare = results[0]
print("bare Qt program: mean %.1f ms, median %.1f ms" % (bare["mean"] * 1e3, bare["median"] * 1e3))
for r in results[1:]:
    kind = r["command"].split(" -o ")[1].split(" ")[0].rsplit(".", 1)[1]
    who = "previous" if "/previous." in r["command"] else "pictone"
    print("%-8s %-8s mean %5.1f ms, median %5.1f ms: %.2f × the bare program (median %.2f; target: at most 2)"
          % (who, kind, r["mean"] * 1e3, r["median"] * 1e3, r["mean"] / bare["mean"],
             r["median"] / bare["median"]))
PY
