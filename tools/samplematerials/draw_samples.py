#!/usr/bin/env python3
"""Draws the sample materials shipped with the program and lists them for the packer.

usage: draw_samples.py OUTDIR

Writes OUTDIR/<folder>.png for every sample (its data file and its thumbnail) and OUTDIR/samples.txt, one
line a sample: folder|uuid|item uuid|name|category|system tags|tags|tone lines|tone density|folder tags. The
uuids are derived from the folder names, so that every build ships the same packages and an installed copy is
known again. The folder tags are paths of the default material tree in its language-independent form; a tree
folder lists the materials filed in it exactly, so a sample is filed in every folder on its path.
"""
import math
import os
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "resources", "framework"))
import draw_art  # noqa: E402  (the one PNG writer of the project's pictures)

NAMESPACE = uuid.UUID("6b1f3c2e-9d47-4a85-b0e6-2c51d8f7a934")


def draw(size, shade):
    """RGBA pixels of a size x size picture; shade(x, y) answers (r, g, b, a) for the pixel's centre."""
    px = []
    for y in range(size):
        for x in range(size):
            px += [max(0, min(255, int(round(c)))) for c in shade(x + 0.5, y + 0.5)]
    return px


def soft_round(size):
    c = size / 2
    return lambda x, y: (0, 0, 0, 255 * max(0.0, 1.0 - math.hypot(x - c, y - c) / (c - 1)) ** 0.6)


def hard_round(size):
    c = size / 2
    return lambda x, y: (0, 0, 0, 255 if math.hypot(x - c, y - c) <= c * 0.8 else 0)


def pencil(size):
    c = size / 2

    def shade(x, y):
        d = math.hypot(x - c, y - c) / (c * 0.7)
        grain = ((int(x) * 7 + int(y) * 13) % 5) / 5.0
        return (0, 0, 0, 0 if d > 1 else 255 * (1 - d) * (0.55 + 0.45 * grain))
    return shade


def dots(size, pitch, density):
    # A round dot per cell whose area is the density of the cell.
    r = pitch * math.sqrt(density / math.pi)

    def shade(x, y):
        u, v = (x % pitch) - pitch / 2, (y % pitch) - pitch / 2
        return (0, 0, 0, 255 if math.hypot(u, v) <= r else 0)
    return shade


def lines(size, pitch, width):
    return lambda x, y: (0, 0, 0, 255 if ((x + y) % pitch) < width else 0)


def star(size):
    c = size / 2

    def shade(x, y):
        a = math.atan2(y - c, x - c)
        d = math.hypot(x - c, y - c)
        edge = c * 0.45 + c * 0.4 * (0.5 + 0.5 * math.cos(5 * (a + math.pi / 2)))
        if d > edge:
            return (0, 0, 0, 0)
        return (250, 200 - 60 * d / c, 40, 255)
    return shade


def balloon(size):
    c = size / 2
    # The tail: a triangle from the body's lower edge down to its tip.
    a, b, tip = (c * 0.62, c * 1.25), (c * 0.95, c * 1.3), (c * 0.45, c * 1.9)

    def in_tail(x, y, grow):
        def side(p, q):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        d = [side(a, b), side(b, tip), side(tip, a)]
        return all(v >= -grow for v in d) or all(v <= grow for v in d)

    def shade(x, y):
        e = ((x - c) / (c * 0.9)) ** 2 + ((y - c * 0.85) / (c * 0.6)) ** 2
        if e <= 0.9 or (in_tail(x, y, -size * 1.5) and e > 0.5):
            return (255, 255, 255, 255)
        if e <= 1.0 or in_tail(x, y, size * 1.5):
            return (20, 20, 20, 255)
        return (0, 0, 0, 0)
    return shade


def sky(size):
    def shade(x, y):
        t = y / size
        cloud = math.hypot(x - size * 0.35, y - size * 0.55) < size * 0.16 or \
            math.hypot(x - size * 0.55, y - size * 0.5) < size * 0.2 or \
            math.hypot(x - size * 0.72, y - size * 0.58) < size * 0.13
        if cloud:
            return (250, 250, 252, 255)
        return (90 + 80 * t, 150 + 60 * t, 230, 255)
    return shade


def filed(*paths):
    """The folder tags of a sample in the tree folders given and in every folder above them."""
    out = []
    for path in paths:
        parts = path.split(":")
        for depth in range(1, len(parts) + 1):
            prefix = ":".join(parts[:depth])
            if prefix not in out:
                out.append(prefix)
    return ",".join(out)


BRUSHES = filed("Images:Brush Patterns")

# folder, name, category, system tags, tags, tone lines, tone density, size, drawing, folder tags
SAMPLES = [
    ("brush-soft-round", "Soft round brush", "brush", "BrushTool", "Sample,Brush,Round", 0, 0, 64, soft_round, BRUSHES),
    ("brush-hard-round", "Hard round brush", "brush", "BrushTool", "Sample,Brush,Round", 0, 0, 64, hard_round, BRUSHES),
    ("brush-pencil", "Pencil", "brush", "BrushTool", "Sample,Brush,Pencil", 0, 0, 64, pencil, BRUSHES),
    ("tone-dots-10", "Dot tone 10%", "image", "Monochrome,ToneEffect", "Sample,Tone,Dots", 60, 10, 128,
     lambda s: dots(s, 8, 0.10), filed("Monochrome:Basic:Dots")),
    ("tone-dots-30", "Dot tone 30%", "image", "Monochrome,ToneEffect", "Sample,Tone,Dots", 60, 30, 128,
     lambda s: dots(s, 8, 0.30), filed("Monochrome:Basic:Dots")),
    ("tone-lines", "Line tone", "image", "Monochrome,ToneEffect", "Sample,Tone,Lines", 40, 20, 128,
     lambda s: lines(s, 6, 1.5), filed("Monochrome:Basic:Lines")),
    ("image-star", "Star", "image", "OtherLayer", "Sample,Image,Effect", 0, 0, 256, star,
     filed("Color:Color Effects:Light", "Images:Illustrations")),
    ("image-balloon", "Speech balloon", "image", "OtherLayer", "Sample,Image,Balloon", 0, 0, 256, balloon,
     filed("Comic:Balloons:Round")),
    ("image-sky", "Sky with clouds", "image", "OtherLayer", "Sample,Image,Background", 0, 0, 256, sky,
     filed("Color:Color Backgrounds:Outdoors", "Images:Illustrations")),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines_out = []
    for folder, name, category, system, tags, tone_lines, density, size, drawing, folders in SAMPLES:
        draw_art.write_png(os.path.join(out, folder + ".png"), size, draw(size, drawing(size)))
        lines_out.append("|".join([folder, str(uuid.uuid5(NAMESPACE, folder)), str(uuid.uuid5(NAMESPACE, folder + "/item")),
                                   name, category, system, tags, str(tone_lines), str(density), folders]))
    with open(os.path.join(out, "samples.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines_out) + "\n")


if __name__ == "__main__":
    main()
