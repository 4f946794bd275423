#!/usr/bin/env python3
"""Draws the 3D core's built-in toon ramps into common/toon/ as PNG files, with their image and picture
lists.

A ramp is 32 x 32: the shader looks it up by lighting (dark at the bottom row, lit at the top), so every
row is one grey or tinted level. Ramp k (1..10) has k + 1 bands; ramp 10 doubles as "toon0". Run it again
after changing a ramp; the PNG files are what the package build reads.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "common", "toon")
SIZE = 32
# Tints of the ramps' lit ends; the dark end is the tint at 60 percent.
TINTS = [(255, 255, 255), (255, 240, 230), (240, 240, 255), (255, 230, 230), (230, 255, 230),
         (255, 255, 220), (235, 225, 255), (255, 235, 245), (225, 245, 255), (250, 250, 250)]


def write_png(path, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * SIZE * 4:(y + 1) * SIZE * 4]) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def ramp(k):
    bands = k + 1
    tint = TINTS[k - 1]
    pixels = []
    for y in range(SIZE):
        band = min(bands - 1, (SIZE - 1 - y) * bands // SIZE)
        level = 0.6 + 0.4 * band / (bands - 1)
        row = [int(round(c * level)) for c in tint] + [255]
        pixels += row * SIZE
    return pixels


def main():
    os.makedirs(OUT, exist_ok=True)
    images = ["# Written by draw_toon.py: the toon ramps, picture ids 0xA0002 (toon01) to 0xA000B (toon10)."]
    records = ["# Written by draw_toon.py: one picture per ramp image."]
    for k in range(1, 11):
        ident = 0xA0001 + k
        name = "toon%02d.png" % k
        write_png(os.path.join(OUT, name), ramp(k))
        images.append("0x%X = toon/%s" % (ident, name))
        records.append('record picture 0x%X "ZTPiece" {\n    1 uint32 0x%X\n    2 rect 0 0 %d %d\n    3 int32 1\n}'
                       % (ident, ident, SIZE, SIZE))
    with open(os.path.join(HERE, "common", "toon.images.txt"), "w") as f:
        f.write("\n".join(images) + "\n")
    with open(os.path.join(HERE, "common", "toon.records.txt"), "w") as f:
        f.write("\n".join(records) + "\n")


main()
