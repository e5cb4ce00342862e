#!/usr/bin/env bash
# With a display, a run started without a terminal shows its messages as modal dialogs: the
# program waits on the dialog, prints nothing on the console, and Enter (OK) lets it end with the
# run's exit status. A run whose standard error is a terminal (a pseudo-terminal made by `script`)
# answers in the terminal instead, as it does without a display, and never waits on a window.
# Runs under its own Xvfb server.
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
# No session bus: without one, Qt's accessibility bridge may wait forever on D-Bus's autolaunch.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-bus"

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

# expect_console ARGS...: in a terminal, with the display there, the program prints what it prints
# without a display (the terminal turns LF into CR LF) and ends with the same status, at once.
expect_console() {
    local expected_status=0
    env -u DISPLAY "$pictone" "$@" >"$workdir/expected" 2>&1 </dev/null || expected_status=$?
    local command
    command=$(printf '%q ' "$pictone" "$@")
    local status=0
    timeout 20 script -qec "$command" /dev/null </dev/null >"$workdir/terminal" 2>&1 || status=$?
    tr -d '\r' <"$workdir/terminal" >"$workdir/shown"
    if [ "$status" -ne "$expected_status" ]; then
        echo "FAIL: pictone $* in a terminal ended with $status, expected $expected_status"
        failures=$((failures + 1))
    fi
    if [ ! -s "$workdir/expected" ] || ! cmp -s "$workdir/expected" "$workdir/shown"; then
        echo "FAIL: pictone $* in a terminal printed:"
        cat "$workdir/shown"
        echo "expected:"
        cat "$workdir/expected"
        failures=$((failures + 1))
    fi
    if xdotool search --onlyvisible --class pictone >/dev/null 2>&1; then
        echo "FAIL: pictone $* in a terminal left a window"
        failures=$((failures + 1))
    fi
}

expect_dialog 0 --help
expect_dialog 1 -q
expect_dialog 1 "$workdir/missing.bmp"
expect_console --help
expect_console --version
expect_console -q
expect_console "$workdir/missing.bmp"

if [ "$failures" -eq 0 ]; then
    echo "7 passed, 0 failed"
    exit 0
fi
exit 1
