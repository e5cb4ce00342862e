#!/usr/bin/env python3
"""Writes the sound bank fuzzer's seeds into corpus/soundbank beside this script: small SoundFont 2
banks made here, with global zones, key and velocity ranges, a preset of another bank and a silent
sample. Run it again after changing it; the seeds are committed."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "soundbank")


def chunk(name, data):
    return name + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def name20(text):
    return text.encode().ljust(20, b"\0")


def gen(oper, low, high=None):
    if high is None:
        return struct.pack("<HH", oper, low)
    return struct.pack("<HBB", oper, low, high)


def bank(presets, instruments, low_bytes=False):
    """presets: [(name, program, bank, [zone generators...])]; instruments: [(name, [zones])]."""
    phdr = pbag = pgen = b""
    bag = gens = 0
    for name, program, number, zones in presets:
        phdr += name20(name) + struct.pack("<HHHIII", program, number, bag, 0, 0, 0)
        for zone in zones:
            pbag += struct.pack("<HH", gens, 0)
            pgen += b"".join(zone)
            gens += len(zone)
            bag += 1
    phdr += name20("EOP") + struct.pack("<HHHIII", 0, 0, bag, 0, 0, 0)
    pbag += struct.pack("<HH", gens, 0)
    pgen += struct.pack("<HH", 0, 0)
    inst = ibag = igen = b""
    bag = gens = 0
    for name, zones in instruments:
        inst += name20(name) + struct.pack("<H", bag)
        for zone in zones:
            ibag += struct.pack("<HH", gens, 0)
            igen += b"".join(zone)
            gens += len(zone)
            bag += 1
    inst += name20("EOI") + struct.pack("<H", bag)
    ibag += struct.pack("<HH", gens, 0)
    igen += struct.pack("<HH", 0, 0)
    samples = struct.pack("<64h", *([0] * 64))
    shdr = name20("silence") + struct.pack("<IIIIIBbHH", 0, 16, 4, 12, 44100, 60, 0, 0, 1)
    shdr += name20("EOS") + struct.pack("<IIIIIBbHH", 0, 0, 0, 0, 0, 0, 0, 0, 0)
    pmod = imod = b"\0" * 10
    # The low bytes of 24-bit samples (version 2.04): a byte a sample, rounded up to even.
    sdta = [chunk(b"smpl", samples)] + ([chunk(b"sm24", b"\0" * 64)] if low_bytes else [])
    body = b"sfbk" + riff_list(b"INFO", chunk(b"ifil", struct.pack("<HH", 2, 4 if low_bytes else 1)),
                               chunk(b"INAM", b"seed\0\0")) + \
        riff_list(b"sdta", *sdta) + \
        riff_list(b"pdta", chunk(b"phdr", phdr), chunk(b"pbag", pbag), chunk(b"pmod", pmod),
                  chunk(b"pgen", pgen), chunk(b"inst", inst), chunk(b"ibag", ibag),
                  chunk(b"imod", imod), chunk(b"igen", igen), chunk(b"shdr", shdr))
    return b"RIFF" + struct.pack("<I", len(body)) + body


KEYS, VELOCITIES, INSTRUMENT, SAMPLE = 43, 44, 41, 53
seeds = {
    "one-preset.sf2": bank([("Piano", 0, 0, [[gen(INSTRUMENT, 0)]])],
                           [("piano", [[gen(KEYS, 21, 108), gen(SAMPLE, 0)]])]),
    "24-bit.sf2": bank([("Piano", 0, 0, [[gen(INSTRUMENT, 0)]])],
                       [("piano", [[gen(KEYS, 21, 108), gen(SAMPLE, 0)]])], low_bytes=True),
    "zones.sf2": bank(
        [("Flute", 73, 0, [[gen(KEYS, 0, 100)],  # global zone: a key range for the others
                           [gen(VELOCITIES, 0, 127), gen(INSTRUMENT, 0)],
                           [gen(KEYS, 60, 127), gen(VELOCITIES, 101, 127), gen(INSTRUMENT, 1)]]),
         ("Drums", 0, 128, [[gen(INSTRUMENT, 1)]]),
         ("Violin", 40, 0, [[gen(KEYS, 55, 103), gen(INSTRUMENT, 1)]])],
        [("flute", [[gen(KEYS, 48, 96)], [gen(SAMPLE, 0)], [gen(KEYS, 90, 127), gen(SAMPLE, 0)]]),
         ("bowed", [[gen(KEYS, 40, 110), gen(VELOCITIES, 1, 127), gen(SAMPLE, 0)]])]),
}
for name, data in seeds.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
