#!/usr/bin/python3
"""Cuts the SURF, CLIP and ENVL bodies out of LightWave object files (LWO2 and LWOB IFF forms), as an
independent walker for the tests. Reads file paths on stdin, one a line; writes for each body one line:
"<kind> <name or index> <hex body>", kind being SURF2, SURFB, CLIP or ENVL, the surface name in hex.
Files of another form give no line.

With "--counts" it writes instead, for each LWOB file, "<points> <polygons> <triangles> <path>": the points
of its PNTS chunks, the polygons of three corners or more of its POLS chunks, and the triangles a fan of
each such polygon makes.

With "--seeds FOLDER" it writes every body of the test models instead, one file each, behind the byte
that picks its kind in the LightWave fuzz target (0 LWO2 surface, 1 clip, 2 envelope, 3 LWOB surface)."""
import struct
import sys


def s0(data, at):
    end = data.index(b"\0", at)
    size = end - at + 1
    return data[at:end], at + size + (size & 1)


def vx(data, at):
    if data[at] == 0xFF:
        return struct.unpack(">I", data[at:at + 4])[0] & 0xFFFFFF, at + 4
    return struct.unpack(">H", data[at:at + 2])[0], at + 2


def bodies(path):
    data = open(path, "rb").read()
    if len(data) < 12 or data[:4] != b"FORM" or data[8:12] not in (b"LWO2", b"LWOB"):
        return
    lwo2 = data[8:12] == b"LWO2"
    end = min(len(data), 8 + struct.unpack(">I", data[4:8])[0])
    at = 12
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
        if cid == b"SURF":
            name, rest = s0(body, 0)
            if lwo2:
                _, rest = s0(body, rest)
            yield ("SURF2" if lwo2 else "SURFB"), name.hex() or "-", body[rest:]
        elif cid == b"CLIP" and lwo2:
            yield "CLIP", str(struct.unpack(">I", body[:4])[0]), body[4:]
        elif cid == b"ENVL" and lwo2:
            index, rest = vx(body, 0)
            yield "ENVL", str(index), body[rest:]


def seeds(folder):
    import os
    kinds = {"SURF2": 0, "CLIP": 1, "ENVL": 2, "SURFB": 3}
    os.makedirs(folder, exist_ok=True)
    count = 0
    for top, _, files in sorted(os.walk("/usr/share/assimp/models/LWO")):
        for name in sorted(files):
            if not name.endswith(".lwo"):
                continue
            for kind, _, body in bodies(os.path.join(top, name)):
                with open(os.path.join(folder, "seed-%03d" % count), "wb") as out:
                    out.write(bytes([kinds[kind]]) + body)
                count += 1
    print(count, "seeds in", folder)


def lwob_counts(path):
    data = open(path, "rb").read()
    if len(data) < 12 or data[:4] != b"FORM" or data[8:12] != b"LWOB":
        return None
    end = min(len(data), 8 + struct.unpack(">I", data[4:8])[0])
    at, points, polygons, triangles = 12, 0, 0, 0
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
        if cid == b"PNTS":
            points += len(body) // 12
        elif cid == b"POLS":
            i = 0
            while i + 2 <= len(body):
                n = struct.unpack(">H", body[i:i + 2])[0]
                i += 2 + 2 * n
                surface = struct.unpack(">h", body[i:i + 2])[0]
                i += 2
                if surface < 0:
                    i += 2  # the detail polygons that follow are polygons like the others
                if n >= 3:
                    polygons += 1
                    triangles += n - 2
    return points, polygons, triangles


if len(sys.argv) == 2 and sys.argv[1] == "--counts":
    for line in sys.stdin:
        path = line.strip()
        counts = lwob_counts(path) if path else None
        if counts:
            print(counts[0], counts[1], counts[2], path)
    sys.exit(0)

if len(sys.argv) == 3 and sys.argv[1] == "--seeds":
    seeds(sys.argv[2])
    sys.exit(0)

for line in sys.stdin:
    path = line.strip()
    if not path:
        continue
    for kind, name, body in bodies(path):
        print(kind, name, body.hex() or "-")
    print("END", path)
