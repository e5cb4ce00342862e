"""Playing into an ALSA sequencer port: the kernel's "Midi Through" port takes the music and the
run ends with status 0. Where there is no sequencer (/dev/snd/seq), the test says so and is
skipped (status 77).

Usage: alsa_midi_test.py PICTONE PICTURE
"""
import os
import subprocess
import sys

PICTONE, PICTURE = sys.argv[1:3]

if not os.path.exists("/dev/snd/seq"):
    print("skipped: this machine has no ALSA sequencer (/dev/snd/seq)")
    sys.exit(77)
env = dict(os.environ, JACK_DEFAULT_SERVER="pictone-no-server")
for variable in ("DISPLAY", "WAYLAND_DISPLAY"):
    env.pop(variable, None)
result = subprocess.run([PICTONE, "-p", "600", "-P", "Midi Through", PICTURE], env=env,
                        capture_output=True, text=True, timeout=60)
print(result.stderr, end="")
ok = result.returncode == 0 and result.stderr == ""
print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
sys.exit(0 if ok else 1)
