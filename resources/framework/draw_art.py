#!/usr/bin/env python3
"""Draws the framework's pictures and cursors into common/art/ as PNG files.

Every shape is described in a 32-unit (icons, cursors) or 16-unit (title-bar glyphs) square and drawn at
1x and 2x with 4 x 4 supersampling. Run it again after changing a shape; the PNG files are what the
package build reads.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "common", "art")


def write_png(path, size, pixels, height=None):
    height = size if height is None else height
    raw = b"".join(b"\0" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# Shapes: functions of a point (in units) that answer True inside.
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w, start=0.0, end=360.0):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return start <= a <= end if start <= end else (a >= start or a <= end)
    return inside


def capsule(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy or 1)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2
    return inside


def rect(l, t, r, b):
    return lambda x, y: l <= x <= r and t <= y <= b


def frame(l, t, r, b, w):
    return lambda x, y: rect(l, t, r, b)(x, y) and not rect(l + w, t + w, r - w, b - w)(x, y)


def polygon(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                c = not c
        return c
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def grow(points, d):
    """The polygon pushed out by d from its centroid (an outline behind the fill)."""
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    out = []
    for x, y in points:
        l = math.hypot(x - cx, y - cy) or 1
        out.append((x + (x - cx) / l * d, y + (y - cy) / l * d))
    return out


def render(layers, units, scale, height_units=None):
    """layers: (shape, (r, g, b, a)) painted in order; units: the design square (or its width when a
    height is given); scale: 1 or 2."""
    size = units * scale
    height = (units if height_units is None else height_units) * scale
    pixels = [0] * (size * height * 4)
    n = 4
    for py in range(height):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / scale
                    y = (py + (sy + 0.5) / n) / scale
                    col = None
                    for shape, c in layers:
                        if shape(x, y):
                            col = c
                    if col:
                        a = col[3] / 255.0
                        acc[0] += col[0] * a
                        acc[1] += col[1] * a
                        acc[2] += col[2] * a
                        acc[3] += a
            i = (py * size + px) * 4
            if acc[3] > 0:
                for k in range(3):
                    pixels[i + k] = int(round(acc[k] / acc[3]))
                pixels[i + 3] = int(round(acc[3] / (n * n) * 255))
    return size, pixels


WHITE = (255, 255, 255, 255)
BLACK = (20, 20, 20, 255)
BLUE = (47, 111, 208, 255)
RED = (217, 53, 43, 255)
YELLOW = (242, 194, 48, 255)
GLYPH = (64, 64, 64, 255)
GLYPH_LIT = (255, 255, 255, 255)

ARROW = [(1, 1), (1, 24), (7, 19), (11, 28), (15, 26), (11, 18), (19, 18)]


def arrow(extra=()):
    return [(polygon(grow(ARROW, 1.4)), BLACK), (polygon(ARROW), WHITE)] + list(extra)


def magnifier(sign):
    layers = [(capsule(19, 19, 28, 28, 6), BLACK), (capsule(19, 19, 28, 28, 3.5), (120, 80, 40, 255)),
              (circle(12, 12, 10), BLACK), (circle(12, 12, 8), WHITE), (ring(12, 12, 9, 1.2), BLACK),
              (capsule(8, 12, 16, 12, 2), BLACK)]
    if sign == "+":
        layers.append((capsule(12, 8, 12, 16, 2), BLACK))
    return layers


def hand(closed):
    fingers = [(9, 12), (13, 10), (17, 10), (21, 12)]
    top = 14 if closed else 4
    layers = []
    for colour, w in ((BLACK, 5.6), (WHITE, 3.4)):
        for fx, fy in fingers:
            layers.append((capsule(fx, max(top, fy - 8 + (2 if fx in (9, 21) else 0)), fx, 20, w), colour))
        layers.append((capsule(5, 16, 9, 22, w), colour))
        layers.append((polygon([(7, 16), (23, 16), (22, 26), (18, 30), (11, 30), (7, 24)]) if colour == WHITE
                       else polygon(grow([(7, 16), (23, 16), (22, 26), (18, 30), (11, 30), (7, 24)], 1.4)), colour))
    return layers


def pointing_hand():
    # The index finger up, the other fingers curled over the palm.
    palm = [(7, 15), (23, 15), (22, 26), (18, 30), (11, 30), (7, 24)]
    layers = []
    for colour, w in ((BLACK, 5.6), (WHITE, 3.4)):
        layers.append((capsule(11, 3, 11, 18, w), colour))
        for fx in (15, 19):
            layers.append((capsule(fx, 13, fx, 19, w), colour))
        layers.append((capsule(22, 15, 22, 20, w), colour))
        layers.append((capsule(4, 17, 8, 22, w), colour))
        layers.append((polygon(palm) if colour == WHITE else polygon(grow(palm, 1.4)), colour))
    return layers


def split(vertical):
    def t(x, y):
        return (y, x) if vertical else (x, y)

    def P(pts):
        return [t(x, y) for x, y in pts]
    left = [(2, 16), (9, 9), (9, 13), (13, 13), (13, 19), (9, 19), (9, 23)]
    right = [(30, 16), (23, 9), (23, 13), (19, 13), (19, 19), (23, 19), (23, 23)]
    lb = rect(14.5, 5, 15.5, 27) if not vertical else rect(5, 14.5, 27, 15.5)
    rb = rect(16.5, 5, 17.5, 27) if not vertical else rect(5, 16.5, 27, 17.5)
    return [(polygon(grow(P(left), 1.3)), BLACK), (polygon(grow(P(right), 1.3)), BLACK),
            (rect(13.5, 4, 18.5, 28) if not vertical else rect(4, 13.5, 28, 18.5), BLACK),
            (polygon(P(left)), WHITE), (polygon(P(right)), WHITE), (lb, WHITE), (rb, WHITE)]


def rotate():
    head = [(24, 2), (30, 10), (21, 11)]
    return [(ring(16, 16, 10, 5, 200, 60), BLACK), (polygon(grow(head, 1.4)), BLACK),
            (ring(16, 16, 10, 2.6, 205, 55), WHITE), (polygon(head), WHITE), (circle(16, 16, 2), BLACK)]


def tool(tip_colour, width):
    return [(capsule(3, 29, 26, 6, width + 2.8), BLACK), (capsule(3, 29, 26, 6, width), WHITE),
            (capsule(21, 11, 28, 4, width + 3.5), BLACK), (capsule(21, 11, 28, 4, width + 1.2), tip_colour),
            (circle(3, 29, 1.6), BLACK)]


def badge(symbol):
    box = [(frame(18, 18, 30, 30, 1.5), BLACK), (rect(19.5, 19.5, 28.5, 28.5), WHITE)]
    if symbol == "+":
        return box + [(capsule(24, 21, 24, 27, 1.6), BLACK), (capsule(21, 24, 27, 24, 1.6), BLACK)]
    return box + [(ring(23, 26, 2.5, 1.4), BLACK), (ring(26, 22, 2.5, 1.4), BLACK)]


CURSORS = {
    # id: (name, layers, hot spot in units)
    0x10004: ("arrow", arrow(), (1, 1)),
    0x10009: ("hand", hand(False), (15, 5)),
    0x1000A: ("grab", hand(True), (15, 14)),
    0x1000B: ("zoom_in", magnifier("+"), (12, 12)),
    0x1000C: ("link_hand", pointing_hand(), (11, 1)),
    0x10012: ("eyedropper", tool((90, 160, 230, 255), 3.0), (3, 29)),
    0x10013: ("pen", tool((60, 60, 60, 255), 4.0), (3, 29)),
    0x10014: ("rotate", rotate(), (16, 16)),
    0x10015: ("copy", arrow(badge("+")), (1, 1)),
    0x10016: ("link", arrow(badge("~")), (1, 1)),
    0x10017: ("split_columns", split(False), (16, 16)),
    0x10018: ("split_rows", split(True), (16, 16)),
    0x250016: ("screen_pick", tool((255, 255, 255, 255), 3.0), (3, 29)),
}

ICONS = {
    0x20005: ("error", [(circle(16, 16, 14.5), RED), (capsule(10.5, 10.5, 21.5, 21.5, 3.2), WHITE),
                        (capsule(21.5, 10.5, 10.5, 21.5, 3.2), WHITE)], 32),
    0x20006: ("warning", [(polygon([(16, 1.5), (31, 29), (1, 29)]), BLACK),
                          (polygon([(16, 4.5), (28.5, 27.5), (3.5, 27.5)]), YELLOW),
                          (capsule(16, 11, 16, 19.5, 3.2), BLACK), (circle(16, 24, 1.9), BLACK)], 32),
    0x20007: ("question", [(circle(16, 16, 14.5), BLUE), (ring(16, 12.5, 5, 3.2, 180, 90), WHITE),
                           (capsule(18.5, 16.8, 16, 19, 3.2), WHITE), (capsule(16, 19, 16, 20, 3.2), WHITE),
                           (circle(16, 25.5, 2), WHITE)], 32),
    0x20009: ("information", [(circle(16, 16, 14.5), BLUE), (circle(16, 8.5, 2.3), WHITE),
                              (capsule(16, 14, 16, 24, 3.6), WHITE)], 32),
}
SMALL_QUESTION = (0x20008, "question_small")


def glyph(kind, colour):
    if kind == "minimize":
        return [(rect(3.5, 11, 12.5, 12.5), colour)]
    if kind == "maximize":
        return [(frame(3.5, 3.5, 12.5, 12.5, 1.3), colour)]
    if kind == "restore":
        return [(frame(3.5, 6, 10.5, 13, 1.3), colour), (rect(5.5, 3.5, 13, 4.8), colour),
                (rect(11.7, 3.5, 13, 10.5), colour)]
    if kind == "menu":
        return [(polygon([(3.5, 6), (12.5, 6), (8, 11)]), colour)]
    return [(capsule(4, 4, 12, 12, 1.4), colour), (capsule(12, 4, 4, 12, 1.4), colour)]


def shrunk(layers, factor):
    return [((lambda s: (lambda x, y: s(x * factor, y * factor)))(shape), colour) for shape, colour in layers]


TITLE_BAR = {
    # picture id: (file name, glyph, colour)
    0x2000A: ("minimize", "minimize", GLYPH), 0x2000B: ("minimize_lit", "minimize", GLYPH_LIT),
    0x2000C: ("maximize", "maximize", GLYPH), 0x2000D: ("maximize_lit", "maximize", GLYPH_LIT),
    0x2000E: ("close", "close", GLYPH), 0x2000F: ("close_lit", "close", GLYPH_LIT),
    0x20010: ("close_pressed", "close", (200, 200, 200, 255)),
    0x20011: ("restore", "restore", GLYPH), 0x20012: ("restore_lit", "restore", GLYPH_LIT),
    0x20016: ("window_menu", "menu", GLYPH),
}
# The small caption's glyphs: the same shapes in a 13-unit square.
SMALL_TITLE_BAR = {
    0x20013: ("minimize_small", "minimize"), 0x20014: ("maximize_small", "maximize"),
    0x20015: ("close_small", "close"),
}

# The tiled menu window's back and close buttons.
TILED_MENU = {
    0x30002: ("menu_back", [(capsule(8, 16, 25, 16, 3.2), GLYPH), (capsule(8, 16, 15, 9, 3.2), GLYPH),
                            (capsule(8, 16, 15, 23, 3.2), GLYPH)]),
    0x30003: ("menu_close", [(capsule(9, 9, 23, 23, 3.2), GLYPH), (capsule(23, 9, 9, 23, 3.2), GLYPH)]),
}


# Folder-tag tree pictures (group 0x1B, 20-unit squares): the folders without an icon and the icons of the
# built-in folders.
GREY = (128, 128, 128, 255)
LIGHT = (200, 200, 200, 255)
GREEN = (60, 160, 80, 255)
ORANGE = (235, 140, 40, 255)
SKIN = (240, 200, 160, 255)
BROWN = (130, 85, 45, 255)
FOLDER = (232, 184, 72, 255)
FOLDER_DARK = (190, 140, 40, 255)


def union_shape(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def closed_folder():
    return [(polygon([(1.5, 4), (8, 4), (10, 6), (18.5, 6), (18.5, 16.5), (1.5, 16.5)]), FOLDER_DARK),
            (rect(2.5, 7.5, 17.5, 15.5), FOLDER)]


def open_folder():
    return [(polygon([(1.5, 4), (8, 4), (10, 6), (17, 6), (17, 9), (1.5, 9)]), FOLDER_DARK),
            (polygon([(1.5, 16.5), (4.5, 8.5), (19.5, 8.5), (16.5, 16.5)]), FOLDER)]


def grid(colours, cells=2, gap=1.5):
    size = (17 - gap * (cells - 1)) / cells
    out = []
    for i, c in enumerate(colours):
        x, y = 1.5 + (i % cells) * (size + gap), 1.5 + (i // cells) * (size + gap)
        out.append((rect(x, y, x + size, y + size), c))
    return out


def stripes(colour):
    return [(frame(2, 2, 18, 18, 1.2), colour)] + [(capsule(*ends, 1.6), colour)
                                                   for ends in ((2.5, 10, 10, 2.5), (2.5, 17.5, 17.5, 2.5),
                                                                (10, 17.5, 17.5, 10))]


def star(colour):
    pts = []
    for i in range(10):
        r = 8.5 if i % 2 == 0 else 3.8
        a = math.radians(-90 + 36 * i)
        pts.append((10 + r * math.cos(a), 10.5 + r * math.sin(a)))
    return [(polygon(pts), colour)]


def landscape(sky, ground):
    return [(rect(2, 3, 18, 17), sky), (polygon([(2, 17), (2, 12), (7, 7), (12, 12), (14, 10), (18, 14), (18, 17)]),
                                         ground)]


def figure(colour, arms_up=False):
    arms = [capsule(5, 5, 8, 9, 1.8), capsule(15, 5, 12, 9, 1.8)] if arms_up else [capsule(5, 12, 8, 8, 1.8),
                                                                                   capsule(15, 12, 12, 8, 1.8)]
    return [(union_shape(circle(10, 4, 2.6), capsule(10, 7, 10, 12.5, 3.2), capsule(10, 12, 7, 18, 2),
                         capsule(10, 12, 13, 18, 2), *arms), colour)]


def head(colour):
    return [(circle(10, 9, 6.5), colour), (rect(8, 15, 12, 18.5), colour)]


def face(colour):
    return head(colour) + [(circle(7.8, 8.5, 1), BLACK), (circle(12.2, 8.5, 1), BLACK),
                           (capsule(8.3, 12, 11.7, 12, 1), BLACK)]


def cube(colour):
    return [(polygon([(10, 2), (18, 6), (10, 10), (2, 6)]), LIGHT),
            (polygon([(2, 6), (10, 10), (10, 18.5), (2, 14.5)]), colour),
            (polygon([(10, 10), (18, 6), (18, 14.5), (10, 18.5)]), GREY)]


FOLDER_ICONS = {
    # picture id: (file name, layers)
    0x1B0007: ("trash_box", [(polygon([(4, 6), (16, 6), (15, 18), (5, 18)]), GREY), (rect(2.5, 3.5, 17.5, 5.5), GREY),
                             (rect(8, 1.5, 12, 3.5), GREY), (capsule(8, 9, 8, 15, 1), WHITE),
                             (capsule(12, 9, 12, 15, 1), WHITE)]),
    0x1B000C: ("color", [(circle(7, 7, 5), RED), (circle(13, 7, 5), BLUE), (circle(10, 13, 5), YELLOW)]),
    0x1B000D: ("monochrome", [(circle(10, 10, 8), BLACK), (rect(10, 1, 19, 19), None), (ring(10, 10, 7.5, 1.2), BLACK)]),
    0x1B000E: ("comic", [(frame(2, 2, 18, 18, 1.4), BLACK), (capsule(2, 9, 18, 7, 1.4), BLACK),
                         (capsule(10, 8, 9, 18, 1.4), BLACK)]),
    0x1B000F: ("image", [(frame(2, 3.5, 18, 16.5, 1.4), BLACK),
                         (polygon([(3, 15.5), (8, 8), (11, 12), (13, 10), (17, 15.5)]), GREEN),
                         (circle(14, 7, 1.8), ORANGE)]),
    0x1B0010: ("three_d", cube(BLUE)),
    0x1B0011: ("color_pattern", grid([RED, BLUE, YELLOW, GREEN, ORANGE, RED, BLUE, YELLOW, GREEN], 3)),
    0x1B0012: ("color_effect", star(ORANGE)),
    0x1B0013: ("color_background", landscape((140, 200, 240, 255), GREEN)),
    0x1B0014: ("color_texture", stripes(ORANGE)),
    0x1B0015: ("monochrome_basic", [(circle(4 + 6 * (i % 3), 4 + 6 * (i // 3), 2), BLACK) for i in range(9)]),
    0x1B0016: ("monochrome_gradation", [(circle(4 + 6 * (i % 3), 4 + 6 * (i // 3), 0.6 + 0.25 * i), BLACK)
                                        for i in range(9)]),
    0x1B0017: ("monochrome_web", [(ring(10, 10, 7.5, 1.4), BLACK), (capsule(2.5, 10, 17.5, 10, 1.2), BLACK),
                                  (ring(10, 10, 3.5, 1.2, 270, 90), BLACK), (capsule(10, 2.5, 10, 17.5, 1.2), BLACK)]),
    0x1B0018: ("monochrome_pattern", grid([BLACK, LIGHT, BLACK, LIGHT, BLACK, LIGHT, BLACK, LIGHT, BLACK], 3)),
    0x1B0019: ("monochrome_effect", star(GREY)),
    0x1B001A: ("monochrome_background", landscape(LIGHT, GREY)),
    0x1B001B: ("monochrome_texture", stripes(GREY)),
    0x1B001C: ("image_illust", [(capsule(4, 16, 15, 5, 3.4), ORANGE), (polygon([(2.5, 17.5), (3, 14), (6, 17)]), BLACK)]),
    0x1B001D: ("image_picture", [(rect(2, 5, 18, 16), GREY), (rect(7, 3, 13, 5), GREY), (circle(10, 10.5, 3.6), WHITE),
                                 (circle(10, 10.5, 2.2), BLACK)]),
    0x1B001E: ("body_proportion", figure(BLUE) + [(capsule(1.5, 10, 4, 10, 1), BLACK),
                                                   (capsule(16, 10, 18.5, 10, 1), BLACK)]),
    0x1B001F: ("pose", figure(BLUE, True)),
    0x1B0020: ("brush_pattern", [(ring(10, 16, 9, 3, 200, 340), ORANGE), (circle(17.5, 13, 1.5), ORANGE)]),
    0x1B0021: ("motion", figure(GREEN) + [(capsule(1.5, 6, 4, 6, 1), GREY), (capsule(1, 10, 3.5, 10, 1), GREY)]),
    0x1B0022: ("motion_character", figure(GREEN) + [(polygon([(15, 14), (19, 16.5), (15, 19)]), RED)]),
    0x1B0023: ("motion_camera", [(rect(2, 6, 13, 15), BLACK), (polygon([(13, 10.5), (18.5, 6.5), (18.5, 14.5)]), BLACK),
                                 (circle(6, 3.5, 2.3), BLACK), (circle(10.5, 3.5, 2), BLACK)]),
    0x1B0024: ("character_parts", head(SKIN)),
    0x1B0025: ("character_parts_face", face(SKIN)),
    0x1B0026: ("character_parts_body", [(circle(10, 3.5, 2.5), SKIN),
                                        (polygon([(4, 7), (16, 7), (14, 18), (6, 18)]), BLUE)]),
    0x1B0027: ("character_parts_hair", head(SKIN) + [(ring(10, 9, 6.5, 3, 180, 360), BROWN)]),
    0x1B0028: ("character_texture", head(SKIN) + [(capsule(4.5, 7, 15.5, 7, 1), ORANGE),
                                                  (capsule(4, 10.5, 16, 10.5, 1), ORANGE)]),
    0x1B0029: ("character_texture_face", face(SKIN) + [(rect(14, 13, 19, 18), ORANGE)]),
    0x1B002A: ("three_d_character", figure(BLUE)),
    0x1B002B: ("three_d_item", cube(ORANGE)),
    0x1B002C: ("three_d_background", [(polygon([(2, 9), (10, 2), (18, 9)]), RED), (rect(4, 9, 16, 18), LIGHT),
                                      (rect(8.5, 12, 11.5, 18), BROWN)]),
    0x1B002D: ("balloon", [(circle(10, 8.5, 7.5), BLACK), (polygon([(5, 13), (9, 14), (3, 19)]), BLACK),
                           (circle(10, 8.5, 6.3), WHITE), (polygon([(6, 13), (8.5, 14.5), (4.5, 17)]), WHITE)]),
    0x1B002E: ("drawn_text", [(polygon([(4, 2), (16, 2), (15, 6), (11, 6), (9, 18), (5, 18), (7, 6), (3, 6)]), BLACK)]),
    0x1B002F: ("manpu", [(polygon([(10, 1.5), (15.2, 11), (4.8, 11)]), BLUE), (circle(10, 12.5, 5.5), BLUE),
                         (circle(8, 13, 1.5), WHITE)]),
    0x1B0030: ("effect_line", [(capsule(10 + 3.5 * math.cos(a), 10 + 3.5 * math.sin(a), 10 + 9 * math.cos(a),
                                        10 + 9 * math.sin(a), 1.3), BLACK)
                               for a in [math.radians(30 * k) for k in range(12)]]),
    0x1B0031: ("all", grid([BLUE, RED, YELLOW, GREEN])),
    0x1B0032: ("download", [(capsule(10, 2, 10, 11, 3.2), BLUE), (polygon([(4, 9), (16, 9), (10, 15.5)]), BLUE),
                            (rect(2.5, 16.5, 17.5, 18.5), BLUE)]),
    0x1B0033: ("folder_closed", closed_folder()),
    0x1B0034: ("folder_open", open_folder()),
}
# The chevron at the right end of the folder-tag list's rows (16-unit square).
CHEVRON = (0x11000B, "chevron", [(capsule(6, 4, 10.5, 8, 1.8), GLYPH), (capsule(10.5, 8, 6, 12, 1.8), GLYPH)])
# The magnifier of the hub's search field (16-unit square), light on the field's dark ground.
SEARCH = (0x110011, "search", [(ring(6.5, 6.5, 4.5, 1.8), LIGHT), (capsule(10, 10, 14, 14, 2.4), LIGHT)])
# The hub's cloud usage bar (20-unit squares): the cloud with synchronisation off, and on (with its arrows).
def cloud(colour, arrows):
    shape = union(circle(7, 11, 4.5), circle(12, 9, 5.5), circle(15.5, 12.5, 3.5), rect(7, 12, 15.5, 16))
    layers = [(shape, colour)]
    if arrows:
        layers += [(ring(11, 12, 3, 1.2, 200, 340), WHITE), (polygon([(13.2, 8.2), (15.4, 10.4), (12.2, 10.8)]), WHITE),
                   (ring(11, 12, 3, 1.2, 20, 160), WHITE), (polygon([(8.8, 15.8), (6.6, 13.6), (9.8, 13.2)]), WHITE)]
    return layers


CLOUD_BAR = {0x11001C: ("cloud", cloud((90, 170, 240, 255), False)), 0x11001D: ("cloud_off", cloud(LIGHT, False)),
             0x11001E: ("cloud_on", cloud((90, 170, 240, 255), True))}
# The tag cloud's add button (16-unit square), drawn tinted: only its coverage counts.
TAG_ADD = (0x23000B, "tag_add", [(capsule(8, 3.5, 8, 12.5, 2), WHITE), (capsule(3.5, 8, 12.5, 8, 2), WHITE)])


# The tag cloud's pills (18 units high, so that the material window's tag pane shows three rows whole at
# its default split): left cap, tiled middle, right cap, and the right cap carrying the delete mark, whose
# cross is left open. The plain set is drawn tinted by state, so only its coverage counts; the alternative
# set is drawn as it is.
TAG_H = 18
TAG_R = 8.5


def tag_parts(colour):
    c = TAG_H / 2
    mark = union(capsule(7, c - 4, 15, c + 4, 2.2), capsule(15, c - 4, 7, c + 4, 2.2))
    return [
        (11, [(circle(11, c, TAG_R), colour)]),
        (4, [(rect(0, c - TAG_R, 4, c + TAG_R), colour)]),
        (11, [(circle(0, c, TAG_R), colour)]),
        (22, [(lambda x, y: (rect(0, c - TAG_R, 11, c + TAG_R)(x, y) or circle(11, c, TAG_R)(x, y))
               and not mark(x, y), colour)]),
    ]


# Per state (normal, disabled, selected): left cap, middle, right cap, right cap with the delete mark.
TAG_CAPS = [(0x23000D, "tag_normal"), (0x230011, "tag_disabled"), (0x230015, "tag_selected")]
# The alternative pictures: per state the three parts in their own colours.
TAG_ALTERNATIVE = [((0x230019, 0x23001A, 0x23001B), "tag_alt_normal", (226, 226, 226, 255)),
                   ((0x23001C, 0x23001D, 0x23001E), "tag_alt_disabled", (242, 242, 242, 160)),
                   ((0x23001F, 0x230020, 0x230021), "tag_alt_selected", (68, 166, 242, 255))]


# The colour picker dialog's sampler types and its screen-pick button (32-unit squares).
HUES = [RED, YELLOW, GREEN, (40, 200, 220, 255), BLUE, (200, 60, 200, 255)]


def hue_ring(r, w):
    return [(ring(16, 16, r, w, a, a + 60), c) for a, c in zip(range(0, 360, 60), HUES)]


def hue_bar():
    return [(rect(26, 2 + i * 28 / 6, 30, 2 + (i + 1) * 28 / 6), c) for i, c in enumerate(HUES)]


COLOR_DIALOG = {
    0xE0002: ("sampler_bar_square", hue_bar() + [(rect(2, 2, 23, 30), BLACK), (rect(3, 3, 22, 29), RED)]),
    0xE0003: ("sampler_ring_square", hue_ring(13, 4) + [(rect(10, 10, 22, 22), RED)]),
    0xE0007: ("sampler_ring_triangle", hue_ring(13, 4) + [(polygon([(16, 7), (24, 21), (8, 21)]), RED)]),
    0xE0006: ("sampler_bar_disc", hue_bar() + [(circle(12, 16, 10.5), BLACK), (circle(12, 16, 9.5), BLUE)]),
    0xE0004: ("sampler_color_set", [(r, c) for (r, c) in
                                    [(rect(2 + (i % 3) * 10, 2 + (i // 3) * 10, 10 + (i % 3) * 10, 10 + (i // 3) * 10), c)
                                     for i, c in enumerate(HUES + [BLACK, GREY, WHITE])]]),
    0xE0008: ("sampler_fifth_set", [(frame(1.5, 1.5, 30.5, 30.5, 1.2), BLACK)] +
              [(rect(4 + (i % 2) * 13, 4 + (i // 2) * 13, 15 + (i % 2) * 13, 15 + (i // 2) * 13), c)
               for i, c in enumerate([RED, GREEN, BLUE, YELLOW])]),
    0xE0005: ("screen_pick_button", tool((90, 160, 230, 255), 3.0)),
}


# The pictures that stand for filter layers in layer-material previews (48-unit square, one per filter kind).
def _filter_frame():
    return [(rect(4, 4, 44, 44), WHITE), (frame(4, 4, 44, 44, 2), GLYPH)]


def _curve(points, w):
    return union(*[capsule(a[0], a[1], b[0], b[1], w) for a, b in zip(points, points[1:])])


FILTER_ICONS = {
    0x16000E: ("filter_brightness", _filter_frame() + [(ring(24, 24, 12, 3), GLYPH),
                                                        (lambda x, y: circle(24, 24, 10.5)(x, y) and x < 24, GLYPH)]),
    0x160010: ("filter_levels", _filter_frame() + [(rect(10, 12, 38, 28), LIGHT)] +
               [(rect(10 + i * 4, 28 - h, 13 + i * 4, 28), GLYPH) for i, h in enumerate([4, 9, 14, 11, 7, 12, 5])] +
               [(polygon([(10, 38), (14, 32), (18, 38)]), BLACK), (polygon([(21, 38), (25, 32), (29, 38)]), GREY),
                (polygon([(32, 38), (36, 32), (40, 38)]), LIGHT)]),
    0x16000F: ("filter_tone_curve", _filter_frame() + [(capsule(8, 40, 40, 8, 1), LIGHT),
                                                        (_curve([(8, 40), (16, 36), (22, 28), (28, 18), (34, 11), (40, 8)], 2.5),
                                                         BLUE)]),
    0x160013: ("filter_hue_saturation", _filter_frame() +
               [(ring(24, 24, 13, 5, a, a + 60), c) for a, c in zip(range(0, 360, 60), HUES)]),
    0x16001C: ("filter_color_balance", _filter_frame() + [(circle(19, 19, 9), (217, 53, 43, 200)),
                                                           (circle(29, 19, 9), (60, 160, 80, 200)),
                                                           (circle(24, 28, 9), (47, 111, 208, 200))]),
    0x160011: ("filter_invert", _filter_frame() + [(polygon([(8, 8), (40, 8), (8, 40)]), BLACK)]),
    0x160015: ("filter_posterize", _filter_frame() +
               [(rect(8 + i * 8, 8, 16 + i * 8, 40), (60 * i, 60 * i, 60 * i, 255)) for i in range(4)]),
    0x160022: ("filter_gradient_map", _filter_frame() +
               [(rect(8 + i, 14, 9 + i, 34), (int(217 * (1 - i / 31) + 47 * i / 31), int(53 + 58 * i / 31),
                                              int(43 + 165 * i / 31), 255)) for i in range(32)]),
    0x160012: ("filter_binarize", _filter_frame() + [(rect(8, 8, 24, 40), BLACK), (ring(24, 24, 9, 2.5), GREY)]),
}


def placed(layers, units, size, inset):
    """Layers drawn for a units square, scaled into a size square less inset on every side."""
    f = units / (size - 2 * inset)
    return [((lambda s: (lambda x, y: s((x - inset) * f, (y - inset) * f)))(shape), colour) for shape, colour in layers]


def none_sign(units):
    c = units / 2
    return [(circle(c, c, units * 0.43), RED), (capsule(units * 0.3, c, units * 0.7, c, units * 0.13), WHITE)]


# The hub's material collections: the detail view's notice and empty icons, the tab strip's mark of pending
# changes, the list rows' mark and empty pictures.
COLLECTION_ICONS = {
    0x30007: ("collection_notice", shrunk(ICONS[0x20006][1], 32 / 20), 20),
    0x30008: ("collection_empty", none_sign(20), 20),
    0x30009: ("collection_changed", [(circle(5, 5, 4.5), RED)], 10),
    0x50007: ("collection_mark", shrunk(ICONS[0x20009][1], 2), 16),
    0x50008: ("collection_row_empty", none_sign(16), 16),
}


def page_placeholder():
    page = [(10, 4), (66, 4), (86, 24), (86, 92), (10, 92)]
    layers = [(polygon(grow(page, 1.5)), GREY), (polygon(page), WHITE), (polygon([(66, 4), (66, 24), (86, 24)]), LIGHT)]
    return layers + [(rect(22, y, 74 if y < 70 else 54, y + 3), LIGHT) for y in (34, 44, 54, 64, 74)]


# What stands in for a missing picture (96-unit squares): a 3D model material's picture, a catalog
# document's thumbnail.
PLACEHOLDERS = {
    0x70024: ("model_placeholder", [(rect(0, 0, 96, 96), (240, 240, 240, 255))] + placed(cube(BLUE), 20, 96, 14), 96),
    0x240002: ("document_placeholder", page_placeholder(), 96),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    images, records = [], []

    def draw(name, layers, units, ident, height=None):
        for scale in (1, 2):
            size, px = render(layers, units, scale, height)
            suffix = "" if scale == 1 else "@2x"
            write_png(os.path.join(OUT, f"{name}{suffix}.png"), size, px, None if height is None else height * scale)
            images.append(f"0x{ident + (0 if scale == 1 else 0x100):05X} = art/{name}{suffix}.png")

    for ident, (name, layers, (hx, hy)) in CURSORS.items():
        draw(name, layers, 32, ident)
        records.append(f'record cursor 0x{ident:05X} "ZTCursor" {{\n'
                       f'    1 uint32 0x{ident:05X}\n    2 rect 0 0 32 32\n    3 point {hx} {hy}\n    4 int32 1\n'
                       f'    5 record {{ 1 record {{ 1 uint32 0x{ident + 0x100:05X} 2 rect 0 0 64 64 '
                       f'3 point {2 * hx} {2 * hy} }} }}\n}}')
    icons = dict(ICONS)
    for ident, (name, layers, units) in icons.items():
        draw(name, layers, units, ident)
    small = [(lambda s: (lambda x, y: s(x * 2, y * 2)))(shape) for shape, _ in ICONS[0x20007][1]]
    draw(SMALL_QUESTION[1], list(zip(small, [c for _, c in ICONS[0x20007][1]])), 16, SMALL_QUESTION[0])
    for ident, (name, kind, colour) in TITLE_BAR.items():
        draw(name, glyph(kind, colour), 16, ident)
    for ident, (name, kind) in SMALL_TITLE_BAR.items():
        draw(name, shrunk(glyph(kind, GLYPH), 16 / 13), 13, ident)
    for ident, (name, layers) in TILED_MENU.items():
        draw(name, layers, 32, ident)
    for ident, (name, layers) in COLOR_DIALOG.items():
        draw(name, layers, 32, ident)
    for ident, (name, layers) in FOLDER_ICONS.items():
        draw(name, layers, 20, ident)
    for ident, (name, layers) in FILTER_ICONS.items():
        draw(name, layers, 48, ident)
    sized = dict(COLLECTION_ICONS)
    sized.update(PLACEHOLDERS)
    for ident, (name, layers, units) in sized.items():
        draw(name, layers, units, ident)
    draw(CHEVRON[1], CHEVRON[2], 16, CHEVRON[0])
    draw(SEARCH[1], SEARCH[2], 16, SEARCH[0])
    for ident, (name, layers) in CLOUD_BAR.items():
        draw(name, layers, 20, ident)
    draw(TAG_ADD[1], TAG_ADD[2], 16, TAG_ADD[0])
    pills = {}
    part_names = ["left", "middle", "right", "right_delete"]
    for first, name in TAG_CAPS:
        for k, (width, layers) in enumerate(tag_parts(WHITE)):
            draw(f"{name}_{part_names[k]}", layers, width, first + k, TAG_H)
            pills[first + k] = width
    for idents, name, colour in TAG_ALTERNATIVE:
        for k, ident in enumerate(idents):
            width, layers = tag_parts(colour)[k]
            draw(f"{name}_{part_names[k]}", layers, width, ident, TAG_H)
            pills[ident] = width
    sizes = {i: 32 for i in ICONS}
    sizes.update({i: 20 for i in FOLDER_ICONS})
    sizes.update({i: 20 for i in CLOUD_BAR})
    sizes.update({CHEVRON[0]: 16, SEARCH[0]: 16, TAG_ADD[0]: 16})
    sizes.update({i: 32 for i in TILED_MENU})
    sizes.update({i: 32 for i in COLOR_DIALOG})
    sizes.update({i: 48 for i in FILTER_ICONS})
    sizes.update({i: units for i, (_, _, units) in sized.items()})
    sizes.update({SMALL_QUESTION[0]: 16})
    sizes.update({i: 16 for i in TITLE_BAR})
    sizes.update({i: 13 for i in SMALL_TITLE_BAR})
    dims = {i: (n, n) for i, n in sizes.items()}
    dims.update({i: (w, TAG_H) for i, w in pills.items()})
    for ident in sorted(dims):
        w, h = dims[ident]
        records.append(f'record picture 0x{ident:05X} "ZTPiece" {{\n'
                       f'    1 uint32 0x{ident:05X}\n    2 rect 0 0 {w} {h}\n    3 int32 1\n'
                       f'    4 record {{ 1 record {{ 1 uint32 0x{ident + 0x100:05X} 2 rect 0 0 {2 * w} {2 * h} }} }}\n}}')

    with open(os.path.join(HERE, "common", "art.images.txt"), "w") as f:
        f.write("# Written by draw_art.py: cursor images (group 1) and pictures (group 2); 0x100 above an id\n"
                "# is its twice-as-large form.\n")
        f.write("\n".join(sorted(images)) + "\n")
    with open(os.path.join(HERE, "common", "art.records.txt"), "w") as f:
        f.write("# Written by draw_art.py: cursors and pictures over the images of art.images.txt.\n")
        f.write("\n".join(records) + "\n")


if __name__ == "__main__":
    main()
