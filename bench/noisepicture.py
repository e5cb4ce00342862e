#!/usr/bin/env python3
"""noisepicture.py WIDTH OUT.bmp: a 75-row picture of which every pixel is one of 16 colours at
random, 8 bits a pixel: the densest music a picture can hold, for the benchmarks."""
import os
import struct
import sys

w, out = int(sys.argv[1]), sys.argv[2]
h, stride = 75, (w + 3) & ~3
palette = b"".join(struct.pack("BBBB", i * 53 % 256, i * 97 % 256, i * 151 % 256, 0) for i in range(16))
table = bytes(i % 16 for i in range(256))
with open(out, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + 64 + stride * h, 0, 0, 54 + 64))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, stride * h, 2835, 2835, 16, 16))
    f.write(palette)
    for _ in range(h):
        f.write(os.urandom(w).translate(table) + bytes(stride - w))
