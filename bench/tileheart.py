#!/usr/bin/env python3
"""tileheart.py ACROSS DOWN OUT.bmp [HEART.bmp]: the heart of examples/ repeated ACROSS times side by
side and DOWN times one above the other, without a gap, 24 bits a pixel: pixel art whose notes
touch, so that a piano's long release still rings under the next notes, for the sound bank
benchmark."""
import os
import struct
import sys

tiles, down, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
heart = sys.argv[4] if len(sys.argv) > 4 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "examples", "heart.bmp")
data = open(heart, "rb").read()
offset = struct.unpack("<I", data[10:14])[0]
w, h = struct.unpack("<ii", data[18:26])
bits = struct.unpack("<H", data[28:30])[0]
if bits != 24 or h <= 0:
    sys.exit("tileheart.py: the heart must be a bottom-up 24-bit BMP")
row = (w * 3 + 3) & ~3
width = w * tiles
stride = (width * 3 + 3) & ~3
with open(out, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + stride * h * down, 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, width, h * down, 1, 24, 0, stride * h * down, 2835,
                        2835, 0, 0))
    for y in range(h * down):
        pixels = data[offset + y % h * row:offset + y % h * row + w * 3]
        f.write(pixels * tiles + bytes(stride - width * 3))
