#!/bin/sh
# Load benchmark: times loading a 75-row, 16-colour, 24-bit BMP 1,000,000 columns wide (225 MB)
# against `cp` of the same file, prints the ratio and the peak memory of the load, and checks that
# a 2,000,000-column picture loads.
#
#   bench/load-benchmark.sh [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench); the
# script builds genpicture and loadpicture there. Needs hyperfine and GNU time (/usr/bin/time).
# The pictures are written to a temporary directory that is removed at the end.
set -eu

build=${1:-build/bench}
cmake --build "$build" --target genpicture loadpicture >/dev/null
gen="$build/bench/genpicture"
load="$build/bench/loadpicture"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-load-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

mean() {  # mean time in seconds from a hyperfine JSON export
    python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][0]["mean"])' "$1"
}

"$gen" 1000000 75 16 "$work/wide.bmp"
size=$(stat -c %s "$work/wide.bmp")
echo "picture: 1000000 x 75, 16 colours, 24-bit, $size bytes"
"$load" "$work/wide.bmp"

hyperfine --style none --warmup 2 --runs 10 --export-json "$work/cp.json" \
    "cp '$work/wide.bmp' '$work/copy.bmp'" >/dev/null
hyperfine --style none --warmup 2 --runs 10 --export-json "$work/load.json" \
    "'$load' '$work/wide.bmp'" >/dev/null
cp_time=$(mean "$work/cp.json")
load_time=$(mean "$work/load.json")
rm -f "$work/copy.bmp"
echo "cp:   $cp_time s"
echo "load: $load_time s"
echo "ratio load / cp: $(python3 -c "print('%.2f' % ($load_time / $cp_time))")"

/usr/bin/time -v "$load" "$work/wide.bmp" 2>"$work/time.txt" >/dev/null
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
echo "peak memory of the load: $((rss / 1024)) MB (file $((size / 1048576)) MB)"
rm -f "$work/wide.bmp"

"$gen" 2000000 75 16 "$work/wider.bmp"
/usr/bin/time -v "$load" "$work/wider.bmp" 2>"$work/time2.txt"
rss2=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time2.txt")
elapsed2=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time2.txt")
echo "2000000 x 75 loads: $elapsed2 wall clock, peak memory $((rss2 / 1024)) MB"
