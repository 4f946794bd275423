#!/usr/bin/python3
"""Cuts the SURF, CLIP and ENVL bodies out of LightWave object files (LWO2 and LWOB IFF forms), as an
independent walker for the tests. Reads file paths on stdin, one a line; writes for each body one line:
"<kind> <name or index> <hex body>", kind being SURF2, SURFB, CLIP or ENVL, the surface name in hex.
Files of another form give no line.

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
