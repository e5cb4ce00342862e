#!/usr/bin/env bash
# What a run loads: a conversion to every kind of file loads neither FluidSynth, PortAudio, JACK,
# ALSA, RtMidi, Qt Widgets, Qt Gui nor the window module, and only compressed sound loads
# libsndfile; a sound bank loads FluidSynth (and still no window library). A program whose window module is missing says so for the wizard, and writes
# the messages it would show as dialogs to the console.
#   libraries_test.sh PICTONE SOURCE_DIR
set -euo pipefail
pictone=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
late='libfluidsynth|libportaudio|libjack|libasound|librtmidi|libQt6Widgets|libQt6Gui|pictone-window'
failed=0

# The libraries the loader maps while pictone runs with the given arguments (LD_DEBUG=files
# names each file it opens).
loaded() {
    env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
        "$pictone" "$@" >/dev/null 2>&1 || { echo "FAIL: pictone $* failed" >&2; failed=1; }
    grep -ho 'file=[^ ]*' "$work"/ld.* | sort -u
    rm -f "$work"/ld.*
}

# Every kind of output, and no output at all (help). Only compressed sound loads libsndfile.
for output in heart.mus heart.mid heart.wav heart.aiff heart.musicxml heart.mxl heart.flac; do
    libraries=$(loaded -T -o "$work/$output" "$source/examples/heart.bmp")
    [[ -n $libraries ]] || { echo "FAIL: no libraries seen for $output" >&2; failed=1; }
    unused="$late|libsndfile"
    if [[ $output == *.flac ]]; then
        unused=$late
        grep -q libsndfile <<<"$libraries" ||
            { echo "FAIL: FLAC does not load libsndfile" >&2; failed=1; }
    fi
    if grep -E "$unused" <<<"$libraries"; then
        echo "FAIL: the conversion to $output loads the libraries above" >&2
        failed=1
    fi
done
if loaded --help | grep -E "$late|libsndfile"; then
    echo "FAIL: --help loads the libraries above" >&2
    failed=1
fi

# Through a sound bank: FluidSynth, but no window.
libraries=$(loaded -T -b default -o "$work/bank.wav" "$source/examples/heart.bmp")
grep -q libfluidsynth <<<"$libraries" || { echo "FAIL: a bank does not load FluidSynth" >&2; failed=1; }
if grep -E 'libQt6Widgets|libportaudio|pictone-window' <<<"$libraries"; then
    echo "FAIL: a conversion through a bank loads the libraries above" >&2
    failed=1
fi

# The program alone in a folder, with a display named (none is reached): the module is looked for
# when the first dialog or the window is wanted.
mkdir "$work/alone"
cp "$pictone" "$work/alone/pictone"
run_alone() {
    status=0
    error=$(cd "$work/alone" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:98 \
        ./pictone "$@" 2>&1 >/dev/null) || status=$?
}
run_alone -W
[[ $status -eq 1 && $error == "Error: The wizard window cannot be opened: "*pictone-window.so* ]] ||
    { echo "FAIL: the wizard without its module: status $status, $error" >&2; failed=1; }
run_alone missing.bmp
[[ $status -eq 1 && $error == "Error: File not found." ]] ||
    { echo "FAIL: a dialog's message without the module: status $status, $error" >&2; failed=1; }
exit $failed
