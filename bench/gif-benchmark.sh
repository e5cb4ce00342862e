#!/bin/sh
# GIF load benchmark: times loading a 1,000,000 × 75 picture of 16 colours stored as a GIF (an
# animation of 16 frames of 62,500 columns, since a GIF frame is at most 65,535 wide, which load
# side by side) against the same picture as an 8-bit palette PNG, prints the ratio (at most 2 is
# the target) and the peak memory of each load.
#
#   bench/gif-benchmark.sh [BUILD_DIR]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench); the
# script builds genpicture and loadpicture there. Needs GNU time (/usr/bin/time). The pictures are
# written to a temporary directory that is removed at the end.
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

# Mean and fastest of 10 loads, each in a process of its own, after one to warm the caches.
python3 - "$load" "$work/wide.png" "$work/wide.gif" <<'PY'
import subprocess, sys, time
load, png, gif = sys.argv[1:]
def times(path):
    subprocess.run([load, path], check=True, stdout=subprocess.DEVNULL)
    runs = []
    for _ in range(10):
        start = time.perf_counter()
        subprocess.run([load, path], check=True, stdout=subprocess.DEVNULL)
        runs.append(time.perf_counter() - start)
    return sum(runs) / len(runs), min(runs)
png_mean, png_min = times(png)
gif_mean, gif_min = times(gif)
print("png load: mean %.3f s, fastest %.3f s" % (png_mean, png_min))
print("gif load: mean %.3f s, fastest %.3f s" % (gif_mean, gif_min))
print("ratio gif / png: mean %.2f, fastest %.2f (target: at most 2)"
      % (gif_mean / png_mean, gif_min / png_min))
PY

for f in png gif; do
    /usr/bin/time -v "$load" "$work/wide.$f" 2>"$work/time.txt" >/dev/null
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    echo "peak memory of the $f load: $((rss / 1024)) MB"
done
