#!/usr/bin/env bash
# The wizard as a user meets it, under a virtual X server: `pictone -W -o out.mus pic.bmp` opens a
# window titled "pictone" of at least 400 × 320 showing the bitmap page; Enter on each page walks
# it to Finish, which writes the same score as the batch conversion and ends with status 0. With a
# bitmap that does not load, the error dialog comes first and the wizard still opens. Play (its
# mnemonic Alt+L) plays the score on ALSA's default device, here ALSA's file plugin set up by an
# .asoundrc in a temporary HOME: the device gets the samples of the WAV file that Finish writes.
# A click on the picture's column k, then Play, plays the WAV's samples from column k on; Export
# on the last page writes the same MIDI file as the batch conversion and the window stays open.
set -u
pictone=$1
examples=$2
workdir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; kill "$pid" 2>/dev/null; rm -rf "$workdir"' EXIT
pid=""

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$workdir/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$workdir/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM LANG LC_ALL LC_MESSAGES
export XDG_RUNTIME_DIR="$workdir"
# No session bus: without one, Qt's accessibility bridge may wait forever on D-Bus's autolaunch.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-bus"

fail() {
    echo "FAIL: $*"
    exit 1
}

cp "$examples/scale.bmp" "$workdir/pic.bmp"
"$pictone" -W -o "$workdir/out.mus" "$workdir/pic.bmp" >"$workdir/stdout" 2>"$workdir/stderr" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^pictone$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window titled pictone"
sleep 0.5
read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/^WIDTH/ {w=$2} /^HEIGHT/ {h=$2} END {print w, h}')
[ "$width" -ge 400 ] && [ "$height" -ge 320 ] || fail "window is ${width}x${height}"

# The scale has 8 rows and 2 colours: the bitmap, transparency, offset and note type pages, then
# the build and the output page, where Enter is Finish.
for page in bitmap transparency offset notes; do
    kill -0 "$pid" 2>/dev/null || fail "pictone ended on the $page page"
    xdotool key --window "$window" Return 2>/dev/null
    sleep 0.4
done
kill -0 "$pid" 2>/dev/null || fail "pictone ended before the output page"
[ -e "$workdir/out.mus" ] && fail "the score was written before Finish"
xdotool key --window "$window" Return 2>/dev/null
status=0
timeout 20 tail --pid="$pid" -f /dev/null
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "pictone ended with status $status"
[ -s "$workdir/out.mus" ] || fail "Finish wrote no score"

(unset DISPLAY; "$pictone" -o "$workdir/batch.mus" "$workdir/pic.bmp") ||
    fail "the batch conversion failed"
cmp -s "$workdir/out.mus" "$workdir/batch.mus" || fail "the wizard's score differs from batch"
if [ -s "$workdir/stdout" ] || grep -qv '^QStandardPaths' "$workdir/stderr"; then
    cat "$workdir/stdout" "$workdir/stderr"
    fail "pictone wrote to the console"
fi

# A bitmap that does not load: its error comes first, then the wizard opens anyway; Escape is
# Cancel, which writes nothing and ends with status 0.
"$pictone" -W "$workdir/missing.bmp" >"$workdir/stdout" 2>"$workdir/stderr" &
pid=$!
dialog=$(timeout 20 xdotool search --sync --onlyvisible --class pictone 2>/dev/null | head -n 1)
[ -n "$dialog" ] || fail "no error dialog for a missing bitmap"
sleep 0.5
xdotool key --window "$dialog" Return 2>/dev/null
window=""
for _ in $(seq 40); do
    window=$(xdotool search --onlyvisible --name '^pictone$' 2>/dev/null | grep -vx "$dialog" | head -n 1)
    [ -n "$window" ] && break
    sleep 0.25
done
[ -n "$window" ] || fail "no wizard window after the error"
kill -0 "$pid" 2>/dev/null || fail "pictone ended after the error dialog"
sleep 0.3
xdotool key --window "$window" Escape 2>/dev/null
status=0
timeout 20 tail --pid="$pid" -f /dev/null
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "Cancel ended with status $status"
[ -e "$workdir/missing.mus" ] && fail "Cancel wrote a file"

# Play, then Finish with a WAV name.
mkdir -p "$workdir/home"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s/OUT.raw"; format "raw" }\n' \
    "$workdir/home" >"$workdir/home/.asoundrc"
HOME="$workdir/home" "$pictone" -W -l 4 -p 240 -o "$workdir/play.wav" "$workdir/pic.bmp" \
    >"$workdir/stdout" 2>"$workdir/stderr" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^pictone$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window for Play"
sleep 0.5
for page in bitmap transparency offset notes; do
    xdotool key --window "$window" Return 2>/dev/null
    sleep 0.4
done
# A shortcut needs the window focused and a real key press (XTEST), not a sent event.
xdotool windowfocus "$window" 2>/dev/null
xdotool key alt+l 2>/dev/null
for _ in $(seq 50); do [ -s "$workdir/home/OUT.raw" ] && break; sleep 0.1; done
sleep 1
[ -s "$workdir/home/OUT.raw" ] || fail "Play sent nothing to the device"
xdotool key --window "$window" Return 2>/dev/null
status=0
timeout 20 tail --pid="$pid" -f /dev/null
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "Finish after Play ended with status $status"
python3 - "$workdir/play.wav" "$workdir/home/OUT.raw" <<'PY' || fail "Play did not play the WAV's samples"
import sys
wav, raw = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
data = wav[44:]
at = raw.find(data)
sys.exit(0 if len(data) > 0 and at >= 0 and raw[:at].strip(b"\0") == b"" else 1)
PY
if [ -s "$workdir/stdout" ] || grep -qv '^QStandardPaths' "$workdir/stderr"; then
    cat "$workdir/stdout" "$workdir/stderr"
    fail "pictone wrote to the console while playing"
fi

# A click on column 6 of a picture whose first six columns are silent (white, with -T), then Play:
# the device gets the WAV's samples from column 6's first sample on (a quarter note at 240 a
# minute: 11,025 samples a column).
python3 - "$workdir/seek.bmp" <<'PY'
import struct, sys
width, height = 12, 8
rows = []
for y in range(height):  # top row first
    row = b""
    for x in range(width):
        red = x >= 6 and (x + y) % 5 == 0
        blue = x >= 6 and y == 7 - (x % 8)
        row += bytes((255, 0, 0)) if blue else bytes((0, 0, 255)) if red else bytes((255, 255, 255))
    rows.append(row + b"\0" * (-len(row) % 4))
pixels = b"".join(reversed(rows))
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
rm -f "$workdir/home/OUT.raw"
HOME="$workdir/home" "$pictone" -W -T -l 4 -p 240 -o "$workdir/seek.wav" "$workdir/seek.bmp" \
    >"$workdir/stdout" 2>"$workdir/stderr" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^pictone$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window for the click on the picture"
sleep 0.5
# The picture's top-left corner is at (16, 96) of the window; 8 rows zoomed 12 times.
xdotool mousemove --window "$window" $((16 + 6 * 12 + 6)) $((96 + 30)) click 1 2>/dev/null
sleep 0.3
xdotool windowfocus "$window" 2>/dev/null
xdotool key alt+l 2>/dev/null
for _ in $(seq 50); do [ -s "$workdir/home/OUT.raw" ] && break; sleep 0.1; done
sleep 2.5
[ -s "$workdir/home/OUT.raw" ] || fail "Play from a column sent nothing to the device"
# To the last page (the preview keeps Enter as Next), then Export as MIDI.
for page in bitmap transparency colour offset notes; do
    xdotool key --window "$window" Return 2>/dev/null
    sleep 0.4
done
# The last page comes after the score is built, which a loaded machine (or the sanitizer build)
# makes slow: Alt+E is pressed again until its save dialog shows.
export_dialog=""
for _ in $(seq 8); do
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key alt+e 2>/dev/null
    export_dialog=$(timeout 3 xdotool search --sync --onlyvisible --name '^Export As$' 2>/dev/null |
        head -n 1)
    [ -n "$export_dialog" ] && break
done
[ -n "$export_dialog" ] || fail "Alt+E on the last page showed no Export dialog"
sleep 0.5
xdotool windowfocus "$export_dialog" 2>/dev/null
xdotool type --delay 5 "$workdir/export.mid" 2>/dev/null
xdotool key Return 2>/dev/null
for _ in $(seq 50); do [ -s "$workdir/export.mid" ] && break; sleep 0.1; done
[ -s "$workdir/export.mid" ] || fail "Export wrote no MIDI file"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the window closed after Export"
(unset DISPLAY; "$pictone" -T -l 4 -p 240 -o "$workdir/batch.mid" "$workdir/seek.bmp") ||
    fail "the batch MIDI conversion failed"
cmp -s "$workdir/export.mid" "$workdir/batch.mid" || fail "the exported MIDI differs from batch"
xdotool windowfocus "$window" 2>/dev/null
xdotool key Return 2>/dev/null
status=0
timeout 20 tail --pid="$pid" -f /dev/null
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "Finish after Export ended with status $status"
python3 - "$workdir/seek.wav" "$workdir/home/OUT.raw" <<'PY' || fail "Play from column 6 did not play the WAV from there"
import sys
wav, raw = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
data = wav[44 + 2 * 6 * 11025:]
at = raw.find(data)
sys.exit(0 if len(data) > 0 and at >= 0 and raw[:at].strip(b"\0") == b"" else 1)
PY

echo "5 passed, 0 failed"
