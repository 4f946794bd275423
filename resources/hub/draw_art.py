#!/usr/bin/env python3
"""Draws the hub's pictures into common/art/ as PNG files and writes art.images.txt and art.records.txt.

Plain shapes at 1x: the count badges, the badge digits and the login bar's button pictures. Run it again
after changing a shape; the PNG files are what the package build reads.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# One PNG writer for every package's art: the framework's.
sys.path.insert(0, os.path.join(HERE, "..", "framework"))
import draw_art as framework_art  # noqa: E402
OUT = os.path.join(HERE, "common", "art")

# Seven segments of a 7 x 10 digit: a top, b top right, c bottom right, d bottom, e bottom left, f top left,
# g middle.
SEGMENTS = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc",
            8: "abcdefg", 9: "abcdfg"}


def write_png(path, width, height, pixels):
    framework_art.write_png(path, width, pixels, height)


def image(width, height, inside, color):
    px = []
    for y in range(height):
        for x in range(width):
            px += list(color) + [255] if inside(x, y) else [0, 0, 0, 0]
    return px


def badge(width, color):
    r = 8
    def inside(x, y):
        cx = min(max(x + 0.5, r), width - r)
        return (x + 0.5 - cx) ** 2 + (y + 0.5 - r) ** 2 <= r * r
    return image(width, 16, inside, color)


def digit(d):
    on = SEGMENTS[d]
    def inside(x, y):
        return (("a" in on and y == 0 and 1 <= x <= 5) or ("d" in on and y == 9 and 1 <= x <= 5)
                or ("g" in on and y in (4, 5) and 1 <= x <= 5) or ("f" in on and x == 0 and 1 <= y <= 4)
                or ("b" in on and x == 6 and 1 <= y <= 4) or ("e" in on and x == 0 and 5 <= y <= 8)
                or ("c" in on and x == 6 and 5 <= y <= 8))
    return image(7, 10, inside, (255, 255, 255))


def icon(shape):
    return image(16, 16, shape, (230, 230, 230))


def back_arrow(x, y):
    return (2 <= x <= 7 and abs(y - 7.5) <= x - 1.5) or (7 <= x <= 13 and 6 <= y <= 9)


def reload_arrow(x, y):
    # A ring open at its upper right, its upper end carrying the head.
    d = (x - 7.5) ** 2 + (y - 8.5) ** 2
    ring = 16 <= d <= 36 and not (x >= 8 and y < 8)
    head = x >= 7 and abs(y - 2.5) <= (12 - x) * 0.7
    return ring or head


ICONS = {
    0xB0007: ("jobs", lambda x, y: 2 <= x <= 13 and y in (3, 4, 7, 8, 11, 12)),
    0xB0008: ("info", lambda x, y: (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 42 and not (7 <= x <= 8 and (y == 5 or 7 <= y <= 11))),
    0xB0009: ("help", lambda x, y: 3 <= x <= 12 and 3 <= y <= 12 and not (5 <= x <= 10 and 5 <= y <= 10)),
    0xB000A: ("tools", lambda x, y: abs(x - y) <= 1 or (x <= 4 and y <= 4)),
    0xB000B: ("user", lambda x, y: (x - 7.5) ** 2 + (y - 5) ** 2 <= 9 or (y >= 10 and 2 <= x <= 13)),
    0xB000C: ("gold", lambda x, y: (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 36),
    0xB000D: ("gildo", lambda x, y: 2 <= x <= 13 and 4 <= y <= 11 and not (4 <= x <= 11 and 6 <= y <= 9)),
    0xB000E: ("risk", lambda x, y: y >= 2 and abs(x - 7.5) <= (y - 1) / 2 and not (7 <= x <= 8 and (6 <= y <= 10 or y == 12))),
    0xB000F: ("home", lambda x, y: (y <= 7 and abs(x - 7.5) <= y) or (y > 7 and 3 <= x <= 12 and y <= 14)),
    # The launch rows: the side button, then the siblings' main buttons.
    0x8000E: ("launch_side", lambda x, y: abs(x - 7.5) + abs(y - 7.5) <= 6 and not abs(x - 7.5) + abs(y - 7.5) <= 3),
    0x8000F: ("launch_velmora", lambda x, y: abs(x - 7.5) <= (15 - y) / 2 and y >= 2),
    0x80010: ("launch_brisel", lambda x, y: 2 <= x <= 13 and 2 <= y <= 13 and (x <= 4 or y <= 4 or y >= 11)),
    0x80011: ("launch_ostrane", lambda x, y: 16 <= (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 42),
    0x80012: ("launch_gulvane", lambda x, y: 2 <= y <= 13 and (x in (2, 3, 12, 13) or y in (12, 13))),
    # The menu list's entries.
    0x80013: ("menu_materials", lambda x, y: 2 <= x <= 13 and 2 <= y <= 13 and (x + y) % 4 < 2),
    0x80014: ("menu_settings", lambda x, y: 9 <= (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 36 or (7 <= x <= 8)),
    0x80016: ("menu_documents", lambda x, y: 3 <= x <= 12 and 1 <= y <= 14 and not (5 <= x <= 10 and y in (4, 7, 10))),
    0x80017: ("menu_store", lambda x, y: 2 <= x <= 13 and 5 <= y <= 13 or (y in (2, 3, 4) and x in (5, 10))),
    0x80018: ("menu_cloud", lambda x, y: (x - 5) ** 2 + (y - 9) ** 2 <= 12 or (x - 10) ** 2 + (y - 8) ** 2 <= 16),
    0x80019: ("menu_works", lambda x, y: 1 <= x <= 14 and 3 <= y <= 12 and not (3 <= x <= 12 and 5 <= y <= 10)),
    0x8001A: ("menu_community", lambda x, y: (x - 5) ** 2 + (y - 6) ** 2 <= 6 or (x - 11) ** 2 + (y - 6) ** 2 <= 6 or y >= 11),
    0x8001B: ("menu_downloads", lambda x, y: (7 <= x <= 8 and y <= 9) or (y >= 6 and abs(x - 7.5) <= 10 - y) or y == 14),
}

# The page view's navigation bar (16 x 16, dark like the collection buttons: the bar lies over the page's
# light ground): back, forward, reload.
PAGE_ICONS = {
    0x120003: ("page_back", back_arrow),
    0x120002: ("page_forward", lambda x, y: back_arrow(15 - x, y)),
    0x120004: ("page_reload", reload_arrow),
}


# The material collections (24 x 24, dark on the material window's light ground): new, delete and take
# out, open; and the placeholder of a collection without a thumbnail (60 x 60, drawn scaled).
COLLECTION_ICONS = {
    0xA0004: ("collection_new", lambda x, y: (10 <= x <= 13 and 4 <= y <= 19) or (4 <= x <= 19 and 10 <= y <= 13)),
    0xA0005: ("collection_delete", lambda x, y: 4 <= x <= 19 and 10 <= y <= 13),
    0xA0007: ("collection_open", lambda x, y: (3 <= x <= 20 and 5 <= y <= 18 and not (5 <= x <= 18 and 9 <= y <= 16))),
}


def placeholder(x, y):
    frame = x in (0, 1, 58, 59) or y in (0, 1, 58, 59)
    hill = y >= 26 + abs(x - 24) * 0.7 and 6 <= y <= 53 and 6 <= x <= 53
    sun = (x - 42) ** 2 + (y - 17) ** 2 <= 25
    return frame or hill or sun


def main():
    os.makedirs(OUT, exist_ok=True)
    images, records = [], []

    def add(pid, name, width, height, px):
        write_png(os.path.join(OUT, name + ".png"), width, height, px)
        images.append("0x%X = art/%s.png" % (pid, name))
        records.append('record picture 0x%X "ZTPiece" {\n    1 uint32 0x%X\n    2 rect 0 0 %d %d\n    3 int32 1\n}'
                       % (pid, pid, width, height))

    add(0x60002, "badge_narrow", 16, 16, badge(16, (0xE0, 0x30, 0x30)))
    add(0x60003, "badge_wide", 23, 16, badge(23, (0xE0, 0x30, 0x30)))
    add(0x60004, "badge_narrow_other", 16, 16, badge(16, (0x30, 0x80, 0xE0)))
    add(0x60005, "badge_wide_other", 23, 16, badge(23, (0x30, 0x80, 0xE0)))
    # The menu list's count badges and the launch rows' notice badge.
    add(0x60006, "badge_menu_narrow", 23, 16, badge(23, (0xE0, 0x30, 0x30)))
    add(0x60007, "badge_menu_wide", 23, 16, badge(23, (0xE0, 0x50, 0x30)))
    add(0x60008, "badge_launch", 16, 16, badge(16, (0xE0, 0x30, 0x30)))
    for d in range(10):
        add(0x6000A + d, "digit_%d" % d, 7, 10, digit(d))
    for pid, (name, shape) in sorted(ICONS.items()):
        add(pid, name, 16, 16, icon(shape))
    for pid, (name, shape) in sorted(PAGE_ICONS.items()):
        add(pid, name, 16, 16, image(16, 16, shape, (90, 90, 90)))
    for pid, (name, shape) in sorted(COLLECTION_ICONS.items()):
        add(pid, name, 24, 24, image(24, 24, shape, (90, 90, 90)))
    add(0xA000F, "collection_placeholder", 60, 60, image(60, 60, placeholder, (200, 200, 200)))
    with open(os.path.join(HERE, "common", "art.images.txt"), "w") as f:
        f.write("# Written by draw_art.py.\n" + "\n".join(images) + "\n")
    with open(os.path.join(HERE, "common", "art.records.txt"), "w") as f:
        f.write("# Written by draw_art.py: pictures over the images of art.images.txt.\n" + "\n".join(records) + "\n")


main()
