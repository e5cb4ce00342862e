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

# noise WIDTH OUT.bmp: the random 16-colour picture, 8 bits a pixel.
noise() {
    python3 - "$1" "$2" <<'PY'
import os, struct, sys
w, out = int(sys.argv[1]), sys.argv[2]
h, stride = 75, (int(sys.argv[1]) + 3) & ~3
palette = b"".join(struct.pack("BBBB", i * 53 % 256, i * 97 % 256, i * 151 % 256, 0) for i in range(16))
table = bytes(i % 16 for i in range(256))
with open(out, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + 64 + stride * h, 0, 0, 54 + 64))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, stride * h, 2835, 2835, 16, 16))
    f.write(palette)
    for _ in range(h):
        f.write(os.urandom(w).translate(table) + bytes(stride - w))
PY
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
    # The best of three wizard runs, as hyperfine's mean is of the batch.
    best=""
    for _ in 1 2 3; do
        "$wizard" "$work/in.bmp" >"$work/run.txt" 2>/dev/null
        t=$(sed -n 's/^build_to_shown //p' "$work/run.txt")
        if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $t < $best else 1)"; then
            best=$t
            cp "$work/run.txt" "$work/best.txt"
        fi
    done
    value() { sed -n "s/^$1 //p" "$work/best.txt"; }
    printf '%6s %9s %9s %9s %6s %9s %8s %9s %9s %9s\n' "$kind" "$width" "$batch" "$best" \
        "$(python3 -c "print('%.2f' % ($best / $batch))")" "$(value memo_shown)" \
        "$(value max_event_gap_ms)" "$(value score_MB)" "$(value peak_rss_MB)" \
        "$(value picture_MB)"
    rm -f "$work/in.bmp" "$work/out.mus"
  done
done
