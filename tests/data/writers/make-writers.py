#!/usr/bin/python3
"""Writes the pictures of real writers that the picture tests compare, and pairs.txt.

Each line of pairs.txt names a file and its twin: a picture that must give the same pixels and
so the same score. BMP files in palette, grey, run-length and low-bit forms pair with the same
writer's 24-bit file of the same picture; PNG files with a transparency key or alpha pair with
the same writer's file of the same picture without them, and a third word names (as -c does) the
twin's colour that is see-through in the file, or * when every pixel is.

The files are committed; run this again (python3 make-writers.py in this folder) only to change
them. It needs ImageMagick (convert), GraphicsMagick (gm), netpbm (ppmtobmp, pamtopng,
pnmtopng) and Pillow (python3-pil); a writer that is missing is skipped with a note.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "work")

# 17 colours (a score's most), 12 (four bits), two, and grey levels.
COLOURS = [(255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
           (0, 255, 255), (255, 0, 255), (128, 64, 32), (32, 128, 200), (200, 200, 200),
           (90, 10, 150), (10, 90, 10), (250, 128, 114), (70, 70, 70), (160, 32, 240),
           (255, 165, 0)]
SIZES = [(1, 1), (7, 3), (150, 48)]
# ImageMagick's PNGs without the time of writing, so that writing them again changes nothing.
QUIET = ["-define", "png:exclude-chunks=date,time", "-strip"]

pairs = []


def pattern(w, h, count):
    """Index of the colour at each pixel: blocks on large pictures, every index on small."""
    if w * h <= 32:
        return [[(x + w * y) % count for x in range(w)] for y in range(h)]
    return [[((x // 5) + (y // 4) * 3) % count for x in range(w)] for y in range(h)]


def write_pnm(path, w, h, pixels, grey, maxval=255):
    """pixels[y][x]: an (r, g, b) tuple, or a grey level."""
    out = bytearray()
    size = 2 if maxval > 255 else 1
    for row in pixels:
        for p in row:
            for v in ([p] if grey else p):
                out += v.to_bytes(size, "big")
    with open(path, "wb") as f:
        f.write((b"P5" if grey else b"P6") + f"\n{w} {h}\n{maxval}\n".encode() + out)


def sources():
    """(name, path, w, h) of the source pictures, written into WORK."""
    made = []
    for w, h in SIZES:
        for name, count in (("c17", 17), ("c12", 12), ("c2", 2)):
            if count < 17 and w > 7:
                continue  # the fewer-colour forms only in the small sizes
            idx = pattern(w, h, count)
            path = os.path.join(WORK, f"{name}-{w}x{h}.ppm")
            write_pnm(path, w, h, [[COLOURS[i] for i in row] for row in idx], False)
            made.append((name, path, w, h))
        idx = pattern(w, h, 17)
        path = os.path.join(WORK, f"g17-{w}x{h}.pgm")
        write_pnm(path, w, h, [[i * 15 for i in row] for row in idx], True)
        made.append(("g17", path, w, h))
    return made


def run(*args, stdout=None):
    subprocess.run(args, check=True, stdout=stdout, stderr=subprocess.DEVNULL)


def have(tool):
    if shutil.which(tool):
        return True
    print(f"{tool} not found: skipped", file=sys.stderr)
    return False


def bmp_writers(made):
    convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
    for name, path, w, h in made:
        size = f"{w}x{h}"
        if have(convert):
            twin = f"im-{name}-{size}-24.bmp"
            run(convert, path, "-type", "TrueColor", f"BMP3:{twin}")
            variants = {"c17": [("pal-v3", ["-type", "Palette"], "BMP3"),
                                ("pal-v5", ["-type", "Palette"], "BMP"),
                                ("pal-os2", ["-type", "Palette"], "BMP2")],
                        "g17": [("grey-v3", ["-type", "Palette"], "BMP3"),
                                ("grey-v5", ["-type", "Grayscale"], "BMP")],
                        "c12": [("pal4", ["-type", "Palette"], "BMP3"),
                                ("rle", ["-type", "Palette", "-compress", "RLE"], "BMP3")],
                        "c2": [("bilevel", ["-type", "Bilevel"], "BMP3")]}[name]
            for variant, options, coder in variants:
                out = f"im-{name}-{size}-{variant}.bmp"
                run(convert, path, *options, f"{coder}:{out}")
                pairs.append((out, twin))
        if have("gm") and name in ("c17", "g17"):
            twin = f"gm-{name}-{size}-24.bmp"
            run("gm", "convert", path, "-type", "TrueColor", f"BMP3:{twin}")
            for variant, options in (("auto", []), ("pal", ["-type", "Palette"])):
                out = f"gm-{name}-{size}-{variant}.bmp"
                run("gm", "convert", path, *options, f"BMP:{out}")
                pairs.append((out, twin))
        if have("ppmtobmp") and name in ("c17", "c12", "g17"):
            twin = f"netpbm-{name}-{size}-24.bmp"
            with open(twin, "wb") as f:
                run("ppmtobmp", "-bpp", "24", path, stdout=f)
            out = f"netpbm-{name}-{size}-auto.bmp"
            with open(out, "wb") as f:
                run("ppmtobmp", path, stdout=f)
            pairs.append((out, twin))


def png_writers():
    """PNGs of 8 grey levels and 8 colours, white among them, with and without a key on white."""
    w, h = 7, 3
    idx = pattern(w, h, 8)
    greys = [[i * 36 if i < 7 else 255 for i in row] for row in idx]
    colours = [[COLOURS[i] for i in row] for row in idx]
    # 16-bit samples whose 8-bit value needs rounding, three equal pixels in a row included.
    deep = [(0xFCFC, 0xFCFC, 0xFBFB), (0x0080, 0x7F7F, 0x8080), (0xFFFF, 0xFFFF, 0xFFFF),
            (0x1234, 0xABCD, 0x00FF), (0x0101, 0x0000, 0xFEFF), (0x8000, 0x807F, 0x7FFF),
            (0x4040, 0x3F80, 0xC0C0), (0x0000, 0x0000, 0x0000)]
    deep_colours = [[deep[i] for i in row] for row in idx]
    deep_greys = [[deep[i][1] for i in row] for row in idx]
    grey8 = os.path.join(WORK, "grey8.pgm")
    rgb8 = os.path.join(WORK, "rgb8.ppm")
    grey16 = os.path.join(WORK, "grey16.pgm")
    rgb16 = os.path.join(WORK, "rgb16.ppm")
    write_pnm(grey8, w, h, greys, True)
    write_pnm(rgb8, w, h, colours, False)
    write_pnm(grey16, w, h, deep_greys, True, 65535)
    write_pnm(rgb16, w, h, deep_colours, False, 65535)

    if have("pamtopng") and have("pnmtopng"):
        # Low-bit grey: netpbm writes a grey file of maxval 1, 3 or 15 with 1, 2 or 4 bits.
        for bits in (1, 2, 4):
            most = (1 << bits) - 1
            path = os.path.join(WORK, f"grey{bits}.pgm")
            write_pnm(path, w, h, [[i % (most + 1) for i in row] for row in idx], True, most)
            twin = f"netpbm-grey{bits}.png"
            with open(twin, "wb") as f:
                run("pamtopng", path, stdout=f)
            out = f"netpbm-grey{bits}-key.png"
            with open(out, "wb") as f:
                run("pnmtopng", "-transparent", "white", path, stdout=f)
            pairs.append((out, twin))
        for name, path, key in (("grey8", grey8, "white"), ("rgb8", rgb8, "white"),
                                ("grey16", grey16, "rgb:ffff/ffff/ffff"),
                                ("rgb16", rgb16, "rgb:ffff/ffff/ffff")):
            twin = f"netpbm-{name}.png"
            with open(twin, "wb") as f:
                run("pamtopng", path, stdout=f)
            out = f"netpbm-{name}-key.png"
            with open(out, "wb") as f:
                run("pnmtopng", "-transparent", key, path, stdout=f)
            pairs.append((out, twin))
            out = f"netpbm-{name}-key-interlaced.png"
            with open(out, "wb") as f:
                run("pnmtopng", "-interlace", "-transparent", key, path, stdout=f)
            pairs.append((out, twin))

    convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
    if have(convert):
        for name, path, coders in (("grey8", grey8, ["PNG8", "PNG24", "PNG32"]),
                                   ("rgb8", rgb8, ["PNG8", "PNG24", "PNG32"]),
                                   ("grey16", grey16, ["PNG48", "PNG64"]),
                                   ("rgb16", rgb16, ["PNG48", "PNG64"])):
            twin = f"im-{name}.png"
            run(convert, path, *QUIET, f"PNG:{twin}")
            for coder in coders:
                out = f"im-{name}-key-{coder.lower()}.png"
                run(convert, path, *QUIET, "-transparent", "white", f"{coder}:{out}")
                pairs.append((out, twin))
            out = f"im-{name}-interlaced.png"
            run(convert, path, *QUIET, "-interlace", "PNG", f"PNG:{out}")
            pairs.append((out, twin))

    try:
        from PIL import Image
    except ImportError:
        print("Pillow not found: skipped", file=sys.stderr)
        return
    grey = Image.new("L", (w, h))
    grey.putdata([v for row in greys for v in row])
    grey.save("pil-grey8.png")
    grey.save("pil-grey8-key.png", transparency=255)
    pairs.append(("pil-grey8-key.png", "pil-grey8.png"))
    rgb = Image.new("RGB", (w, h))
    rgb.putdata([c for row in colours for c in row])
    rgb.save("pil-rgb8.png")
    rgb.save("pil-rgb8-key.png", transparency=(255, 255, 255))
    pairs.append(("pil-rgb8-key.png", "pil-rgb8.png"))
    rgba = rgb.copy()
    rgba.putalpha(0)
    rgba.save("pil-rgba8-clear.png")
    pairs.append(("pil-rgba8-clear.png", "pil-rgb8.png"))
    pal = rgb.convert("P", palette=Image.ADAPTIVE, colors=8)
    pal.save("pil-pal8.png")
    pal.save("pil-pal8-key.png", transparency=0)
    pairs.append(("pil-pal8-key.png", "pil-pal8.png"))


def main():
    os.chdir(HERE)
    for old in os.listdir(HERE):
        if old.endswith((".bmp", ".png")):
            os.remove(old)
    os.makedirs(WORK, exist_ok=True)
    try:
        bmp_writers(sources())
        png_writers()
    finally:
        shutil.rmtree(WORK)
    # A writer that wrote the twin's very bytes tests nothing: leave such files out.
    kept = []
    for out, twin in pairs:
        with open(out, "rb") as a, open(twin, "rb") as b:
            if a.read() == b.read():
                os.remove(out)
                continue
        kept.append((out, twin))
    pairs[:] = kept
    with open("pairs.txt", "w") as f:
        f.write("# file twin [see-through]: pictures that must give the same pixels (written by "
                "make-writers.py);\n# see-through names, as -c does, the twin's colour that is "
                "see-through in the file (* for all)\n")
        for out, twin in pairs:
            # Every key is on white; the clear file has alpha 0 throughout.
            see = " FFFFFF" if "-key" in out else " *" if "-clear" in out else ""
            f.write(f"{out} {twin}{see}\n")


main()
