#!/bin/sh
# Conversion benchmark: the whole batch conversion (load, palette, score, save) of a 75-row,
# 16-colour, 24-bit BMP at widths 250,000, 1,000,000 and 4,000,000 columns. For each width it
# prints the conversion time, the time `cp` takes to copy the input and the output file, their
# ratio, the time decoding alone takes, and the peak memory of the conversion; then how the time
# grows with the width.
#
#   bench/convert-benchmark.sh [BUILD_DIR] [WIDTH...]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench, from
# `cmake --preset bench`); the script builds pictone, genpicture and loadpicture there. Needs
# hyperfine and GNU time (/usr/bin/time). Files go to a temporary directory removed at the end
# (the 4,000,000-column picture is 900 MB).
set -eu

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-250000 1000000 4000000}
cmake --build "$build" --target pictone genpicture loadpicture >/dev/null
pictone="$build/pictone"
gen="$build/bench/genpicture"
load="$build/bench/loadpicture"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-convert-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

mean() {  # mean time in seconds from a hyperfine JSON export
    python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][0]["mean"])' "$1"
}

printf '%9s %10s %10s %8s %10s %10s %10s %10s\n' width input_MB output_MB convert_s cp_s ratio \
    decode_s peak_MB
results=""
for width in $widths; do
    "$gen" "$width" 75 16 "$work/in.bmp"
    "$pictone" -o "$work/out.mus" "$work/in.bmp"
    in_size=$(stat -c %s "$work/in.bmp")
    out_size=$(stat -c %s "$work/out.mus")

    hyperfine --style none --warmup 1 --runs 5 --export-json "$work/convert.json" \
        "'$pictone' -o '$work/out.mus' '$work/in.bmp'" >/dev/null
    hyperfine --style none --warmup 1 --runs 5 --export-json "$work/cp.json" \
        --prepare "rm -f '$work/copy.bmp' '$work/copy.mus'" \
        "cp '$work/in.bmp' '$work/copy.bmp' && cp '$work/out.mus' '$work/copy.mus'" >/dev/null
    hyperfine --style none --warmup 1 --runs 5 --export-json "$work/load.json" \
        "'$load' '$work/in.bmp'" >/dev/null
    rm -f "$work/copy.bmp" "$work/copy.mus"

    /usr/bin/time -v "$pictone" -o "$work/out.mus" "$work/in.bmp" 2>"$work/time.txt"
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")

    convert=$(mean "$work/convert.json")
    copy=$(mean "$work/cp.json")
    decode=$(mean "$work/load.json")
    printf '%9s %10s %10s %8s %10s %10s %10s %10s\n' "$width" \
        "$((in_size / 1048576))" "$((out_size / 1048576))" "$convert" "$copy" \
        "$(python3 -c "print('%.2f' % ($convert / $copy))")" "$decode" "$((rss / 1024))"
    # The memory bound: the picture as 32-bit colour values plus twice the output.
    echo "          memory bound (4 bytes a pixel + 2 x output): $(((width * 75 * 4 + 2 * out_size) / 1048576)) MB"
    results="$results $width:$convert"
    rm -f "$work/in.bmp" "$work/out.mus"
done

python3 - $results <<'PY'
import sys
pairs = [tuple(map(float, arg.split(":"))) for arg in sys.argv[1:]]
for (w1, t1), (w2, t2) in zip(pairs, pairs[1:]):
    print("width x %.1f: time x %.2f" % (w2 / w1, t2 / t1))
PY
