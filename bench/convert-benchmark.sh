#!/bin/sh
# Conversion benchmark: the whole batch conversion (load, palette, score, save) of 75-row, 24-bit
# BMP pictures with 2 and with 16 colours, 250,000, 1,000,000 and 4,000,000 columns wide. For each
# picture it prints the conversion time (mean and spread of the runs), the time `cp` takes to copy
# the input and the output file measured in the same run, their ratio, the conversion's processor
# time (user plus system, all threads) and its peak memory; then how the time grows for 4 × the
# width. With -p, an earlier build is measured on the same pictures in the same run and its
# figures are printed beside the current ones.
#
#   bench/convert-benchmark.sh [-p PREVIOUS_PICTONE] [-r RUNS] [-c "COLOURS..."] [BUILD_DIR] [WIDTH...]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench, from
# `cmake --preset bench`); the script builds pictone and genpicture there. PREVIOUS_PICTONE is the
# pictone binary of an earlier commit, for instance built by
#   git worktree add /tmp/prev HEAD~1 && cmake -S /tmp/prev --preset bench &&
#   cmake --build /tmp/prev/build/bench --target pictone
# Needs hyperfine and GNU time (/usr/bin/time). Files go to a temporary directory removed at the
# end (the 4,000,000-column picture is 900 MB, its score about as much). The machine's load
# average is printed with every row: on a shared machine, compare figures taken at low load.
set -eu

previous=""
runs=5
colours="2 16"
while getopts p:r:c: option; do
    case $option in
    p) previous=$OPTARG ;;
    r) runs=$OPTARG ;;
    c) colours=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-250000 1000000 4000000}
cmake --build "$build" --target pictone genpicture >/dev/null
pictone="$build/pictone"
gen="$build/bench/genpicture"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-convert-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

# "mean min max cpu" in seconds from a hyperfine JSON export; cpu is the mean of user plus system
# time, which other load on the machine disturbs less than the wall time.
stats() {
    python3 -c 'import json,sys
r = json.load(open(sys.argv[1]))["results"][0]
print("%.3f %.3f %.3f %.3f" % (r["mean"], r["min"], r["max"], r["user"] + r["system"]))' "$1"
}

# Peak resident memory of one run, in MB.
peak() {
    /usr/bin/time -v "$1" -o "$work/peak.mus" "$work/in.bmp" 2>"$work/time.txt" >/dev/null
    rm -f "$work/peak.mus"
    echo $(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt") / 1024))
}

# Times one binary on the current picture: prints "mean min max cpu peak".
measure() {
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/convert.json" \
        "'$1' -o '$work/out.mus' '$work/in.bmp'" >/dev/null 2>>"$work/hyperfine.txt"
    echo "$(stats "$work/convert.json") $(peak "$1")"
}

header="colours     width  in_MB out_MB    cp_s  convert_s (min-max)   ratio  cpu_s peak_MB"
[ -n "$previous" ] && header="$header | previous_s (min-max)   ratio  cpu_s peak_MB"
echo "$header   load"
results=""
for colour_count in $colours; do
    for width in $widths; do
        "$gen" "$width" 75 "$colour_count" "$work/in.bmp"
        "$pictone" -o "$work/out.mus" "$work/in.bmp"
        if [ -n "$previous" ]; then
            "$previous" -o "$work/previous.mus" "$work/in.bmp"
            cmp -s "$work/out.mus" "$work/previous.mus" ||
                echo "warning: the previous build writes a different score"
            rm -f "$work/previous.mus"
        fi
        in_size=$(stat -c %s "$work/in.bmp")
        out_size=$(stat -c %s "$work/out.mus")

        hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/cp.json" \
            --prepare "rm -f '$work/copy.bmp' '$work/copy.mus'" \
            "cp '$work/in.bmp' '$work/copy.bmp' && cp '$work/out.mus' '$work/copy.mus'" >/dev/null 2>>"$work/hyperfine.txt"
        rm -f "$work/copy.bmp" "$work/copy.mus"
        set -- $(stats "$work/cp.json")
        copy=$1

        set -- $(measure "$pictone")
        line=$(printf '%7s %9s %6s %6s %7s %6s (%s-%s) %7s %6s %7s' "$colour_count" "$width" \
            "$((in_size / 1048576))" "$((out_size / 1048576))" "$copy" "$1" "$2" "$3" \
            "$(python3 -c "print('%.2f' % ($1 / $copy))")" "$4" "$5")
        results="$results $colour_count:$width:$1"
        if [ -n "$previous" ]; then
            set -- $(measure "$previous")
            line=$(printf '%s | %6s (%s-%s) %7s %6s %7s' "$line" "$1" "$2" "$3" \
                "$(python3 -c "print('%.2f' % ($1 / $copy))")" "$4" "$5")
            results="$results:$1"
        fi
        echo "$line   $(cut -d' ' -f1 /proc/loadavg)"
        rm -f "$work/in.bmp" "$work/out.mus"
    done
done

python3 - $results <<'PY'
import sys
rows = [arg.split(":") for arg in sys.argv[1:]]
for a, b in zip(rows, rows[1:]):
    if a[0] != b[0]:
        continue
    w1, w2 = float(a[1]), float(b[1])
    text = "%s colours, width x %.1f: time x %.2f" % (a[0], w2 / w1, float(b[2]) / float(a[2]))
    if len(a) > 3:
        text += " (previous x %.2f)" % (float(b[3]) / float(a[3]))
    print(text)
PY
