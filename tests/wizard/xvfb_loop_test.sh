#!/usr/bin/env bash
# The loop as a user plays it, under a virtual X server, with real key presses: a click on column
# 3 of the picture, Shift+Right twice (columns 3 to 5 selected), Shift+L and Space play the
# selection in a loop on ALSA's default device (ALSA's file plugin, set up by an .asoundrc in a
# temporary HOME). The plugin writes as fast as it is given samples, and a loop never ends, so it
# writes into a FIFO whose reader keeps the first seconds of each play and drops the rest. Over three wraps the device gets, sample for sample, the WAV file that the batch
# run with -C 3-5 -r 3 writes. L then loops the whole piece, whose passes are those of the batch
# run with -r 3; Escape clears the selection and leaves the window open and playing; Space stops,
# and the next Escape cancels with status 0.
set -u
pictone=$1
workdir=$(mktemp -d)
trap 'kill "$xvfb" "$reader" 2>/dev/null; kill "$pid" 2>/dev/null; rm -rf "$workdir"' EXIT
pid=""
reader=""

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$workdir/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$workdir/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANG LC_ALL LC_MESSAGES
export XDG_RUNTIME_DIR="$workdir"
# No session bus: without one, Qt's accessibility bridge may wait forever on D-Bus's autolaunch.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-bus"
# What the wizard remembers stays in the work folder.
export XDG_CONFIG_HOME="$workdir/config"

fail() {
    echo "FAIL: $*"
    exit 1
}

# 12 columns of 8 rows, white (silent with -T) around a red and a blue line that differ from
# column to column.
python3 - "$workdir/pic.bmp" <<'PY'
import struct, sys
width, height = 12, 8
rows = []
for y in range(height):  # top row first
    row = b""
    for x in range(width):
        red = (x * 3 + y) % 5 == 0
        blue = y == 7 - (x * 5 % 8)
        row += bytes((255, 0, 0)) if blue else bytes((0, 0, 255)) if red else bytes((255, 255, 255))
    rows.append(row + b"\0" * (-len(row) % 4))
pixels = b"".join(reversed(rows))
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
# Sixteenth notes at 225 quarter notes a minute: 2,940 samples a column.
timing=(-T -l 16 -p 225)
(unset DISPLAY
 "$pictone" "${timing[@]}" -C 3-5 -r 3 -o "$workdir/range.wav" "$workdir/pic.bmp" &&
     "$pictone" "${timing[@]}" -r 3 -o "$workdir/whole.wav" "$workdir/pic.bmp") ||
    fail "the batch conversions failed"

mkdir -p "$workdir/home"
mkfifo "$workdir/home/OUT.fifo"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s/OUT.fifo"; format "raw" }\n' \
    "$workdir/home" >"$workdir/home/.asoundrc"
# Each play opens the device anew: the first 4 MB of each go to OUT.raw, one play after the
# other; OUT.count says how many bytes have come so far. A quit file ends the reader.
python3 - "$workdir/home" <<'PY' &
import os, sys
home = sys.argv[1]
total = 0
def tell():
    with open(os.path.join(home, "OUT.count.tmp"), "w") as count:
        count.write(str(total))
    os.replace(os.path.join(home, "OUT.count.tmp"), os.path.join(home, "OUT.count"))
with open(os.path.join(home, "OUT.raw"), "wb") as out:
    while not os.path.exists(os.path.join(home, "quit")):
        with open(os.path.join(home, "OUT.fifo"), "rb") as fifo:
            kept, chunks = 4 << 20, 0
            while chunk := fifo.read(65536):
                if kept > 0:
                    out.write(chunk[:kept])
                    out.flush()
                    kept -= min(kept, len(chunk))
                total += len(chunk)
                chunks += 1
                if chunks % 4 == 0:
                    tell()
            tell()
PY
reader=$!
HOME="$workdir/home" "$pictone" -W "${timing[@]}" "$workdir/pic.bmp" \
    >"$workdir/stdout" 2>"$workdir/stderr" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^pictone$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window titled pictone"
sleep 0.5
# The picture's top-left corner is at (16, 96) of the window; 8 rows zoomed 12 times.
xdotool mousemove --window "$window" $((16 + 3 * 12 + 6)) $((96 + 30)) click 1 2>/dev/null
sleep 0.3
xdotool windowfocus "$window" 2>/dev/null
xdotool key shift+Right shift+Right shift+l space 2>/dev/null
for _ in $(seq 50); do [ -s "$workdir/home/OUT.raw" ] && break; sleep 0.1; done
sleep 1.5
[ -s "$workdir/home/OUT.raw" ] || fail "Play sent nothing to the device"
xdotool key l 2>/dev/null
sleep 4
xdotool key Escape 2>/dev/null
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the first Escape closed the window instead of clearing"
# Still playing: the device still takes samples (within a few seconds, for a loaded machine).
size=$(cat "$workdir/home/OUT.count")
grew=""
for _ in $(seq 50); do
    sleep 0.1
    [ "$(cat "$workdir/home/OUT.count")" -gt "$size" ] && grew=yes && break
done
[ -n "$grew" ] || fail "Escape stopped the music"
xdotool key space 2>/dev/null
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the window closed before the last Escape"
xdotool key Escape 2>/dev/null
status=0
timeout 20 tail --pid="$pid" -f /dev/null
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "Escape ended with status $status"
touch "$workdir/home/quit"
: >"$workdir/home/OUT.fifo"
wait "$reader"
reader=""

python3 - "$workdir/range.wav" "$workdir/whole.wav" "$workdir/home/OUT.raw" <<'PY' ||
import sys
column = 2 * 2940  # bytes
range_wav, whole_wav, raw = (open(path, "rb").read() for path in sys.argv[1:])
# Three passes of the three columns, from the start of the sound.
three = range_wav[44:44 + 9 * column]
at = raw.find(three)
if len(three) != 9 * column or at < 0 or raw[:at].strip(b"\0") != b"":
    sys.exit("the loop's three wraps are not the batch range played three times")
# A pass of the whole piece with the one before ringing into it: the batch run's second pass.
second = whole_wav[44 + 12 * column:44 + 24 * column]
if len(second) != 12 * column or raw.find(second, at + len(three)) < 0:
    sys.exit("L did not loop the whole piece as the batch run repeats it")
PY
    fail "what Play played differs from the batch files"
if [ -s "$workdir/stdout" ] || grep -qv '^QStandardPaths' "$workdir/stderr"; then
    cat "$workdir/stdout" "$workdir/stderr"
    fail "pictone wrote to the console"
fi

echo "1 passed, 0 failed"
