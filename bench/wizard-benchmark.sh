#!/bin/sh
# Wizard benchmark: for 75-row, 16-colour pictures at widths 200,000 and 1,000,000 columns,
# compares the batch conversion (load, build, save) with the wizard's build, from Next on the
# note-type page until the output page shows the score (offscreen platform).
#
# The two run in pairs, one right after the other and in turns which goes first, so that both
# meet the same load on the machine; the ratio is taken per pair (the target is at most 1.5).
# Printed per picture: the medians of both times and of the pair ratios, the slowest pair's ratio
# and the wizard's fastest and slowest run (steady means close together); the time from the end
# of the build until the memo is painted (at most 1 s), the longest wait of window events during
# the build (at most 100 ms), the score's size, the wizard's peak memory, the part of it the
# build added (the shown score: at most 2 × the score's size) and the batch conversion's peak.
#
# Two pictures per width: "blocks", genpicture's pixel art of one-coloured 6 × 3 blocks, and
# "noise", every pixel one of 16 colours at random (8 bits a pixel), whose score is the largest a
# picture of that size gives (about 250 MB at 1,000,000 columns).
#
#   bench/wizard-benchmark.sh [BUILD_DIR] [WIDTH...]
#
# BUILD_DIR is a build configured with -DPICTONE_BUILD_BENCH=ON (default: build/bench). PAIRS
# in the environment sets the pairs per picture (default 7).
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

printf '%6s %8s %8s %8s %6s %6s %13s %7s %6s %8s %7s %8s %8s\n' kind width batch_s wizard_s \
    ratio worst wizard_range memo_s gap_ms score_MB peak_MB build_MB batch_MB
for width in $widths; do
  for kind in blocks noise; do
    if [ "$kind" = blocks ]; then
        "$gen" "$width" 75 16 "$work/in.bmp"
    else
        python3 "$(dirname "$0")/noisepicture.py" "$width" "$work/in.bmp"
    fi
    python3 - "$pictone" "$wizard" "$work" "$kind" "$width" "${PAIRS:-7}" <<'PY'
import os, resource, statistics, subprocess, sys, time

pictone, wizard, work, kind, width, pairs = sys.argv[1:7]
picture, out = os.path.join(work, "in.bmp"), os.path.join(work, "out.mus")
quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def batch():
    """One batch conversion: its time and its peak memory in MiB."""
    if os.path.exists(out):
        os.remove(out)
    before = time.perf_counter()
    child = subprocess.Popen([pictone, "-o", out, picture], **quiet)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - before
    if status != 0:
        sys.exit("the batch conversion failed")
    return seconds, usage.ru_maxrss / 1024


def wizard_run():
    """One wizard build: the figures wizard_bench prints."""
    result = subprocess.run([wizard, picture], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("wizard_bench failed: " + result.stderr)
    return {line.split()[0]: float(line.split()[1]) for line in result.stdout.splitlines()}


batch()  # warms the page cache and the libraries for both
wizard_run()
batches, wizards, ratios = [], [], []
for k in range(int(pairs)):
    if k % 2 == 0:
        b, w = batch(), wizard_run()
    else:
        w, b = wizard_run(), batch()
    batches.append(b)
    wizards.append(w)
    ratios.append(w["build_to_shown"] / b[0])

median = statistics.median
times = [w["build_to_shown"] for w in wizards]
print("%6s %8s %8.3f %8.3f %6.2f %6.2f %6.3f-%6.3f %7.3f %6d %8.1f %7.1f %8.1f %8.1f" % (
    kind, width, median(b[0] for b in batches), median(times), median(ratios), max(ratios),
    min(times), max(times), max(w["memo_shown"] for w in wizards),
    max(w["max_event_gap_ms"] for w in wizards), wizards[0]["score_MB"],
    max(w["peak_rss_MB"] for w in wizards), max(w["build_rss_MB"] for w in wizards),
    max(b[1] for b in batches)))
PY
    rm -f "$work/in.bmp" "$work/out.mus"
  done
done
