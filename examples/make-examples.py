#!/usr/bin/env python3
"""Writes the example pictures: small 24-bit BMP files drawn as text, one character a pixel."""
import struct

COLOURS = {
    ".": (255, 255, 255), "r": (220, 30, 40), "p": (255, 150, 170), "k": (0, 0, 0),
    "b": (40, 80, 220), "y": (250, 210, 0), "g": (30, 160, 60),
}

PICTURES = {
    # A red heart with a pink highlight on white: white is the silent colour (-T, the top-left).
    "heart": """
..rr...rr..
.rppr.rrrr.
rrpprrrrrrr
rrrrrrrrrrr
.rrrrrrrrr.
..rrrrrrr..
...rrrrr...
....rrr....
.....r.....
""",
    # A rising and falling scale in blue over a black bass line, eight rows: room for an offset.
    "scale": """
.......b........
......b.b.......
.....b...b......
....b.....b.....
...b.......b....
..b.........b...
.b...........b..
kkkkkkkkkkkkkkkk
""",
    # One blue pixel: with -O 34 it is A4, 440 Hz.
    "pixel": """
b
""",
    # Chords: stacked colours, repeated columns and rests.
    "chords": """
yy..yy..g
bb..bb.gg
rrr.rr..g
kkkkkkkkk
""",
}


def rainbow():
    """17 colours: a white frame (the silent colour) around 16 vertical bars."""
    bars = []
    for i in range(16):
        hue = i / 16.0
        r = int(255 * max(0, min(1, abs(hue * 6 - 3) - 1)))
        g = int(255 * max(0, min(1, 2 - abs(hue * 6 - 2))))
        b = int(255 * max(0, min(1, 2 - abs(hue * 6 - 4))))
        bars.append((r, g, b))
    height = 12
    rows = []
    for y in range(height):
        row = []
        for x in range(18):
            if x in (0, 17) or y in (0, height - 1):
                row.append((255, 255, 255))
            else:
                bar = bars[x - 1]
                # Taller bars to the right, like a staircase.
                row.append(bar if height - 1 - y <= (x + 1) // 2 else (255, 255, 255))
        rows.append(row)
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def main():
    for name, art in PICTURES.items():
        lines = [line for line in art.split("\n") if line]
        write_bmp(name + ".bmp", [[COLOURS[c] for c in line] for line in lines])
    write_bmp("rainbow17.bmp", rainbow())


if __name__ == "__main__":
    main()
