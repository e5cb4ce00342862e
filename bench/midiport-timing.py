#!/usr/bin/env python3
"""MIDI port timing: plays a picture of SECONDS (default 60) into a JACK MIDI input of a
dummy-driver server of its own and compares when each column's events arrived, by JACK's frame
times, with the column's time; also the CPU the player used while playing.

    bench/midiport-timing.py [PICTONE] [MIDIRECEIVER] [SECONDS] [PERIOD...]

PICTONE defaults to build/default/pictone, MIDIRECEIVER (bench/midireceiver.cpp, which gives each
event's frame and that frame's time on JACK's clock) to build/bench/bench/midireceiver; the
periods (frames at 48 kHz) default to 64 and 256.
pictone's JACK output writes each event at the frame of its time, one period and a small margin
later, so that the lateness (the earliest event's taken as 0) stays near 0 whatever the period; an
output that put every event at the start of the next period would be up to one period late (5.3 ms
at 256 frames). Run it with the Python that has mido (/usr/bin/python3 on Debian).
"""
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "playback"))
from jackmidi import JackServer  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
pictone = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "default",
                                                             "pictone")
receiver = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "build", "bench",
                                                               "bench", "midireceiver")
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
periods = [int(p) for p in sys.argv[4:]] or [64, 256]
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
    try:
        return measure(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(work):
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
            out = os.path.join(work, f"received-{period}.txt")
            reader = subprocess.Popen([receiver, "timing", out], env=server.env)
            while "timing:input" not in server.ports():
                time.sleep(0.05)
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            started = time.monotonic()
            result = subprocess.run([pictone, "-p", "113", "-P", "timing:input", picture],
                                    env=server.env, capture_output=True, text=True)
            wall = time.monotonic() - started
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            time.sleep(0.2)
            reader.send_signal(signal.SIGTERM)
            reader.wait(10)
            received = []
            with open(out) as f:
                for line in f:
                    words = line.split()
                    received.append((int(words[0]), int(words[1]), [int(b, 16) for b in words[2:]]))
        if result.returncode != 0:
            print(result.stderr, end="")
            return 1
        # Column c starts at c × 60 ms; the first column's events set where the clock starts.
        events = [(frame, usecs, m) for frame, usecs, m in received if m[0] & 0xF0 == 0x90]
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
        arrived = [usecs / 1e6 for _, usecs, _ in events]
        frames = [frame / server.rate for frame, _, _ in events]
        n = len(times)

        # How late each event arrived after its time, the earliest event's lateness taken as 0.
        def lateness(clock):
            offset = min(a - t for a, t in zip(clock, times))
            return [(a - t - offset) * 1000 for a, t in zip(clock, times)]

        def stats(late):
            within = sum(1 for l in late if l <= 2.0) * 100 / n
            half = len(late) // 2
            drift = sum(late[half:]) / (n - half) - sum(late[:half]) / half
            return (f"max {max(late):.2f} ms, mean {sum(late) / n:.2f} ms, {within:.1f} % within"
                    f" 2 ms; second half {drift:+.2f} ms later than the first")

        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        period_ms = period / server.rate * 1000
        print(f"period {period} frames ({period_ms:.2f} ms): {n} note events over {times[-1]:.1f} s")
        print(f"  by the frames' times on JACK's clock: {stats(lateness(arrived))}")
        print(f"  by the frames counted at {server.rate} Hz: {stats(lateness(frames))}")
        print(f"  pictone's CPU {cpu:.2f} s in {wall:.1f} s ({cpu * 100 / wall:.2f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
