"""Playing into a JACK MIDI port (JACK's dummy driver, a server of this test's own): what arrives
is the MIDI file's events in order; Ctrl+C and a kill release every key; a port that goes away
and a missing server end with an error naming the port; pictone's own port can be connected to.

Usage: jack_midi_test.py PICTONE MIDIDUMP EXAMPLES_DIR WORK_DIR
"""
import os
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jackmidi import JackServer, MidiDump, balance, file_events, same_message  # noqa: E402

PICTONE, MIDIDUMP, EXAMPLES, WORK = sys.argv[1:5]
failures = []
passed = 0


def check(condition, what):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(what)
        print("FAILED:", what)


def write_bmp(path, rows):
    """A 24-bit BMP of rows of (r, g, b) pixels, top row first."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    data = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def run(server, args, **kw):
    return subprocess.run([PICTONE] + args, env=server.env, capture_output=True, text=True,
                          timeout=120, **kw)


def long_picture():
    """Three colours on three rows, each a long note broken now and then: half a minute."""
    path = os.path.join(WORK, "long.bmp")
    colours = [(200, 0, 0), (0, 200, 0), (0, 0, 200)]
    rows = [[colours[y] if x % 50 != 49 else (255, 255, 255) for x in range(500)]
            for y in range(3)]
    write_bmp(path, rows)
    return path


def events_equal_the_files(server):
    cases = [("chords.bmp", []), ("heart.bmp", []), ("scale.bmp", []), ("rainbow17.bmp", []),
             ("chords.bmp", ["-H"]), ("rainbow17.bmp", ["-H", "-i", "A:flute:v90,O:33"]),
             # A range of columns played again and again: every wrap as the file has it.
             ("heart.bmp", ["-C", "2-6", "-r", "3"]), ("chords.bmp", ["-H", "-C", "1+4", "-r", "2"])]
    drums = run(server, ["-i", "A:drums", "-o", os.path.join(WORK, "drums.mid"),
                         os.path.join(EXAMPLES, "chords.bmp")])
    if drums.returncode == 0:
        cases.append(("chords.bmp", ["-i", "A:drums"]))
        cases.append(("chords.bmp", ["-i", "A:drums,B:drums", "-C", "0-4", "-r", "2"]))
    else:
        print("skipped: the drum picture (this build has no drums instrument)")
    for name, options in cases:
        picture = os.path.join(EXAMPLES, name)
        options = options + ["-p", "600"]
        midi = os.path.join(WORK, "expected.mid")
        written = run(server, options + ["-o", midi, picture])
        check(written.returncode == 0, f"{name} {options}: the MIDI file is written")
        expected = file_events(MIDIDUMP, midi)
        # A loaded machine can make the dummy driver skip a reader's period, and its events with
        # it (seen under AddressSanitizer): a run that lost events is tried again, twice at most.
        for attempt in range(3):
            with MidiDump(server) as dump:
                played = run(server, options + ["-P", dump.port, picture])
                received = dump.stop()
            if len(received) == len(expected) or played.returncode != 0:
                break
            print(f"{name} {options}: {len(received)} of {len(expected)} events arrived; again")
        what = f"{name} {options}"
        check(played.returncode == 0 and played.stderr == "" and played.stdout == "",
              f"{what}: plays to the end quietly ({played.returncode}, {played.stderr!r})")
        check(len(received) == len(expected),
              f"{what}: {len(received)} events received, {len(expected)} in the file")
        check(all(same_message(r[1], e[1]) for r, e in zip(received, expected)),
              f"{what}: the events are the file's, in order")


def signals_release_every_key(server):
    picture = long_picture()
    for sig in (signal.SIGINT, signal.SIGTERM):
        with MidiDump(server) as dump:
            process = subprocess.Popen([PICTONE, "-P", dump.port, picture], env=server.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            check(dump.wait_for_strike(), f"signal {sig.name}: a note sounds before it")
            time.sleep(0.3)
            process.send_signal(sig)
            out, err = process.communicate(timeout=10)
            received = dump.stop()
        keys, all_off = balance(received)
        what = f"signal {sig.name}"
        check(process.returncode == -sig, f"{what}: ends as the signal asks ({process.returncode})")
        check(err == "", f"{what}: nothing on standard error ({err!r})")
        check(any(m[0] & 0xF0 == 0x90 and m[2] > 0 for _, m in received), f"{what}: notes sounded")
        check(all(v == 0 for v in keys.values()), f"{what}: every key is released ({keys})")
        used = {m[0] & 0x0F for _, m in received}
        check(all_off == used, f"{what}: All Notes Off on the channels used ({all_off})")


def a_port_that_goes_away(server):
    picture = long_picture()
    with MidiDump(server, "vanishing") as dump:
        process = subprocess.Popen([PICTONE, "-P", "vanishing", picture], env=server.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        check(dump.wait_for_strike(), "a port that goes away: a note sounds before it goes")
        dump.process.kill()
        dump.process.wait()
        out, err = process.communicate(timeout=20)
    check(process.returncode == 1, f"a port that goes away: exit 1 ({process.returncode})")
    check(err == 'Error: The score cannot be played: the MIDI port "vanishing:input" is gone\n',
          f"a port that goes away: the error names it ({err!r})")


def a_missing_port_or_server(server):
    picture = os.path.join(EXAMPLES, "chords.bmp")
    with MidiDump(server):
        missing = run(server, ["-P", "synth", picture])
    check(missing.returncode == 1 and missing.stderr ==
          'Error: MIDI port "synth" not found; the MIDI ports are "dumper:input".\n',
          f"a missing port: exit 1 and the ports listed ({missing.returncode}, {missing.stderr!r})")
    # -P plays instead of writing what -o names: -V says so.
    both = run(server, ["-V", "-o", os.path.join(WORK, "not.mid"), "-P", "synth", picture])
    check(both.stderr.startswith(
        'Warning: Commandline options conflict between "-o" and "-P".\nError: MIDI port "synth"')
          and not os.path.exists(os.path.join(WORK, "not.mid")),
          f"-o with -P: a warning, and no file ({both.stderr!r})")
    env = dict(server.env, JACK_DEFAULT_SERVER=server.name + "-none")
    none = subprocess.run([PICTONE, "-P", "synth", picture], env=env, capture_output=True,
                          text=True, timeout=60)
    check(none.returncode == 1 and none.stderr == 'Error: MIDI port "synth" not found: neither '
          'the ALSA sequencer nor a JACK server runs.\n',
          f"no server: exit 1 and why ({none.returncode}, {none.stderr!r})")


def the_own_port(server):
    picture = long_picture()
    with MidiDump(server) as dump:
        process = subprocess.Popen([PICTONE, "-P", "pictone", picture], env=server.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 10
        while "pictone:pictone" not in server.ports() and time.monotonic() < deadline:
            time.sleep(0.05)
        connected = subprocess.run(["jack_connect", "pictone:pictone", dump.port],
                                   env=server.env, capture_output=True).returncode == 0
        dump.wait_for_strike()
        time.sleep(0.3)
        process.send_signal(signal.SIGTERM)
        process.communicate(timeout=10)
        received = dump.stop()
    keys, all_off = balance(received)
    check(connected, "the own port: a program connects to pictone:pictone")
    check(any(m[0] & 0xF0 == 0x90 and m[2] > 0 for _, m in received),
          "the own port: what plays arrives")
    # Notes struck before the connection are released after it: nothing is left sounding.
    used = {m[0] & 0x0F for _, m in received}
    check(all(v <= 0 for v in keys.values()) and all_off == used and len(used) == 4,
          f"the own port: every key released at the stop ({keys}, {all_off})")


def main():
    os.makedirs(WORK, exist_ok=True)
    with JackServer(f"pictone-test-{os.getpid()}") as server:
        events_equal_the_files(server)
        signals_release_every_key(server)
        a_port_that_goes_away(server)
        a_missing_port_or_server(server)
        the_own_port(server)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
