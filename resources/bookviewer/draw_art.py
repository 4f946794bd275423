#!/usr/bin/env python3
"""Draws the book viewer's pictures into common/art/ as PNG files.

Each picture is described in units and drawn at 1x and 2x with 4 x 4 supersampling, as the framework's
art is. Run it again after changing a picture; the PNG files are what the package build reads.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "common", "art")
SUPERSAMPLE = 4

# The framework's script writes the PNG files of both packages.
_spec = importlib.util.spec_from_file_location("framework_art", os.path.join(HERE, "..", "framework", "draw_art.py"))
_framework_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_framework_art)


def write_png(path, width, height, pixels):
    _framework_art.write_png(path, width, pixels, height)


def render(colour_at, width, height, scale):
    """colour_at(x, y) in units answers an RGBA tuple; samples are averaged per pixel."""
    w, h = width * scale, height * scale
    px = []
    for y in range(h):
        for x in range(w):
            acc = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    u = (x + (sx + 0.5) / SUPERSAMPLE) / scale
                    v = (y + (sy + 0.5) / SUPERSAMPLE) / scale
                    c = colour_at(u, v)
                    for k in range(4):
                        acc[k] += c[k]
            n = SUPERSAMPLE * SUPERSAMPLE
            px.extend(int(round(a / n)) for a in acc)
    return w, h, px


# The paper edge (0x10005): the stacked sheets seen from the side, fine lines of paper on a warm white.
PAPER = (246, 243, 236, 255)
PAPER_LINE = (214, 208, 196, 255)


def paper_edge(x, y):
    return PAPER_LINE if (y % 2.0) < 0.5 else PAPER


# The built-in spine (0x10006): a cloth-bound spine, darker towards both folds, with two head bands.
SPINE = (70, 92, 140)
BAND = (196, 168, 92, 255)


def spine(x, y, width=16.0, height=128.0):
    if 8 <= y <= 10 or height - 10 <= y <= height - 8:
        return BAND
    t = abs(x - width / 2) / (width / 2)
    shade = 1.0 - 0.35 * t * t
    return (int(SPINE[0] * shade), int(SPINE[1] * shade), int(SPINE[2] * shade), 255)


PICTURES = {
    # picture id: (file name, function, width units, height units)
    0x10005: ("paper_edge", paper_edge, 32, 32),
    0x10006: ("spine", spine, 16, 128),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    images, records = [], []
    for ident, (name, fn, w, h) in sorted(PICTURES.items()):
        for scale in (1, 2):
            pw, ph, px = render(fn, w, h, scale)
            suffix = "" if scale == 1 else "@2x"
            write_png(os.path.join(OUT, f"{name}{suffix}.png"), pw, ph, px)
            images.append(f"0x{ident + (0 if scale == 1 else 0x100):05X} = art/{name}{suffix}.png")
        records.append(f'record picture 0x{ident:05X} "ZTPiece" {{\n'
                       f'    1 uint32 0x{ident:05X}\n    2 rect 0 0 {w} {h}\n    3 int32 1\n'
                       f'    4 record {{ 1 record {{ 1 uint32 0x{ident + 0x100:05X} 2 rect 0 0 {2 * w} {2 * h} }} }}\n}}')
    with open(os.path.join(HERE, "common", "art.images.txt"), "w") as f:
        f.write("# Written by draw_art.py: the book viewer's pictures; 0x100 above an id is its twice-as-large\n"
                "# form.\n")
        f.write("\n".join(sorted(images)) + "\n")
    with open(os.path.join(HERE, "common", "art.records.txt"), "w") as f:
        f.write("# Written by draw_art.py: pictures over the images of art.images.txt.\n")
        f.write("\n".join(records) + "\n")


if __name__ == "__main__":
    main()
