#!/bin/sh
# Wizard benchmark: for 75-row, 16-colour pictures at widths 200,000 and 1,000,000 columns,
# compares the batch conversion (load, build, save) with the wizard's build, from Next on the
# note-type page until the output page shows the score (offscreen platform). Prints both times,
# their ratio (the target is at most 1.5), the time from the end of the build until the memo is
# painted (at most 1 s), the longest wait of window events during the build (at most 100 ms),
# and the wizard's peak memory beside the score's size.
#
# Two pictures per width: "blocks", genpicture's pixel art of one-coloured 6 × 3 blocks, and
# "noise", every pixel one of 16 colours at random (8 bits a pixel), whose score is the largest a
# picture of that size gives (about 250 MB at 1,000,000 columns).
#
#   bench/wizard-benchmark.sh [BUILD_DIR] [WIDTH...]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench). Needs
# hyperfine.
set -eu

build=${1:-build/bench}
[ $# -gt 0 ] && shift
widths=${*:-200000 1000000}
cmake --build "$build" --target pictone genpicture wizard_bench >/dev/null
pictone="$build/pictone"
gen="$build/bench/genpicture"
wizard="$build/bench/wizard_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictone-wizard-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY

# noise WIDTH OUT.bmp: every pixel one of 16 colours at random, 8 bits a pixel.
noise() {
    python3 "$(dirname "$0")/noisepicture.py" "$1" "$2"
}

printf '%6s %9s %9s %9s %6s %9s %8s %9s %9s %9s\n' kind width batch_s wizard_s ratio memo_s gap_ms \
    score_MB peak_MB picture_MB
for width in $widths; do
  for kind in blocks noise; do
    if [ "$kind" = blocks ]; then
        "$gen" "$width" 75 16 "$work/in.bmp"
    else
        noise "$width" "$work/in.bmp"
    fi
    hyperfine --style none --warmup 1 --runs 3 --export-json "$work/batch.json" \
        "'$pictone' -o '$work/out.mus' '$work/in.bmp'" >/dev/null
    batch=$(python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/batch.json")
    # Three wizard runs: the mean time, as hyperfine's is for the batch; the longest memo time and
    # event gap; the largest peak memory.
    : >"$work/runs.txt"
    for _ in 1 2 3; do
        "$wizard" "$work/in.bmp" >>"$work/runs.txt" 2>/dev/null
    done
    value() {
        python3 - "$work/runs.txt" "$1" "$2" <<'PY'
import sys
values = [float(line.split()[1]) for line in open(sys.argv[1]) if line.split()[0] == sys.argv[2]]
print(("%.3f" % (sum(values) / len(values))) if sys.argv[3] == "mean" else ("%g" % max(values)))
PY
    }
    wizard_time=$(value build_to_shown mean)
    printf '%6s %9s %9s %9s %6s %9s %8s %9s %9s %9s\n' "$kind" "$width" "$batch" "$wizard_time" \
        "$(python3 -c "print('%.2f' % ($wizard_time / $batch))")" "$(value memo_shown max)" \
        "$(value max_event_gap_ms max)" "$(value score_MB max)" "$(value peak_rss_MB max)" \
        "$(value picture_MB max)"
    rm -f "$work/in.bmp" "$work/out.mus"
  done
done
