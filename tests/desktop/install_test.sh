#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it.
#   install_test.sh tree     CMAKE BUILD_DIR SOURCE_DIR: the installed tree holds exactly the
#                            program, its window module, its catalogues and its desktop files
#   install_test.sh japanese CMAKE BUILD_DIR SOURCE_DIR: the installed program, run from there in
#                            Japanese, finds its catalogue and converts an example
#   install_test.sh manual   CMAKE BUILD_DIR SOURCE_DIR: every example of the manual page but the
#                            wizard's runs as written with the installed program, in a new folder
#   install_test.sh launcher CMAKE BUILD_DIR SOURCE_DIR: the installed launcher's command line,
#                            given a bitmap as a file manager would, opens the wizard under a
#                            virtual X server with that bitmap loaded; Enter on every page saves
#                            its score beside the bitmap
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
        usr/libexec/pictone/pictone-window.so
        usr/share/applications/pictone.desktop
        usr/share/bash-completion/completions/pictone
        usr/share/doc/pictone/changelog.gz
        usr/share/doc/pictone/copyright
        usr/share/doc/pictone/examples/chords.bmp
        usr/share/doc/pictone/examples/heart.bmp
        usr/share/doc/pictone/examples/pixel.bmp
        usr/share/doc/pictone/examples/rainbow17.bmp
        usr/share/doc/pictone/examples/scale.bmp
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
manual)
    work=$prefix/work
    mkdir "$work"
    # The lines between .EX and .EE, as a reader would type them; the installed tree stands in for
    # /usr.
    mapfile -t examples < <(gzip -dc "$prefix/usr/share/man/man1/pictone.1.gz" |
        sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;p}' | sed 's/\\-/-/g')
    ((${#examples[@]} >= 5)) || fail "only ${#examples[@]} examples found"
    ran=0
    for example in "${examples[@]}"; do
        [[ $example == *" -W "* ]] && continue  # the wizard needs a display
        command=${example//\/usr\/share/$prefix\/usr\/share}
        if ! (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$prefix/usr/bin:$PATH" \
            bash -c "$command" >/dev/null 2>"$prefix/err"); then
            fail "example failed: $example: $(cat "$prefix/err")"
        fi
        ran=$((ran + 1))
    done
    [[ -s $work/heart.mus && -s $work/la.flac && -s $work/heart.mid ]] ||
        fail "the examples did not write their files: $(ls "$work")"
    echo "$ran examples ran"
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
launcher)
    work=$prefix/work
    mkdir "$work"
    cp "$source/examples/scale.bmp" "$work/my picture.bmp"
    # The Exec line, with %f replaced by the file and the program taken from the installed tree.
    exec_line=$(sed -n 's/^Exec=//p' "$prefix/usr/share/applications/pictone.desktop")
    [[ $exec_line == "pictone -W %f" ]] || fail "unexpected Exec line: $exec_line"
    read -r -a command <<<"$exec_line"
    command[0]=$prefix/usr/bin/pictone
    for i in "${!command[@]}"; do
        if [[ ${command[$i]} == "%f" ]]; then command[$i]="$work/my picture.bmp"; fi
    done

    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$prefix/display" 2>/dev/null &
    xvfb=$!
    pid=""
    trap 'kill "$xvfb" 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$prefix"' EXIT
    for _ in $(seq 50); do [ -s "$prefix/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$prefix/display")" XDG_RUNTIME_DIR=$prefix
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANG LC_ALL LC_MESSAGES
    # No session bus: without one, Qt's accessibility bridge may wait forever on D-Bus's autolaunch.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$prefix/no-bus"

    (cd "$work" && exec "${command[@]}") >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^pictone$' 2>/dev/null | head -n 1)
    [[ -n $window ]] || fail "the launcher opened no window titled pictone"
    sleep 0.5
    # The scale (8 rows, 2 colours) walks bitmap, transparency, offset and note type pages, then
    # the output page, where Enter is Finish. Next is enabled only when the bitmap loaded.
    for page in bitmap transparency offset notes output; do
        kill -0 "$pid" 2>/dev/null || fail "pictone ended before the $page page"
        xdotool key --window "$window" Return 2>/dev/null || true
        sleep 0.4
    done
    status=0
    timeout 20 tail --pid="$pid" -f /dev/null || true
    if kill -0 "$pid" 2>/dev/null; then fail "the wizard did not finish (was the bitmap loaded?)"; fi
    wait "$pid" || status=$?
    pid=""
    [[ $status -eq 0 ]] || fail "the wizard ended with status $status"
    [[ -s "$work/my picture.mus" ]] || fail "the wizard saved no score beside the bitmap"
    (unset DISPLAY; "$prefix/usr/bin/pictone" -o "$work/batch.mus" "$work/my picture.bmp") ||
        fail "the batch conversion failed"
    cmp -s "$work/my picture.mus" "$work/batch.mus" || fail "the wizard's score differs from batch"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "install $check: ok"
