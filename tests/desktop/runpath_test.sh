#!/usr/bin/env bash
# Every program in the build tree has a run path without empty or relative entries: the loader
# reads an empty entry as the current folder, so a library left there would be loaded.
set -euo pipefail
build_dir=$1
checked=0
failed=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q $'\x7fELF' || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -z "$paths" ] && continue
    IFS=':' read -r -a entries <<< "$paths:"
    if [[ "$paths" == :* || "$paths" == *: || "$paths" == *::* ]]; then
        echo "empty run path entry in $file: [$paths]" >&2
        failed=1
        continue
    fi
    for entry in "${entries[@]}"; do
        if [[ "$entry" != /* && "$entry" != '$ORIGIN'* ]]; then
            echo "relative run path entry in $file: $entry" >&2
            failed=1
        fi
    done
done < <(find "$build_dir" -type f -perm -u+x ! -path '*/CMakeFiles/*' -print0)
echo "checked $checked programs"
[ -x "$build_dir/pictone" ] || { echo "no pictone in $build_dir" >&2; exit 1; }
exit $failed
