#!/usr/bin/env bash
# Runs one fuzz target of the "fuzz" preset for a bounded time over its seed corpus:
#   fuzz/run.sh picture|catalogue|options|soundbank SECONDS [more libFuzzer options]
# New inputs go to build/fuzz/corpus/TARGET (kept between runs), crashes and slow inputs to
# build/fuzz/artifacts/TARGET; the seeds in the repository are only read. The exit status is
# libFuzzer's: not 0 when it found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=$1
seconds=$2
shift 2

case "$target" in
    picture)
        seeds=("$root/tests/data/bmpsuite/g" "$root/tests/data/bmpsuite/q" "$root/tests/data/bmpsuite/b"
            "$root/examples" "$root/tests/data/writers" "$root/fuzz/corpus/picture")
        options=(-max_len=65536) ;;
    catalogue)
        seeds=("$root/fuzz/corpus/catalogue")
        options=(-max_len=65536) ;;
    options)
        seeds=("$root/fuzz/corpus/options")
        options=(-max_len=512) ;;
    soundbank)
        seeds=("$root/fuzz/corpus/soundbank")
        options=(-max_len=4096) ;;
    *)
        echo "unknown fuzz target: $target (picture, catalogue, options or soundbank)" >&2
        exit 2 ;;
esac

corpus=$root/build/fuzz/corpus/$target
artifacts=$root/build/fuzz/artifacts/$target
mkdir -p "$corpus" "$artifacts"
# Absolute paths throughout: the options target works in a folder of its own.
exec "$root/build/fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/$target.dict" \
    -artifact_prefix="$artifacts/" "${options[@]}" "$@" "$corpus" "${seeds[@]}"
