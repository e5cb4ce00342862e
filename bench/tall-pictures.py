#!/usr/bin/env python3
"""Writes the three small files of very tall pictures that pictone must refuse cheaply:

  tall-1bit.png   1-bit grey PNG, 8192 x 65000, all zeros (about 64 KB)
  tall-2bit.png   2-bit grey PNG, 4096 x 65000, all zeros
  tall-rle8.bmp   RLE8 BMP, 8192 x 60000, every row runs of one colour (about 4 MB)

Usage: tall-pictures.py FOLDER. Measure a refusal with
  /usr/bin/time -v pictone -o x.mus FOLDER/tall-1bit.png
("Error: Image is too high." within a second and well under 100 MB).
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def grey_png(path, width, height, depth):
    row = b"\0" * (1 + (width * depth + 7) // 8)
    deflate = zlib.compressobj(9)
    data = b"".join(deflate.compress(row) for _ in range(height)) + deflate.flush()
    header = struct.pack(">IIBBBBB", width, height, depth, 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
                chunk(b"IEND", b""))


def rle8_bmp(path, width, height):
    row = bytearray()
    left = width
    while left > 0:
        run = min(255, left)
        row += bytes([run, 1])
        left -= run
    row += b"\0\0"
    data = bytes(row) * height + b"\0\1"
    palette = b"\0\0\0\0\xff\xff\xff\0"
    offset = 14 + 40 + len(palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 2, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header +
                palette + data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    grey_png(os.path.join(folder, "tall-1bit.png"), 8192, 65000, 1)
    grey_png(os.path.join(folder, "tall-2bit.png"), 4096, 65000, 2)
    rle8_bmp(os.path.join(folder, "tall-rle8.bmp"), 8192, 60000)


main()
