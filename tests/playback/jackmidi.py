"""A JACK server of a test's own on the dummy driver, and a reader of what reaches a MIDI input.

Used by the MIDI port tests and the timing benchmark: the server runs without a sound card, under a
name of its own (so that tests and a desktop's server never meet), and its files in /dev/shm go
with it. jack_midi_dump reads a port's events with their frame times.
"""
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time


class JackServer:
    def __init__(self, name, period=256, rate=48000):
        self.name = name
        self.rate = rate
        self.period = period
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=name, JACK_NO_START_SERVER="1")
        for variable in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(variable, None)
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["jackd", "--no-realtime", "-n", self.name, "-d", "dummy", "-r", str(self.rate),
             "-p", str(self.period)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        deadline = time.monotonic() + 10
        while subprocess.run(["jack_lsp"], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.__exit__(None, None, None)
                raise RuntimeError("jackd did not start")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        # A server that was killed leaves its segments and semaphores behind.
        for path in glob.glob("/dev/shm/*_" + self.name + "_*"):
            try:
                os.remove(path)
            except OSError:
                pass

    def ports(self):
        out = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True).stdout
        return out.split("\n")


class MidiDump:
    """jack_midi_dump as client CLIENT: its port CLIENT:input records every event it receives."""

    def __init__(self, server, client="dumper"):
        self.server = server
        self.client = client
        self.port = client + ":input"
        self.process = None

    def __enter__(self):
        # Into a file, not a pipe: a full pipe would stall the reader, which then drops events.
        self.output = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            ["stdbuf", "-oL", "jack_midi_dump", "-a", self.client], env=self.server.env,
            stdout=self.output, stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + 10
        while self.port not in self.server.ports():
            if time.monotonic() > deadline:
                raise RuntimeError("jack_midi_dump did not start")
            time.sleep(0.05)
        return self

    def wait_for_strike(self, timeout=20):
        """Waits until a note has been struck on the port; answers whether one was."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # Read without moving the offset that the reader writes at.
            text = os.pread(self.output.fileno(), 1 << 20, 0).decode(errors="replace")
            if re.search(r": 9[0-9a-f] [0-9a-f]{2} (?!00)[0-9a-f]{2}", text):
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        """Ends the reader; answers [(frame, [byte, ...])] for every event it received."""
        time.sleep(0.2)  # what was sent last reaches the reader at the next period
        self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=10)
        self.output.seek(0)
        out = self.output.read()
        events = []
        for line in out.split("\n"):
            match = re.match(r"\s*(\d+):((?: [0-9a-f]{2})+)", line)
            if match:
                events.append((int(match.group(1)), [int(b, 16) for b in match.group(2).split()]))
        return events

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()


def file_events(mididump, path):
    """The channel events of a MIDI file as mido reads it, merged by time (the tracks in their
    order at the same time): [(seconds, [byte, ...])]."""
    lines = subprocess.run([sys.executable, mididump, path], capture_output=True, text=True,
                           check=True).stdout.split("\n")
    division = int(lines[0].split()[2])
    tempo = None
    events = []
    for order, line in enumerate(lines[1:]):
        words = line.split()
        if not words:
            continue
        if words[0] == "tempo":
            tempo = int(words[3])
        elif words[0] in ("program", "control", "note"):
            track, tick, channel = int(words[1]), int(words[2]), int(words[3])
            numbers = [int(w) for w in words[4:]]
            status = {"program": 0xC0, "control": 0xB0, "note": 0x90}[words[0]] | channel
            events.append((tick, track, order, [status] + numbers))
    events.sort(key=lambda e: e[0])  # stable: the tracks stay in order at the same tick
    return [(tick * tempo / division / 1e6, message) for tick, _, _, message in events]


def same_message(received, expected):
    """A note-on of velocity 0 and a note-off are the same release."""
    def norm(m):
        if m[0] & 0xF0 == 0x80:
            return [0x90 | m[0] & 0x0F, m[1], 0]
        return m
    return norm(received) == norm(expected)


def balance(events):
    """Strikes less releases of every (channel, key), and the channels that had All Notes Off."""
    keys = {}
    all_off = set()
    for _, m in events:
        kind, channel = m[0] & 0xF0, m[0] & 0x0F
        if kind in (0x80, 0x90):
            keys[(channel, m[1])] = keys.get((channel, m[1]), 0) + (
                1 if kind == 0x90 and m[2] > 0 else -1)
        elif kind == 0xB0 and m[1] == 123:
            all_off.add(channel)
    return keys, all_off
