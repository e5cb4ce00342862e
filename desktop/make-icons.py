#!/usr/bin/env python3
"""Makes the desktop icons from the program's icon file, one PNG per size.

    make-icons.py SOURCE.ico OUTPUT_DIR SIZE...

writes OUTPUT_DIR/<SIZE>x<SIZE>/apps/pictone.png for every SIZE. The icon is pixel art, so it is
scaled by nearest neighbour: every pixel of a bigger size copies one source pixel, nothing is
blended. Pixels that the icon's mask leaves out stay fully transparent. The output depends on the
source alone (no time stamps), so builds are reproducible.
"""
import os
import struct
import sys
import zlib


def fail(message):
    sys.exit(f"make-icons.py: {message}")


def read_icon(path):
    """Answers (width, height, rows): the largest image of the icon file, rows of (r, g, b, a)
    tuples from the top down."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 6:
        fail(f"{path}: not an icon file")
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0 or len(data) < 6 + 16 * count:
        fail(f"{path}: not an icon file")
    entries = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((w or 256, h or 256, size, offset))
    width, height, size, offset = max(entries, key=lambda e: e[0] * e[1])
    image = data[offset : offset + size]
    if len(image) != size or len(image) < 40:
        fail(f"{path}: image data cut short")
    (header_size, dib_width, dib_height, planes, bits, compression, _, _, _, used, _) = (
        struct.unpack_from("<IiiHHIIiiII", image, 0))
    if (header_size != 40 or dib_width != width or dib_height != 2 * height or planes != 1
            or compression != 0 or bits not in (1, 4, 8, 24, 32)):
        fail(f"{path}: unsupported icon image (only uncompressed 1, 4, 8, 24 and 32 bit)")

    palette = []
    pos = header_size
    if bits <= 8:
        entries_used = used or (1 << bits)
        for i in range(entries_used):
            b, g, r, _ = struct.unpack_from("<BBBB", image, pos + 4 * i)
            palette.append((r, g, b))
        pos += 4 * entries_used
    xor_stride = (width * bits + 31) // 32 * 4
    and_stride = (width + 31) // 32 * 4
    and_pos = pos + xor_stride * height
    if len(image) < and_pos + and_stride * height:
        fail(f"{path}: pixel data cut short")

    rows = []
    for y in range(height):
        stored = height - 1 - y  # rows are stored from the bottom up
        line = image[pos + stored * xor_stride : pos + (stored + 1) * xor_stride]
        mask = image[and_pos + stored * and_stride : and_pos + (stored + 1) * and_stride]
        row = []
        for x in range(width):
            if bits <= 8:
                bit = x * bits
                index = (line[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                if index >= len(palette):
                    fail(f"{path}: palette index {index} past the palette")
                r, g, b = palette[index]
                alpha = 255
            else:
                step = bits // 8
                b, g, r = line[x * step : x * step + 3]
                alpha = line[x * step + 3] if bits == 32 else 255
            if mask[x // 8] & (0x80 >> (x % 8)):
                alpha = 0
            row.append((r, g, b, alpha))
        rows.append(row)
    return width, height, rows


def scale(rows, width, height, size):
    """Nearest neighbour: output pixel (x, y) takes source pixel (x * width // size, ...)."""
    return [[rows[y * height // size][x * width // size] for x in range(size)] for y in range(size)]


def png_chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload
            + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type None
        for pixel in row:
            raw.extend(pixel)
    png = (b"\x89PNG\r\n\x1a\n"
           + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
           + png_chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def main(argv):
    if len(argv) < 4:
        fail("usage: make-icons.py SOURCE.ico OUTPUT_DIR SIZE...")
    width, height, rows = read_icon(argv[1])
    for text in argv[3:]:
        if not text.isdigit() or not 1 <= int(text) <= 1024:
            fail(f"not an icon size: {text}")
        size = int(text)
        write_png(os.path.join(argv[2], f"{size}x{size}", "apps", "pictone.png"),
                  scale(rows, width, height, size))


if __name__ == "__main__":
    main(sys.argv)
