#!/bin/sh
# GIF load benchmark: times loading a 1,000,000 × 75 picture of 16 colours stored as a GIF (an
# animation of 16 frames of 62,500 columns, since a GIF frame is at most 65,535 wide, which load
# side by side) against the same picture as an 8-bit palette PNG, prints the ratio (at most 1.5 is
# the target) and the peak memory of each load.
#
#   bench/gif-benchmark.sh [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench); the
# script builds genpicture and loadpicture there. Needs hyperfine and GNU time (/usr/bin/time);
# RUNS sets the number of timed runs of each (30). The pictures are written to a temporary
# directory that is removed at the end.
set -eu

build=${1:-build/bench}
cmake --build "$build" --target genpicture loadpicture >/dev/null
gen="$build/bench/genpicture"
load="$build/bench/loadpicture"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-gif-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

"$gen" -f png 1000000 75 16 "$work/wide.png"
"$gen" -f gif 1000000 75 16 "$work/wide.gif"
for f in png gif; do
    echo "$f: $(stat -c %s "$work/wide.$f") bytes, $("$load" "$work/wide.$f")"
done

# Both loads timed in one hyperfine run, each in a process of its own, alternating after warm-up
# runs: the ratio of the GIF's mean to the PNG's (at most 1.5 is the target).
hyperfine -N -w 3 -r "${RUNS:-30}" --export-json "$work/times.json" \
    "$load $work/wide.png" "$load $work/wide.gif" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
png, gif = json.load(open(sys.argv[1]))["results"]
print("png load: mean %.3f s, median %.3f s" % (png["mean"], png["median"]))
print("gif load: mean %.3f s, median %.3f s" % (gif["mean"], gif["median"]))
print("ratio gif / png: mean %.2f, median %.2f (target: at most 1.5)"
      % (gif["mean"] / png["mean"], gif["median"] / png["median"]))
PY

for f in png gif; do
    /usr/bin/time -v "$load" "$work/wide.$f" 2>"$work/time.txt" >/dev/null
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    echo "peak memory of the $f load: $((rss / 1024)) MB"
done
