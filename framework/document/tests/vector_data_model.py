# An independent reader and writer of the "VectorData" value, written from its record tables with struct.
# Input lines: "R <kind> <hex>" reads a value and answers one line per object; "W <kind> <objects>" writes
# objects (separated by " | ") and answers the value's hex. An object is
# "<kindDataOffset> <pointKindDataOffset> <flags> <bounds x4> <main x3> <sub x3> <opacity> K <kind fields> P <n>
# <point fields...>"; a read object has "H <headerLength> <kindDataOffset> <pointRecordSize>
# <pointKindDataOffset> <pointCount>" first and then the same fields without the two offsets.
import struct
import sys

KIND_FIELDS = {"stroke": ">IdI", "fill": ">I", "balloon": ">IIIdI"}


def point_kind_doubles(flags):
    if flags & 0x20:
        return 2
    if flags & 0x40:
        return 4
    return 0


def fmt(value, kind):
    if kind == "d":
        return "%.17g" % value
    if kind == "f":
        return "%.9g" % value
    return str(value)


def read(kind, data):
    out = []
    pos = 0
    while pos < len(data):
        hl, kdo, prs, pkdo, n = struct.unpack_from(">IIIIi", data, pos)
        flags, = struct.unpack_from(">I", data, pos + 20)
        bounds = struct.unpack_from(">iiii", data, pos + 24)
        colours = struct.unpack_from(">6I", data, pos + 40)
        opacity, = struct.unpack_from(">d", data, pos + 64)
        words = ["H", hl, kdo, prs, pkdo, n, flags] + list(bounds) + list(colours) + [fmt(opacity, "d"), "K"]
        at = pos + kdo
        if kind == "ruler":
            rflags, = struct.unpack_from(">I", data, at)
            words.append(rflags)
            if rflags & 0x1000000:
                words += list(struct.unpack_from(">ii", data, at + 4))
        else:
            codes = KIND_FIELDS[kind]
            values = struct.unpack_from(codes, data, at)
            words += [fmt(v, c) for v, c in zip(values, codes[1:])]
        words += ["P", n]
        for i in range(n):
            s = pos + hl + i * prs
            x, y = struct.unpack_from(">dd", data, s)
            rect = struct.unpack_from(">iiii", data, s + 16)
            pflags, = struct.unpack_from(">I", data, s + 32)
            floats = struct.unpack_from(">11f", data, s + 36)
            carry = struct.unpack_from(">ii", data, s + 80)
            words += [fmt(x, "d"), fmt(y, "d")] + list(rect) + [pflags]
            words += [fmt(v, "f") for v in floats[:7]]
            words += [fmt(v, "f") for v in floats[7:11]] + list(carry)
            k = point_kind_doubles(flags)
            words += [fmt(v, "d") for v in struct.unpack_from(">%dd" % k, data, s + pkdo)]
        out.append(" ".join(str(w) for w in words))
        pos += hl + n * prs
    return " | ".join(out)


def write_object(kind, tokens):
    t = iter(tokens)
    kdo, pkdo, flags = int(next(t)), int(next(t)), int(next(t))
    bounds = [int(next(t)) for _ in range(4)]
    colours = [int(next(t)) for _ in range(6)]
    opacity = float(next(t))
    assert next(t) == "K"
    if kind == "ruler":
        rflags = int(next(t))
        kinddata = struct.pack(">I", rflags)
        if rflags & 0x1000000:
            kinddata += struct.pack(">ii", int(next(t)), int(next(t)))
    else:
        codes = KIND_FIELDS[kind]
        values = [float(next(t)) if c == "d" else int(next(t)) for c in codes[1:]]
        kinddata = struct.pack(codes, *values)
    assert next(t) == "P"
    n = int(next(t))
    k = point_kind_doubles(flags)
    points = b""
    for _ in range(n):
        x, y = float(next(t)), float(next(t))
        rect = [int(next(t)) for _ in range(4)]
        pflags = int(next(t))
        floats = [float(next(t)) for _ in range(11)]
        carry = [int(next(t)) for _ in range(2)]
        extra = [float(next(t)) for _ in range(k)]
        record = struct.pack(">dd4iI11f2i", x, y, *rect, pflags, *floats, *carry)
        record = record.ljust(pkdo, b"\xee") + struct.pack(">%dd" % k, *extra)
        points += record
    prs = pkdo + 8 * k if n else 0
    head = struct.pack(">IIIIiI4i6Id", kdo + len(kinddata), kdo, prs, pkdo if n else 0, n, flags, *bounds,
                       *colours, opacity)
    return head.ljust(kdo, b"\xdd") + kinddata + points


for line in sys.stdin:
    parts = line.rstrip("\n").split(" ", 2)
    if parts[0] == "R":
        print(read(parts[1], bytes.fromhex(parts[2]) if len(parts) > 2 else b""))
    else:
        objects = parts[2].split(" | ") if len(parts) > 2 and parts[2] else []
        print(b"".join(write_object(parts[1], o.split()) for o in objects).hex())
