#!/usr/bin/env python3
"""MIDI port timing: plays a picture of SECONDS (default 60) into a JACK MIDI input of a
dummy-driver server of its own and compares when each column's events arrived, by JACK's frame
times, with the column's time; also the CPU the player used while playing.

    bench/midiport-timing.py [PICTONE] [SECONDS] [PERIOD...]

PICTONE defaults to build/default/pictone; the periods (frames at 48 kHz) default to 64 and 256.
RtMidi's JACK output puts every event at the start of the period after it was sent, so an event
arrives up to one period after its time: at 256 frames that is 5.3 ms, at 64 frames 1.3 ms.
"""
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "playback"))
from jackmidi import JackServer, MidiDump  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
pictone = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "default",
                                                             "pictone")
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
periods = [int(p) for p in sys.argv[3:]] or [64, 256]
mididump = os.path.join(here, "..", "tests", "cli", "mididump.py")


def write_bmp(path, rows):
    import struct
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


def main():
    work = tempfile.mkdtemp(prefix="pictone-midiport-")
    # 6 rows of 4 colours at random: every column strikes and releases something. At tempo 113
    # a 1/32 column lasts 66.37 ms, no whole number of periods, so that events fall anywhere in
    # a period.
    columns = int(seconds / (240 / 32 / 113))
    rng = random.Random(1)
    colours = [(250, 250, 250), (200, 0, 0), (0, 160, 0), (0, 0, 200)]
    rows = [[colours[rng.randrange(4)] for _ in range(columns)] for _ in range(6)]
    picture = os.path.join(work, "timing.bmp")
    write_bmp(picture, rows)
    for period in periods:
        with JackServer(f"pictone-bench-{os.getpid()}-{period}", period=period) as server:
            with MidiDump(server) as dump:
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                started = time.monotonic()
                result = subprocess.run([pictone, "-p", "113", "-P", dump.port, picture], env=server.env,
                                        capture_output=True, text=True)
                wall = time.monotonic() - started
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                received = dump.stop()
        if result.returncode != 0:
            print(result.stderr, end="")
            return 1
        # Column c starts at c × 60 ms; the first column's events set where the clock starts.
        events = [(frame, m) for frame, m in received if m[0] & 0xF0 == 0x90]
        midi = os.path.join(work, "timing.mid")
        subprocess.run([pictone, "-p", "113", "-o", midi, picture], check=True, env=server.env)
        lines = subprocess.run([sys.executable, mididump, midi], capture_output=True, text=True,
                               check=True).stdout.split("\n")
        division = int(lines[0].split()[2])
        tempo = next(int(l.split()[3]) for l in lines if l.startswith("tempo"))
        ticks = sorted((int(l.split()[2]), i) for i, l in enumerate(lines) if l.startswith("note"))
        if len(ticks) != len(events):
            print(f"period {period}: {len(events)} note events received, {len(ticks)} in the file")
            return 1
        times = [t * tempo / division / 1e6 for t, _ in ticks]
        arrived = [frame / server.rate for frame, _ in events]
        # How late each event arrived after its time, with the first event's lateness as 0.
        offset = min(a - t for a, t in zip(arrived, times))
        late = [(a - t - offset) * 1000 for a, t in zip(arrived, times)]
        n = len(late)
        # Drift: the slope of lateness against time, as ms over the whole run.
        mean_t = sum(times) / n
        mean_l = sum(late) / n
        slope = sum((t - mean_t) * (l - mean_l) for t, l in zip(times, late)) / sum(
            (t - mean_t) ** 2 for t in times)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        period_ms = period / server.rate * 1000
        print(f"period {period} frames ({period_ms:.2f} ms): {n} note events over {times[-1]:.1f} s;"
              f" lateness after the earliest: max {max(late):.2f} ms, mean {mean_l:.2f} ms,"
              f" {sum(1 for l in late if l <= 2.0) * 100 / n:.1f} % within 2 ms;"
              f" drift {slope * times[-1]:+.3f} ms over the run;"
              f" pictone's CPU {cpu:.2f} s in {wall:.1f} s ({cpu * 100 / wall:.2f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
