# An independent model of the brush compositor's block pass, written from the blend rules: per pixel the
# coverage, opacity, colour image and mask image give the weight, and each composite mode 0 to 36 blends
# the source into the backdrop on colour, gray and alpha-only images. Reads the planes the test wrote,
# compares every case and prints one line per disagreement (at most 40), then "checked N".
import math

FULL = 0x8000


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def alpha8(v):
    return (v - 1) >> 7


def lerp(p, q, w):
    return (p * (FULL - w) + w * q + 0x4000) >> 15


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else v


# ---- channel functions of the layer blend modes ----
def dodge_ch(b, c):
    if b == 0:
        return 0
    if c == 255:
        return 255
    return min(255, (255 * b + (255 - c) // 2) // (255 - c))


def burn_ch(b, c):
    if b == 255:
        return 255
    if c == 0:
        return 0
    return max(0, tdiv((b + c - 255) * 255 + c // 2, c))


def exclusion(b, s):
    return clamp8(tdiv((255 - 2 * s) * b + 255 * s + 127, 255))


def linear_light(b, s):
    return clamp8(b + 2 * s - 255)


def hard_mix(b, s):
    t = b + s - (1 if 2 * b < 255 else 0)
    return 0 if t < 255 else 255


def vivid_light(b, s):
    if s in (0, 255):
        return s
    return burn_ch(b, 2 * s) if 2 * s < 255 else dodge_ch(b, 2 * s - 255)


def pin_light(b, s):
    t = 2 * s
    return min(b, t) if t < 255 else max(b, t - 255)


def divide(b, s):
    if b == 0:
        return 0
    if s == 0:
        return 255
    return min(255, (255 * b + s // 2) // s)


# ---- whole-colour functions, colours as [red, green, blue] ----
def lum(c):
    return (19661 * c[0] + 38666 * c[1] + 7209 * c[2] + 0x8000) // 65536


def sat(c):
    return max(c) - min(c)


def ascending(c):
    return sorted(range(3), key=lambda i: (c[i], i))


def limit_lum(c, lo, mi, hi, l0, l):
    d = l - l0
    c[lo] += d
    c[mi] += d
    c[hi] += d
    if c[lo] < 0:
        n = l - c[lo]
        for i in (mi, hi):
            c[i] = tdiv(tdiv(n, 2) + l * (c[i] - c[lo]), n)
        c[lo] = 0
    if c[hi] >= 256:
        e = c[hi] - l
        for i in (lo, mi):
            c[i] = l + tdiv(tdiv(e, 2) + (c[i] - l) * (255 - l), e)
        c[hi] = 255


def set_lum(col, l):
    c = list(col)
    lo, mi, hi = ascending(c)
    limit_lum(c, lo, mi, hi, lum(c), l)
    return c


def set_sat_lum(col, l, s):
    c = list(col)
    lo, mi, hi = ascending(c)
    if c[hi] > c[lo]:
        c[mi] = tdiv(tdiv(c[hi] - c[lo], 2) + (c[mi] - c[lo]) * s, c[hi] - c[lo])
        c[hi] = s
    else:
        c[mi] = 0
        c[hi] = 0
    c[lo] = 0
    limit_lum(c, lo, mi, hi, lum(c), l)
    return c


def whole(mode, cb, cs):
    if mode == 6:
        return list(cb) if lum(cb) < lum(cs) else list(cs)
    if mode == 13:
        return list(cb) if lum(cs) < lum(cb) else list(cs)
    if mode == 23:
        return set_sat_lum(cs, lum(cb), sat(cb))
    if mode == 24:
        return set_sat_lum(cb, lum(cb), sat(cs))
    if mode == 25:
        return set_lum(cs, lum(cb))
    return set_lum(cb, lum(cs))


def gray_of(r, g, b):
    v = (0.298912 * r + 0.586611 * g + 0.114478 * b) / 255
    v = min(1.0, max(0.0, v))
    return int(v * 255 + 0.50000001)


def soft_light_colour(b, s):
    if s < 128:
        return b - ((255 - 2 * s) * (255 - b) * b + 32512) // 65025
    if b < 64:
        return b + (((16 * b - 3060) * b + 195075) * (2 * s - 255) * b + 8290687) // 16581375
    x = b * 0.0039215686
    return b + math.trunc((2 * s - 255) * (math.sqrt(x) - x) + 0.5)


def soft_light_gray(b, s):
    e = (255 - s) * 0.0078125 if s < 128 else 128 / s
    return math.trunc(math.pow(b / 255, e) * 255 + 0.5)


def colour_burn(b, s):
    if b + s < 255:
        return 0
    if s == 0 or b >= 255:
        return 255
    return 255 - (255 - b) * 255 // s


def colour_dodge(b, s):
    if b + s >= 256:
        return 255
    return b * 255 // (255 - s) if s < 255 else 0


def overlay(b, s):
    return (b * s * 2 + 127) // 255 if b < 128 else (b - (b * s + 127) // 255 + s) * 2 - 255


def hard_light(b, s):
    return (b * s * 2 + 127) // 255 if s < 128 else (b - (b * s + 127) // 255 + s) * 2 - 255


GROWN = {1: min, 4: lambda b, s: 0 if b + s < 256 else b + s - 255, 5: lambda b, s: b - s if s < b else 0,
         16: hard_light, 21: lambda b, s: abs(s - b), 22: exclusion}
NO_ALPHA = {17: vivid_light, 18: linear_light, 19: pin_light, 20: hard_mix, 36: divide}
OPAQUE = {3: colour_burn, 7: max, 9: colour_dodge, 11: lambda b, s: min(255, b + s), 14: overlay,
          15: None}


class Px:
    pass


def grown_finish(p, E, r, write_alpha):
    """Steps 4 and 5 of the grown-alpha rule; p.col and p.alpha are the destination."""
    a = p.a
    if a < FULL and E != 0:
        ao = ((FULL - a) * E + a * 255 + 0x4000) >> 15
        if write_alpha:
            p.alpha = ao
        w = a * 255 // ao
        p.col = [lerp(p.b[i], r[i], w) for i in range(len(r))]
    else:
        p.col = list(r)
        if write_alpha:
            p.alpha = 255 if a >= FULL else alpha8(a)


def colour_mode(p, mode, n, aw):
    """A mode on a colour (n = 3) or gray (n = 1) pixel over a backdrop that is not empty."""
    a, E, s, b = p.a, p.E, p.s, p.b
    if mode == 0:
        if a >= FULL:
            p.col = list(s)
            if aw:
                p.alpha = 255
        elif E != 0:
            w = a
            if aw:
                if E == 255:
                    p.alpha = 255
                else:
                    ao = ((FULL - a) * E + a * 255 + 0x4000) >> 15
                    p.alpha = ao
                    w = a * 255 // ao
            if p.col != list(s):
                p.col = [lerp(b[i], s[i], w) for i in range(n)]
        elif aw:
            p.col = list(s)
            p.alpha = alpha8(a)
        return
    if mode == 2:
        if E == 0:
            if aw:
                p.col = list(s)
                p.alpha = alpha8(a)
            return
        if not aw:
            E = 255
        if a >= FULL:
            p.col = [((65025 - (255 - b[i]) * E) * s[i] + 32512) // 65025 for i in range(n)]
            if aw:
                p.alpha = 255
            return
        H = E + (((255 - E) * a + 0x4000) >> 15)
        if aw:
            p.alpha = H
        K = 0x7F8000
        out = []
        for i in range(n):
            q = tdiv(((H * K) >> 1) + E * (s[i] * K - b[i] * (K - (255 - s[i]) * a)), H * K)
            v = s[i] - q
            out.append(255 if v >= 255 else v)
        p.col = out
        return
    if mode == 8:
        if E == 0:
            return
        if a < FULL:
            p.col = [b[i] + ((255 - b[i]) * a * s[i] + 0x3FC000) // 0x7F8000 for i in range(n)]
        else:
            p.col = [b[i] + s[i] - (b[i] * s[i] + 127) // 255 for i in range(n)]
        return
    if mode == 10:
        if E == 0:
            return
        out = []
        for i in range(n):
            s2 = (a * s[i] + 0x4000) >> 15 if a < FULL else s[i]
            out.append(255 if b[i] + s2 >= 256 else b[i] * 255 // (255 - s2) if s2 < 255 else 0)
        p.col = out
        return
    if mode == 12:
        if E == 0:
            return
        p.col = [min(255, b[i] + ((a * s[i] + 0x4000) >> 15)) for i in range(n)]
        return
    if mode == 27:
        p.alpha = (E * (FULL - a) + 0x4000) >> 15
        return
    if mode == 35:
        p.alpha = min(E, 255 - alpha8(a))
        return
    if mode == 29:
        if E == 255:
            return
        if E == 0:
            if aw:
                p.col = list(s)
                p.alpha = alpha8(a)
            return
        w = a
        if aw:
            u = (255 - E) * a
            ao = (E * FULL + 0x4000 + u) >> 15
            p.alpha = ao
            w = u // ao
        p.col = [p.col[i] if p.col[i] == s[i] else lerp(b[i], s[i], w) for i in range(n)]
        return
    if mode == 31:
        c, t8 = p.c, p.t8
        if c >= FULL:
            p.col = list(s)
            if aw:
                p.alpha = t8
        elif E == 0:
            if aw:
                p.col = list(s)
                p.alpha = (t8 * c + 0x4000) >> 15
        elif t8 == 0:
            p.col = list(b)
            if aw:
                p.alpha = ((FULL - c) * E + 0x4000) >> 15
        else:
            ao = ((FULL - c) * E + 0x4000 + t8 * c) >> 15
            if aw:
                p.alpha = ao
            w = min(FULL, t8 * c // ao)
            p.col = [p.col[i] if p.col[i] == s[i] else lerp(b[i], s[i], w) for i in range(n)]
        return
    if mode in (32, 33):
        if E == 0:
            return
        d = (a * a) >> 24
        p.col = [(b[i] - d if b[i] > d else 0) if mode == 32 else min(255, b[i] + d) for i in range(n)]
        return
    if mode == 34:
        a8 = alpha8(a)
        if a8 < E:
            p.col = list(b)
            if aw:
                p.alpha = E
        else:
            p.col = list(s)
            if aw:
                p.alpha = a8
        return
    if n == 1:
        if mode in (23, 24, 25):
            return
        if mode == 26:
            grown = lambda bb, ss: ss
        elif mode in GROWN:
            grown = GROWN[mode]
        else:
            grown = None
        if grown:
            Ew = E if aw else 255
            bp = [b[0] if Ew == 255 else (Ew * b[0] + 255 * (255 - Ew) + 127) // 255]
            grown_finish(p, Ew, [grown(bp[0], s[0])], aw)
            return
        if mode in (6, 13) or mode in NO_ALPHA:
            f = min if mode == 6 else max if mode == 13 else NO_ALPHA[mode]
            r = f(b[0], s[0])
            p.col = [lerp(b[0], r, a) if a < FULL else r]
            return
        if mode in OPAQUE:
            if E == 0:
                return
            f = soft_light_gray if mode == 15 else OPAQUE[mode]
            r = f(b[0], s[0])
            p.col = [lerp(b[0], r, a) if a < FULL else r]
            return
        return
    if mode in GROWN:
        Ew = E if aw else 255
        bp = [b[i] if Ew == 255 else (Ew * b[i] + 255 * (255 - Ew) + 127) // 255 for i in range(3)]
        grown_finish(p, Ew, [GROWN[mode](bp[i], s[i]) for i in range(3)], aw)
        return
    if mode in NO_ALPHA:
        r = [NO_ALPHA[mode](b[i], s[i]) for i in range(3)]
        p.col = [lerp(b[i], r[i], a) if a < FULL else r[i] for i in range(3)]
        return
    if mode in OPAQUE:
        if E == 0:
            return
        f = soft_light_colour if mode == 15 else OPAQUE[mode]
        r = [f(b[i], s[i]) for i in range(3)]
        p.col = [lerp(b[i], r[i], a) if a < FULL else r[i] for i in range(3)]
        return
    if mode in (6, 13, 23, 24, 25, 26):
        wa = mode == 26 and aw
        # whole-colour functions take red, green, blue; p keeps blue, green, red
        r = whole(mode, b[::-1], s[::-1])[::-1]
        grown_finish(p, E if wa else 255, r, wa)
        return


def colour_fill(p, mode, n):
    s, a = p.s, p.a
    full_or = 255 if a >= FULL else alpha8(a)
    fills = (0, 1, 2, 4, 29, 34) + ((26,) if n == 1 else ())
    if mode in fills:
        p.col, p.alpha = list(s), alpha8(a)
    elif mode in (5, 21, 22):
        p.col, p.alpha = [255 - v for v in s], alpha8(a)
    elif mode == 16:
        p.col, p.alpha = [(v * 510 + 127) // 255 if v < 128 else 255 for v in s], full_or
    elif mode == 31:
        p.col, p.alpha = list(s), (p.c * p.t8 + 0x4000) >> 15
    elif mode == 26:
        p.col, p.alpha = whole(26, [255, 255, 255], s[::-1])[::-1], full_or


def alpha_mode(p, mode, op):
    b, w = p.E, p.a
    s = 0 if op == 0 else alpha8(op)
    bc, sc = 255 - b, 255 - s

    def direct(r):
        return lerp(b, r, w) if w < FULL else r

    def comp(r):
        return 255 - (lerp(bc, r, w) if w < FULL else r)

    if mode == 1:
        if b < s:
            p.alpha = direct(s)
    elif mode == 2:
        p.alpha = b + ((255 - b) * w * s + 0x3FC000) // 0x7F8000 if w < FULL else s - (b * s + 127) // 255 + b
    elif mode == 3:
        p.alpha = direct(255 if b + s >= 256 else b * 255 // (255 - s) if s < 255 else 0)
    elif mode == 4:
        p.alpha = comp(0 if bc + sc < 256 else bc + sc - 255)
    elif mode == 5:
        p.alpha = direct(min(255, b - s + 255))
    elif mode == 6:
        p.alpha = comp(min(bc, sc))
    elif mode == 7:
        p.alpha = direct(min(b, s))
    elif mode == 8:
        if w < FULL:
            K = 0x7F8000
            q = tdiv(s * K - b * (K - (255 - s) * w) + 0x3FC000, K)
            v = s - q
            p.alpha = 255 if v >= 255 else v
        else:
            p.alpha = (b * s * 255 + 0x7F00) // 0xFE01
    elif mode == 9:
        p.alpha = direct(0 if b + s < 255 else 255 if (s == 0 or b >= 255) else 255 - (255 - b) * 255 // s)
    elif mode == 10:
        s2 = (sc * w + 0x4000) >> 15 if w < FULL else sc
        out = 255 if s2 + bc >= 256 else bc * 255 // (255 - s2) if s2 < 255 else 0
        p.alpha = 255 - out
    elif mode == 11:
        p.alpha = direct(b - (255 - s) if b > 255 - s else 0)
    elif mode == 12:
        v = b - (((255 - s) * w + 0x4000) >> 15)
        p.alpha = v if v >= 1 else 0
    elif mode == 13:
        p.alpha = comp(max(bc, sc))
    elif mode == 14:
        p.alpha = comp((sc * bc * 2 + 127) // 255 if bc < 128 else 765 - 2 * (b + s + (sc * bc + 127) // 255))
    elif mode == 15:
        p.alpha = comp(soft_light_gray(bc, sc))
    elif mode == 16:
        p.alpha = comp((sc * bc * 2 + 127) // 255 if sc < 128 else (sc - (sc * bc + 127) // 255 + bc) * 2 - 255)
    elif mode in (17, 18, 19, 20, 22, 36):
        f = {17: vivid_light, 18: linear_light, 19: pin_light, 20: hard_mix, 22: exclusion, 36: divide}[mode]
        p.alpha = comp(f(bc, sc))
    elif mode == 21:
        p.alpha = comp(abs(b - s))
    elif mode == 26:
        p.alpha = comp(sc)
    elif mode in (32, 33):
        v = (op * w + 0x4000) >> 15
        d = (v * v) >> 24
        p.alpha = min(255, b + d) if mode == 32 else (b - d if b > d else 0)
    elif mode == 34:
        p.alpha = max(b, (w * s + 0x4000) >> 15)


def model(n, mode, cfg, x, y, planes):
    """The destination pixel [alpha, channels in memory order] after compositing."""
    back, mask, col, colg, lim = planes
    H, W = len(mask), len(mask[0])
    empty, aw, op, with_col, offset, with_lim = cfg
    if empty:
        out_alpha, out_col = 0, [0] * n
    else:
        out_alpha, out_col = back[y][x][0], list(back[y][x][1:1 + n])
    c = mask[y][x]
    if c == 0 or (empty and not aw):
        return [out_alpha] + out_col
    p = Px()
    p.alpha, p.col = out_alpha, out_col
    p.E = 0 if empty else back[y][x][0]
    p.b = [0] * n if empty else list(back[y][x][1:1 + n])
    # The source: the brush colour (gray), or the colour image.
    cdata, calpha, cpix = False, 255, None
    if with_col:
        cx, cy = (x + offset[0], y + offset[1]) if offset else (x, y)
        if 0 <= cx < W and 0 <= cy < H:
            cdata = True
            cpix = (colg if (offset and n == 1) else col)[cy][cx]
            calpha = cpix[0]
    brush = BRUSH_BGR if n == 3 else [gray_of(BRUSH_BGR[2], BRUSH_BGR[1], BRUSH_BGR[0])]
    s = list(brush[:n])
    if with_col and cdata:
        if n == 3:
            s = list(cpix[1:4])
        elif n == 1:
            s = [cpix[1]] if offset else [gray_of(cpix[3], cpix[2], cpix[1])]
    elif with_col and n == 3 and (mode == 0 or (empty and mode in (1, 2, 4, 29, 34))):
        s = [0, 0, 0]
    p.s = s
    lv = lim[y][x][0] if with_lim else None
    if mode == 31:
        cc = c if lv is None else c * lv // 255
        t8 = 0 if op == 0 else alpha8(op)
        if offset:
            t8 = t8 * calpha // 255 if cdata else 0
        p.c, p.t8, p.a = cc, t8, cc
    else:
        ink = n == 0 and not (mode in (0, 29) or (empty and mode == 34) or (not empty and mode in (27, 35)))
        a = c if ink else (c * op) >> 15
        if offset:
            a = a * calpha // 255 if cdata else 0
        if lv is not None:
            a = a * lv // 255
        p.a = a
    if p.a == 0:
        return [out_alpha] + out_col
    if n == 0:
        b = p.E
        if mode == 31:
            p.alpha = ((FULL - p.c) * b + 0x4000 + p.t8 * p.c) >> 15
        elif empty and mode in (0, 29, 34):
            p.alpha = alpha8(p.a)
        elif not empty and mode in (0, 29):
            p.alpha = ((255 - b) * p.a + 0x4000 + b * FULL) >> 15
        elif not empty and mode == 27:
            p.alpha = (b * (FULL - p.a) + 0x4000) >> 15
        elif not empty and mode == 35:
            p.alpha = min(b, 255 - alpha8(p.a))
        else:
            alpha_mode(p, mode, op)
    elif empty:
        colour_fill(p, mode, n)
    elif not (n == 3 and mode in (28, 30)):
        colour_mode(p, mode, n, aw)
    return [p.alpha] + p.col


def run():
    import sys
    lines = sys.stdin.read().split("\n")
    global BRUSH_BGR
    r, g, b = (int(v) for v in lines[0].split())
    BRUSH_BGR = [b, g, r]
    configs = []
    for line in lines[1:]:
        if not line.strip():
            continue
        f = line.split()
        empty, aw, op, with_col, ox, oy, use_offset, with_lim = (int(v) for v in f)
        configs.append((empty, aw, op, with_col, (ox, oy) if use_offset else None, with_lim))
    mask16 = load_plane("mask")
    mask = (mask16[:, :, 0].astype(int) | (mask16[:, :, 1].astype(int) << 8)).tolist()
    col = load_plane("colour").astype(int).tolist()
    colg = load_plane("colourgray").astype(int).tolist()
    lim = load_plane("limit").astype(int).tolist()
    H, W = len(mask), len(mask[0])
    bad, checked = [], 0
    for n, name in ((3, "33"), (1, "17"), (0, "1")):
        back = load_plane("back" + name).astype(int).tolist()
        got = load_plane("result" + name).astype(int).tolist()
        planes = (back, mask, col, colg, lim)
        k = 0
        for ci, cfg in enumerate(configs):
            for mode in range(37):
                for y in range(H):
                    for x in range(W):
                        want = model(n, mode, cfg, x, y, planes)
                        have = got[k * H + y][x][:1 + n]
                        checked += 1
                        if want != have and len(bad) < 40:
                            bad.append("layout %s config %d mode %d at (%d, %d): model %s, compositor %s" %
                                       (name, ci, mode, x, y, want, have))
                k += 1
    for line in bad:
        print(line)
    print("checked %d" % checked)


run()
