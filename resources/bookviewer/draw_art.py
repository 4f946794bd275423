#!/usr/bin/env python3
"""Draws the book viewer's pictures and cursors into common/art/ as PNG files.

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


# The control bar's button pictures (0x10007 to 0x1000D) and the page cursors (0x1000E, 0x1000F), drawn
# with the framework's shapes.
fa = _framework_art
INK = (58, 66, 82, 255)
PAGE = (250, 250, 246, 255)
STITCH = (190, 60, 50, 255)


def arrow_glyph(left):
    pts = [(4, 12), (12, 4), (12, 9), (20, 9), (20, 15), (12, 15), (12, 20)]
    if not left:
        pts = [(24 - x, y) for x, y in pts]
    return [(fa.polygon(pts), INK)]


def open_book_glyph():
    return [(fa.polygon([(2, 6), (11.5, 8), (11.5, 21), (2, 19)]), INK),
            (fa.polygon([(12.5, 8), (22, 6), (22, 19), (12.5, 21)]), INK),
            (fa.polygon([(3.5, 7.8), (10.5, 9.3), (10.5, 19.2), (3.5, 17.8)]), PAGE),
            (fa.polygon([(13.5, 9.3), (20.5, 7.8), (20.5, 17.8), (13.5, 19.2)]), PAGE)]


def saddle_glyph():
    return [(fa.rect(5, 3, 19, 21), INK), (fa.rect(6.5, 4.5, 17.5, 19.5), PAGE),
            (fa.capsule(12, 6, 12, 9, 1.6), STITCH), (fa.capsule(12, 15, 12, 18, 1.6), STITCH)]


def lens_glyph(sign):
    layers = [(fa.ring(10, 10, 6.5, 2.4), INK), (fa.capsule(15, 15, 21, 21, 3.2), INK)]
    layers.append((fa.capsule(7, 10, 13, 10, 1.8), INK))
    if sign == "+":
        layers.append((fa.capsule(10, 7, 10, 13, 1.8), INK))
    return layers


def reset_glyph():
    return [(fa.ring(12, 12, 7.5, 2.4, 40, 320), INK), (fa.polygon([(17, 3), (21, 9), (14, 9.5)]), INK)]


BUTTONS = {
    # picture id: (file name, layers) in a 24-unit square
    0x10007: ("page_left", arrow_glyph(True)),
    0x10008: ("page_right", arrow_glyph(False)),
    0x10009: ("zoom_out", lens_glyph("-")),
    0x1000A: ("zoom_in", lens_glyph("+")),
    0x1000B: ("view_reset", reset_glyph()),
    0x1000C: ("saddle_stitching", saddle_glyph()),
    0x1000D: ("open_close", open_book_glyph()),
}


def page_cursor(left):
    body = [(3, 8), (16, 3), (29, 8), (29, 27), (16, 23), (3, 27)]
    point = [(2, 17), (10, 10), (10, 14), (22, 14), (22, 20), (10, 20), (10, 24)]
    if not left:
        point = [(32 - x, y) for x, y in point]
    return [(fa.polygon(fa.grow(body, 1.2)), fa.BLACK), (fa.polygon(body), PAGE),
            (fa.polygon(fa.grow(point, 1.2)), fa.WHITE), (fa.polygon(point), INK)]


CURSORS = {
    # cursor id: (file name, layers, hot spot in units) in a 32-unit square
    0x1000E: ("turn_left", page_cursor(True), (2, 17)),
    0x1000F: ("turn_right", page_cursor(False), (30, 17)),
}


PICTURES = {
    # picture id: (file name, function, width units, height units)
    0x10005: ("paper_edge", paper_edge, 32, 32),
    0x10006: ("spine", spine, 16, 128),
}


def write_both(ident, name, draw, images):
    """draw(scale) answers (width, height, pixels); writes the 1x and 2x files and lists them."""
    for scale in (1, 2):
        pw, ph, px = draw(scale)
        suffix = "" if scale == 1 else "@2x"
        write_png(os.path.join(OUT, f"{name}{suffix}.png"), pw, ph, px)
        images.append(f"0x{ident + (0 if scale == 1 else 0x100):05X} = art/{name}{suffix}.png")


def picture_record(ident, w, h):
    return (f'record picture 0x{ident:05X} "ZTPiece" {{\n'
            f'    1 uint32 0x{ident:05X}\n    2 rect 0 0 {w} {h}\n    3 int32 1\n'
            f'    4 record {{ 1 record {{ 1 uint32 0x{ident + 0x100:05X} 2 rect 0 0 {2 * w} {2 * h} }} }}\n}}')


def square(layers, units):
    def draw(scale):
        size, px = fa.render(layers, units, scale)
        return size, size, px
    return draw


def main():
    os.makedirs(OUT, exist_ok=True)
    images, records = [], []
    for ident, (name, fn, w, h) in sorted(PICTURES.items()):
        write_both(ident, name, lambda scale: render(fn, w, h, scale), images)
        records.append(picture_record(ident, w, h))
    for ident, (name, layers) in sorted(BUTTONS.items()):
        write_both(ident, name, square(layers, 24), images)
        records.append(picture_record(ident, 24, 24))
    for ident, (name, layers, (hx, hy)) in sorted(CURSORS.items()):
        write_both(ident, name, square(layers, 32), images)
        records.append(f'record cursor 0x{ident:05X} "ZTCursor" {{\n'
                       f'    1 uint32 0x{ident:05X}\n    2 rect 0 0 32 32\n    3 point {hx} {hy}\n    4 int32 1\n'
                       f'    5 record {{ 1 record {{ 1 uint32 0x{ident + 0x100:05X} 2 rect 0 0 64 64 3 point {2 * hx} {2 * hy} }} }}\n}}')
    with open(os.path.join(HERE, "common", "art.images.txt"), "w") as f:
        f.write("# Written by draw_art.py: the book viewer's pictures and cursors; 0x100 above an id is its\n"
                "# twice-as-large form.\n")
        f.write("\n".join(sorted(images)) + "\n")
    with open(os.path.join(HERE, "common", "art.records.txt"), "w") as f:
        f.write("# Written by draw_art.py: pictures and cursors over the images of art.images.txt.\n")
        f.write("\n".join(records) + "\n")


if __name__ == "__main__":
    main()
