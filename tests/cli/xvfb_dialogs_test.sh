#!/usr/bin/env bash
# With a display, messages are modal dialogs: the program waits on the dialog, prints nothing on the
# console, and Enter (OK) lets it end with the run's exit status. Runs under its own Xvfb server.
set -u
pictone=$1
workdir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$workdir"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$workdir/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$workdir/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANG LC_ALL LC_MESSAGES
export XDG_RUNTIME_DIR="$workdir"

failures=0
# expect_dialog EXPECTED_STATUS ARGS...: one dialog appears, Enter closes it, the program ends.
expect_dialog() {
    local expected=$1
    shift
    "$pictone" "$@" >"$workdir/out" 2>"$workdir/err" &
    local pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --class pictone 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        echo "FAIL: no dialog for pictone $*"
        kill "$pid" 2>/dev/null
        failures=$((failures + 1))
        return
    fi
    sleep 0.3
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: pictone $* did not wait for its dialog"
        failures=$((failures + 1))
    fi
    xdotool key --window "$window" Return 2>/dev/null
    local status=0
    timeout 20 tail --pid="$pid" -f /dev/null
    wait "$pid" || status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: pictone $* ended with $status, expected $expected"
        failures=$((failures + 1))
    fi
    if [ -s "$workdir/out" ] || grep -qv '^QStandardPaths' "$workdir/err"; then
        echo "FAIL: pictone $* wrote to the console:"
        cat "$workdir/out" "$workdir/err"
        failures=$((failures + 1))
    fi
}

expect_dialog 0 --help
expect_dialog 1 -q
expect_dialog 1 "$workdir/missing.bmp"

if [ "$failures" -eq 0 ]; then
    echo "3 passed, 0 failed"
    exit 0
fi
exit 1
