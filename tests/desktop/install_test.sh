#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it.
#   install_test.sh tree     CMAKE BUILD_DIR SOURCE_DIR: the installed tree holds exactly the
#                            program, its catalogues and its desktop files
#   install_test.sh japanese CMAKE BUILD_DIR SOURCE_DIR: the installed program, run from there in
#                            Japanese, finds its catalogue and converts an example
set -euo pipefail

check=$1 cmake=$2 build=$3 source=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix/usr" >/dev/null

case $check in
tree)
    expected=(
        usr/bin/pictone
        usr/share/applications/pictone.desktop
        usr/share/bash-completion/completions/pictone
        usr/share/doc/pictone/changelog.gz
        usr/share/doc/pictone/copyright
        usr/share/icons/hicolor/128x128/apps/pictone.png
        usr/share/icons/hicolor/16x16/apps/pictone.png
        usr/share/icons/hicolor/32x32/apps/pictone.png
        usr/share/icons/hicolor/48x48/apps/pictone.png
        usr/share/icons/hicolor/64x64/apps/pictone.png
        usr/share/man/man1/pictone.1.gz
        usr/share/metainfo/pictone.metainfo.xml
        usr/share/pictone/po/pictone.de.po
        usr/share/pictone/po/pictone.ja.po
    )
    actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    if [[ $actual != "$(printf '%s\n' "${expected[@]}")" ]]; then
        diff <(printf '%s\n' "${expected[@]}") <(echo "$actual") >&2 || true
        fail "the installed tree differs from the list (- expected, + installed)"
    fi
    [[ -x $prefix/usr/bin/pictone ]] || fail "pictone is not executable"
    # The icons are PNG pictures of their size; the manual page is a gzip-compressed page.
    for size in 16 32 48 64 128; do
        info=$(file -b "$prefix/usr/share/icons/hicolor/${size}x${size}/apps/pictone.png")
        [[ $info == "PNG image data, $size x $size,"* ]] || fail "icon $size: $info"
    done
    gzip -dc "$prefix/usr/share/man/man1/pictone.1.gz" | grep -q '^\.TH PICTONE 1 ' ||
        fail "the manual page is not a compressed page"
    ;;
japanese)
    work=$prefix/work
    mkdir "$work"
    cp "$source/examples/heart.bmp" "$work/"
    run() { (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES \
        -u QT_QPA_PLATFORM LANG=ja_JP.UTF-8 "$prefix/usr/bin/pictone" "$@"); }

    run -T heart.bmp || fail "the conversion failed"
    cmp "$work/heart.mus" "$source/examples/expected/heart.mus" || fail "heart.mus differs"

    help=$(run --help) || fail "--help failed"
    [[ $(head -n 2 <<<"$help") == $'pictone - ビットマップ → Muse データファイル変換ツール\n使い方:' ]] ||
        fail "the help text is not Japanese: $help"

    status=0
    error=$(run -T missing.bmp 2>&1 >/dev/null) || status=$?
    [[ $status -eq 1 ]] || fail "a missing file gave status $status"
    [[ $error == "Error: ファイルが見つかりません。" ]] ||
        fail "the error message is not translated: $error"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "install $check: ok"
