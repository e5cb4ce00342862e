#!/usr/bin/env bash
# Fetches the Debian source packages of the C libraries the page links (zlib, libpng) at the
# versions the native build links, into DEST, and checks them against web/build/sources.sha256.
# apt runs with a private configuration that adds deb-src lines for the system's own archives;
# the system's apt sources, lists and cache are left as they are.
# Usage: fetch-sources.sh DEST
set -euo pipefail

dest=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dest"
cd "$dest"

# The versions of the libraries the native build links, as Debian names them (libpng: the
# security update that installing libpng-dev on Debian 12 gives today).
packages=(zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u6)

if sha256sum --quiet --check "$here/sources.sha256" >/dev/null 2>&1; then
    echo "Sources present and checked in $dest"
else
    apt_dir="$dest/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
    # deb-src lines for every archive and suite the system's deb822 and one-line sources name.
    : >"$apt_dir/sources.list"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        awk '
            function flush() {
                if (uris != "" && types ~ /deb/) {
                    print "Types: deb-src\nURIs: " uris "\nSuites: " suites "\nComponents: " comps
                    if (signed != "") print "Signed-By: " signed
                    print ""
                }
                types = uris = suites = comps = signed = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types) }
            /^URIs:/ { uris = $0; sub(/^URIs:[ \t]*/, "", uris) }
            /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
            /^Components:/ { comps = $0; sub(/^Components:[ \t]*/, "", comps) }
            /^Signed-By:/ { signed = $0; sub(/^Signed-By:[ \t]*/, "", signed) }
            END { flush() }
        ' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >>"$apt_dir/sources.list"
    fi
    apt_options=(
        -o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "Debug::NoLocking=1"
        -o "APT::Sandbox::User=root"
    )
    apt-get "${apt_options[@]}" update -qq
    apt-get "${apt_options[@]}" source --download-only -qq "${packages[@]}"
    if ! sha256sum --quiet --check "$here/sources.sha256"; then
        echo "The downloaded sources do not match web/build/sources.sha256." >&2
        exit 1
    fi
fi

# Unpacked with Debian's patches applied, once.
for dsc in zlib_*.dsc libpng1.6_*.dsc; do
    name=${dsc%%_*}
    if [ ! -d "$name" ]; then
        rm -rf "$name.tmp"
        dpkg-source --no-check -x "$dsc" "$name.tmp" >/dev/null
        mv "$name.tmp" "$name"
    fi
done
