#!/usr/bin/env bash
# The README's commands run as written from the top folder of a clone once the quick start has
# built the program: every line of its sh blocks (and every "$ " line of its samples) that runs
# build/default/pictone, or loops over files running it, apart from the wizard's, succeeds on files
# that exist, and writes nothing into the tracked tree. A loop writes one file for each example.
#   readme_examples_test.sh SOURCE_DIR PICTONE
set -euo pipefail
source=$1 pictone=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

# A stand-in for the clone: the tracked examples copied, the program where the quick start puts it.
cp -r "$source/examples" "$top/examples"
mkdir -p "$top/build/default"
ln -s "$pictone" "$top/build/default/pictone"
before=$(cd "$top" && find examples -type f | LC_ALL=C sort | xargs sha256sum)

mapfile -t commands < <(awk '
    /^```/ { inside = !inside; kind = $0; next }
    inside && kind == "```sh" && /^(for .*; do )?build\/default\/pictone / { print; next }
    inside && /^\$ build\/default\/pictone / { sub(/^\$ /, ""); print }
' "$source/README.md")
((${#commands[@]} >= 10)) || { echo "only ${#commands[@]} commands found" >&2; exit 1; }

ran=0
for command in "${commands[@]}"; do
    [[ $command == *" -W "* ]] && continue  # the wizard needs a display
    loop=false
    if [[ $command == "for f in examples/"* ]]; then
        loop=true
        rm -f "$top"/build/*.mid  # what the loop writes is its own
    fi
    if ! (cd "$top" && env -u DISPLAY -u WAYLAND_DISPLAY bash -c "$command" >/dev/null 2>"$top/err"); then
        echo "FAIL: $command: $(cat "$top/err")" >&2
        exit 1
    fi
    if $loop; then
        # Each example has its MIDI file.
        for f in "$top"/examples/*.bmp; do
            midi="$top/build/$(basename "$f" .bmp).mid"
            [[ $(head -c 4 "$midi" 2>/dev/null) == MThd ]] ||
                { echo "FAIL: $command made no MIDI file for $(basename "$f")" >&2; exit 1; }
        done
    fi
    ran=$((ran + 1))
done

after=$(cd "$top" && find examples -type f | LC_ALL=C sort | xargs sha256sum)
if [[ $before != "$after" ]]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    echo "FAIL: the commands changed the tracked examples folder" >&2
    exit 1
fi
stray=$(cd "$top" && find . -mindepth 1 -maxdepth 1 ! -name examples ! -name build ! -name err)
[[ -z $stray ]] || { echo "FAIL: files written outside build/: $stray" >&2; exit 1; }
echo "$ran commands ran"
