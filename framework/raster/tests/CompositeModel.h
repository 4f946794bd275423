#pragma once
// The Python model of the compositing rules: the channel blend operators, the gray compositing engine,
// the block compositing engine with its normal, replacing and blend modes, and the walk of a composite
// between two tiled images. Integer formulas as the rules state them, one pixel at a time.
inline const char* kCompositeModel = R"PY(
import math

def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q

def clamp(v, lo=0, hi=255): return max(lo, min(hi, v))
def Wt(a): return (a * 257 + 1) >> 1
def lerp(x, y, w): return (x * (32768 - w) + y * w + 16384) >> 15
def union(e, d): return ((255 - e) * d + 255 * e + 127) // 255
def share(v, n): return (v << 15) // n

# ---- channel operators (backdrop b, source s) ----
def op_source(b, s): return s
def op_backdrop(b, s): return b
def op_darken(b, s): return min(b, s)
def op_lighten(b, s): return max(b, s)
def op_dodge(b, s):
    if b == 0: return 0
    if s == 255: return 255
    return min(255, (255 * b + (255 - s) // 2) // (255 - s))
def op_burn(b, s):
    if b == 255: return 255
    if s == 0: return 0
    return max(0, tdiv((b + s - 255) * 255 + s // 2, s))
def op_vivid(b, s):
    if s == 0 or s == 255: return s
    return op_dodge(b, 2 * s - 255) if 2 * s >= 255 else op_burn(b, 2 * s)
def op_linear_light(b, s): return clamp(b + 2 * s - 255)
def op_pin(b, s): return min(b, 2 * s) if 2 * s < 255 else max(b, 2 * s - 255)
def op_hard_mix(b, s):
    t = 1 if 2 * b < 255 else 0
    return 255 if b + s - t >= 255 else 0
def op_exclusion(b, s): return clamp(tdiv((255 - 2 * s) * b + 255 * s + 127, 255))
def op_divide(b, s):
    if b == 0: return 0
    if s == 0: return 255
    return min(255, (255 * b + s // 2) // s)

def lum(c): return (19661 * c[0] + 38666 * c[1] + 7209 * c[2] + 32768) // 65536
def sat(c): return max(c) - min(c)
def order(c): return sorted(range(3), key=lambda i: (c[i], i))
def fit_to_lum(mn, md, mx, l0, l):
    d = l - l0
    mn += d; md += d; mx += d
    if mn < 0:
        n = l - mn
        md = tdiv(n // 2 + l * (md - mn), n)
        mx = tdiv(n // 2 + l * (mx - mn), n)
        mn = 0
    if mx >= 256:
        e = mx - l; f = 255 - l
        mn = l + tdiv(e // 2 + (mn - l) * f, e)
        md = l + tdiv(e // 2 + (md - l) * f, e)
        mx = 255
    return mn, md, mx
def set_lum(c, l):
    c = list(c); lo, mi, hi = order(c)
    c[lo], c[mi], c[hi] = fit_to_lum(c[lo], c[mi], c[hi], lum(c), l)
    return c
def set_sat_lum(c, l, s):
    c = list(c); lo, mi, hi = order(c)
    if c[hi] > c[lo]:
        c[mi] = tdiv((c[mi] - c[lo]) * s + (c[hi] - c[lo]) // 2, c[hi] - c[lo]); c[hi] = s
    else:
        c[mi] = 0; c[hi] = 0
    c[lo] = 0
    c[lo], c[mi], c[hi] = fit_to_lum(c[lo], c[mi], c[hi], lum(c), l)
    return c
def op_darker_color(b, s): return list(b) if lum(b) < lum(s) else list(s)
def op_lighter_color(b, s): return list(b) if lum(s) < lum(b) else list(s)
def op_hue(b, s): return set_sat_lum(s, lum(b), sat(b))
def op_saturation(b, s): return set_sat_lum(b, lum(b), sat(s))
def op_color(b, s): return set_lum(s, lum(b))
def op_luminosity(b, s): return set_lum(b, lum(s))

CHANNEL_OPS = {'source': op_source, 'backdrop': op_backdrop, 'darken': op_darken, 'lighten': op_lighten,
    'dodge': op_dodge, 'burn': op_burn, 'vivid': op_vivid, 'linear_light': op_linear_light, 'pin': op_pin,
    'hard_mix': op_hard_mix, 'exclusion': op_exclusion, 'divide': op_divide}
COLOR_OPS = {'darker': op_darker_color, 'lighter': op_lighter_color, 'hue': op_hue, 'saturation': op_saturation,
    'color': op_color, 'luminosity': op_luminosity}

# ---- blend values of the mode codes, destination x and source y ----
def soft_light(x, y):
    if y < 128: return x - ((255 - 2 * y) * (255 - x) * x + 32512) // 65025
    if x >= 64:
        f = x * 0.0039215686
        return x + int((math.sqrt(f) - f) * (2 * y - 255) + 0.5)
    return x + ((2 * y - 255) * ((16 * x - 3060) * x + 195075) * x + 8290687) // 16581375
def screen(x, y): return x + y - (x * y + 127) // 255
def mode_value(m, x, y):
    if m == 1: return min(x, y)
    if m == 3:
        if x + y < 255: return 0
        if y == 0 or x == 255: return 255
        return 255 - (255 - x) * 255 // y
    if m == 4: return 0 if x + y < 256 else x + y - 255
    if m == 5: return x - y if y < x else 0
    if m == 7: return max(x, y)
    if m == 8: return screen(x, y)
    if m == 9:
        if x + y >= 256: return 255
        if y == 255: return 0
        return x * 255 // (255 - y)
    if m == 11: return min(255, x + y)
    if m == 14: return screen(x, y) * 2 - 255 if x >= 128 else (2 * x * y + 127) // 255
    if m == 15: return soft_light(x, y)
    if m == 16: return screen(x, y) * 2 - 255 if y >= 128 else (2 * y * x + 127) // 255
    if m == 21: return abs(x - y)
    raise ValueError(m)
ADD_RULE = (8, 9, 10, 15, 16)
FUNCTION_OPS = {6: op_darken, 13: op_lighten, 17: op_vivid, 18: op_linear_light, 19: op_pin, 20: op_hard_mix,
    22: op_exclusion, 23: op_backdrop, 24: op_backdrop, 25: op_backdrop, 26: op_source, 36: op_divide}
TABLE_U = (1, 3, 4, 5, 7, 11, 14, 21)
TABLE_A = (8, 9, 15, 16)

# ---- gray engine: one pixel of a gray-and-alpha destination; returns (Cd, ad) ----
def gray_pixel(m, a, s, cd, ad, o, write, onebit):
    b = (s * o) >> 8
    if m == 0:
        if b >= 255:
            return a, (b if write else ad)
        if ad == 0:
            return (a, b) if write else (cd, ad)
        w = Wt(b)
        if write and ad < 255:
            n = ((32768 - w) * ad + 255 * w) >> 15
            ad = n; w = min((w * 255) // n, 32768)   # the weight never passes the source
        return lerp(cd, a, w), ad
    if m == 31:
        t = o * 255 // 256
        if s == 255:
            return a, (t if write else ad)
        w = Wt(s); f = t * w
        if ad != 0:
            n = ((32768 - w) * ad + f + 16384) >> 15
            weight = 0 if n == 0 else min(f // n, 32768)
            return lerp(cd, a, weight), (n if write else ad)
        return a, ((f + 16384) >> 15 if write else ad)
    if m in FUNCTION_OPS:
        B = FUNCTION_OPS[m](cd, a)
        D = (255 - ad) * b + 255 * ad
        n = (D + 127) // 255
        if n != 0:
            cd = cd + tdiv(b * ((B - a) * ad + (a - cd) * 255) + D // 2, D)
        return cd, n
    if m == 29:
        if ad == 255 or b == 0: return cd, ad
        if write:
            v = Wt(ad); n = (v * 255 + b * (32768 - v)) >> 15
            weight = b * (32768 - v) // n
            return lerp(cd, a, weight), n
        return lerp(cd, a, Wt(b)), ad
    if m in (32, 33):
        if ad == 0: return cd, ad
        f = (b * b) >> 10
        if m == 32: return (0 if onebit else max(cd - f, 0)), ad
        return (255 if onebit else min(cd + f, 255)), ad
    if m == 34:
        return (a, b) if b >= ad else (cd, ad)
    if m in TABLE_U or m in TABLE_A or m in (2, 10, 12):
        if ad == 0:
            return (a, b) if write else (cd, ad)
        if m == 2:
            if b >= 255:
                return ((65025 - (255 - cd) * ad) * a + 32512) // 65025, (255 if write else ad)
            e = ad if write else 255
            n = e + ((255 - e) * b + 127) // 255
            num = a * 65025 - (65025 - (255 - a) * b) * cd
            q = tdiv(num * ad + (n * 65025) // 2, n * 65025)
            return min(a - q, 255), (n if write else ad)
        if m == 10:
            p = a if b >= 255 else (a * Wt(b) + 16384) >> 15
            f = 255 if p + cd >= 256 else (0 if p == 255 else cd * 255 // (255 - p))
            if write and ad < 255:
                return lerp(a, f, share(ad, union(b, ad))), min(b + ad, 255)
            return f, ad
        if m == 12:
            e = a + cd
            if write and ad < 255:
                n = union(b, ad)
                h = min(lerp(cd, e, share(b, n)), 255)
                return lerp(a, h, share(ad, n)), n
            return min(lerp(cd, e, Wt(b)) if b < 255 else e, 255), ad
        B = mode_value(m, cd, a)
        if write and ad < 255:
            n = union(b, ad)
            inner = lerp(cd, B, share(b, n))
            return lerp(a, inner, share(ad, n)), (min(b + ad, 255) if m in TABLE_A else n)
        return (B if b >= 255 else lerp(cd, B, Wt(b))), ad
    return cd, ad

def gray_alpha_pixel(m, s, d, o):
    if m in (0, 29):
        if s == 0: return d
        cov = (s * o) >> 8
        return d + (cov * (255 - d) + 127) // 255
    if m == 31:
        if s == 0: return d
        t = o * 255 // 256
        return t if s == 255 else lerp(d, t, Wt(s))
    if m == 34:
        return max(d, (s * o) >> 8) if s else d
    if s == 0 or not (1 <= m <= 22 or m in (26, 32, 33, 36)): return d
    if m in (32, 33):
        f = (s * s) >> 10; x = 255 - d
        x = max(x - f, 0) if m == 32 else min(x + f, 255)
        return 255 - x
    # the opaque rule of the mode on the transparency, with the source alpha as coverage
    x, _ = opaque_rule(m, 255 - o * 255 // 256, s, 255 - d)
    return 255 - x

def opaque_rule(m, a, b, c):
    if m in FUNCTION_OPS:
        B = FUNCTION_OPS[m](c, a)
        D = 255 * 255
        return c + tdiv(b * ((B - a) * 255 + (a - c) * 255) + D // 2, D), 255
    if m == 2:
        if b >= 255: return ((65025 - (255 - c) * 255) * a + 32512) // 65025, 255
        n = 255
        num = a * 65025 - (65025 - (255 - a) * b) * c
        return min(a - tdiv(num * 255 + (n * 65025) // 2, n * 65025), 255), 255
    if m == 10:
        p = a if b >= 255 else (a * Wt(b) + 16384) >> 15
        return (255 if p + c >= 256 else (0 if p == 255 else c * 255 // (255 - p))), 255
    if m == 12:
        e = a + c
        return min(lerp(c, e, Wt(b)) if b < 255 else e, 255), 255
    B = mode_value(m, c, a)
    return (B if b >= 255 else lerp(c, B, Wt(b))), 255

def gray_engine(dst_order, dg, da, sg, sa, mode, o, lock, use_color, color, onebit, rows, cols):
    """dg, da, sg, sa: 2-D int lists indexed [y][x] over the piece; sg may be None."""
    o = clamp(o, 0, 256)
    write = dst_order != 1 and not lock
    fixed = color & 255 if use_color else 0
    for y in rows:
        for x in cols:
            s = sa[y][x]
            if mode in (27, 35):
                c = (s * o) // 256
                d = da[y][x]
                da[y][x] = ((255 - c) * d + 127) // 255 if mode == 27 else min(d, 255 - c)
                continue
            if dst_order == 17:
                if s == 0: continue
                a = sg[y][x] if (not use_color and sg is not None) else fixed
                dg[y][x], da[y][x] = gray_pixel(mode, a, s, dg[y][x], da[y][x], o, write, onebit)
            elif dst_order == 1:
                da[y][x] = gray_alpha_pixel(mode, s, da[y][x], o)

# ---- the composite walk ----
def cuts(lo, hi, other_offset):
    """Edges of the pieces over [lo, hi): destination block edges and source block edges moved by offset."""
    edges = {lo, hi}
    for v in range(lo + 1, hi):
        if v % 256 == 0 or (v - other_offset) % 256 == 0: edges.add(v)
    e = sorted(edges)
    return list(zip(e[:-1], e[1:]))

# ---- block render engine ----
class BR:
    def __init__(self):
        self.o = 256; self.mode = 0; self.wr = True; self.cset = False
        self.main = [0, 0, 0]; self.sub = [255, 255, 255]   # red, green, blue
        self.idx = 0; self.black = 1; self.white = 1; self.toa = 1; self.lthr = 128; self.athr = 128
        self.thr_on = 0; self.apply_op = 1; self.mbin = 0; self.mthr = 128
        self.dorder = 33; self.sorder = 33; self.init_alpha = 0; self.grouped = False

def br_setup(dorder, sorder, opacity, mode, lock, init_alpha):
    r = BR(); r.dorder = dorder; r.sorder = sorder; r.o = clamp(opacity, 0, 256); r.mode = mode
    r.wr = not lock; r.init_alpha = init_alpha
    return r
def br_set_color(r, rgb): r.main = list(rgb); r.cset = True
def br_set_sub(r, rgb): r.sub = list(rgb); r.cset = True
def br_set_color_type(r, rec):
    idx, black, white, toa, lthr, athr, apply_op, thr_on, mbin, mthr = rec
    if idx == 0 and thr_on == 0 and mbin == 0: return
    r.idx, r.black, r.white, r.toa, r.apply_op, r.thr_on, r.mbin = idx, black, white, toa, apply_op, thr_on, mbin
    if idx == 2 or thr_on:
        r.lthr = max(1, lthr >> 24); r.athr = max(1, athr >> 24)
    if mbin: r.mthr = max(1, mthr >> 24)
    if idx in (1, 2) and not r.cset:
        r.main = [0, 0, 0]; r.sub = [255, 255, 255]; r.cset = True

def kind_of(order): return 'c' if order & 0x20 else ('g' if order & 0x10 else 'a')
def luminance(red, green, blue, full):
    return min(1.0, max(0.0, (0.298912 * red + 0.586611 * green + 0.114478 * blue) / full))
def level_of(px): return int(255.0 * luminance(px[2], px[1], px[0], 255))
def cfl(r, v):
    if v <= 0: rgb = r.main
    elif v >= 255: rgb = r.sub
    else:
        w = Wt(v); rgb = [lerp(r.main[k], r.sub[k], w) for k in range(3)]
    return [rgb[2], rgb[1], rgb[0]]   # byte order blue, green, red

def mono(r, a):
    if r.apply_op: return 0 if (r.o * a) >> 8 < r.athr else 255
    return 0 if a < r.athr else (r.o * 255) >> 8
def threshold(r, e): return (0 if e < r.athr else 255) if r.thr_on else e
def full_alpha(r, a, m, mask):
    e = a * r.o // 256
    if mask:
        if not r.mbin: e = e * m // 255
        elif m < r.mthr: e = 0
        elif r.idx == 2: e = mono(r, a)
    return threshold(r, e)
def convert_ct(r, kind, a, m, mask, v):
    black, white, toa = bool(r.black), bool(r.white), bool(r.toa)
    if r.idx == 2:
        e = mono(r, a)
        if e == 0: v = 255
        elif toa or black == white:
            v = 0 if v < r.lthr else 255
            if (not black and v == 0) or (black and not white and v == 255): e, v = 0, 255
        else:
            v = 0 if black else 255
            if kind == 'c': e = 255
    elif r.idx == 1 or kind != 'c':
        e = (r.o * a) >> 8
        if r.o * a < 256: v = 255
        elif toa or black == white:
            if not black: e = e * v // 255; v = 255
            elif not white: e = e * (255 - v) // 255; v = 0
        else: v = 0 if black else 255
    else:
        e = (r.o * a) >> 8
    e = threshold(r, e)
    if mask:
        if not r.mbin: e = threshold(r, m * e // 255)
        elif m < r.mthr: e, v = 0, 255
    return e, v
def source_color(r, kind, sc):
    if kind == 'c': return cfl(r, level_of(sc)) if r.cset else [sc[0], sc[1], sc[2]]
    if kind == 'g': return cfl(r, sc[0]) if r.cset else [sc[0]] * 3
    return [r.main[2], r.main[1], r.main[0]]
def fetch(r, kind, mask, ct, a, m, sc):
    """(e, S) of a source pixel, None when skipped: the plain or the colour-type form."""
    if a == 0 or (mask and m == 0): return None
    if ct:
        v = level_of(sc) if kind == 'c' else (sc[0] if kind == 'g' else 0)
        e, v = convert_ct(r, kind, a, m, mask, v)
        return None if e == 0 else (e, cfl(r, v))
    return full_alpha(r, a, m, mask), source_color(r, kind, sc)

# destination operations on a colour pixel C (list of 4 bytes) with alpha d; they answer the new alpha
def op_normal(r, C, d, e, S):
    if e >= 255:
        C[0:3] = S
        return e if r.wr else d
    if d != 0:
        w = Wt(e)
        if r.wr and d != 255:
            n = (w * 255 + (32768 - w) * d) >> 15; w = min(w * 255 // n, 32768); d = n
        for k in range(3): C[k] = lerp(C[k], S[k], w)
        return d
    if r.wr:
        C[0:3] = S; d = e
    return d
def blend_into(r, C, d, e, S, B, add):
    if d != 255 and r.wr:
        u = union(e, d); w1 = e * 32768 // u; w2 = d * 32768 // u
        for k in range(3): C[k] = lerp(S[k], lerp(C[k], B[k], w1), w2)
        return min(255, e + d) if add else u
    for k in range(3): C[k] = B[k] if e >= 255 else lerp(C[k], B[k], Wt(e))
    return d
PIXEL_OPS = {6: op_darker_color, 13: op_lighter_color, 23: op_hue, 24: op_saturation, 25: op_color, 26: op_luminosity}
SEPARABLE_OPS = {17: op_vivid, 18: op_linear_light, 19: op_pin, 20: op_hard_mix, 22: op_exclusion, 36: op_divide}
def op_blend(r, C, d, e, S):
    m = r.mode
    if d == 0:
        if r.wr: C[0:3] = S; d = e
        return d
    if m in PIXEL_OPS:
        rgb = PIXEL_OPS[m]([C[2], C[1], C[0]], [S[2], S[1], S[0]])
        return blend_into(r, C, d, e, S, [rgb[2], rgb[1], rgb[0]], False)
    if m in SEPARABLE_OPS:
        return blend_into(r, C, d, e, S, [SEPARABLE_OPS[m](C[k], S[k]) for k in range(3)], False)
    if m == 2:
        b = d if r.wr else 255
        if e >= 255:
            for k in range(3): C[k] = ((65025 - (255 - C[k]) * b) * S[k] + 32512) // 65025
            return 255 if r.wr else d
        h = b + ((255 - b) * e + 127) // 255
        H = h * 65025
        for k in range(3):
            mm = (S[k] * 65025 - (65025 - (255 - S[k]) * e) * C[k]) * b
            C[k] = min(S[k] - tdiv(mm + H // 2, H), 255)
        return h if r.wr else d
    if m == 10:
        Sp = [(S[k] * Wt(e) + 16384) >> 15 if e <= 254 else S[k] for k in range(3)]
        B = [mode_value(9, C[k], Sp[k]) for k in range(3)]
        if d != 255 and r.wr:
            w2 = d * 32768 // union(e, d)
            for k in range(3): C[k] = lerp(S[k], B[k], w2)
            return min(255, e + d)
        C[0:3] = B
        return d
    if m == 12:
        if d != 255 and r.wr:
            u = union(e, d); w1 = e * 32768 // u; w2 = d * 32768 // u
            for k in range(3): C[k] = lerp(S[k], min(255, lerp(C[k], C[k] + S[k], w1)), w2)
            return u
        for k in range(3): C[k] = min(255, C[k] + S[k]) if e >= 255 else min(255, lerp(C[k], C[k] + S[k], Wt(e)))
        return d
    return blend_into(r, C, d, e, S, [mode_value(m, C[k], S[k]) for k in range(3)], m in ADD_RULE)
def op_behind(r, C, d, e, S):
    if d == 255 or e == 0: return d
    w = Wt(d)
    if r.wr:
        if e < 255:
            n = (w * 255 + (32768 - w) * e) >> 15; w = min(w * 255 // n, 32768); d = n
        else: d = 255
    for k in range(3): C[k] = lerp(S[k], C[k], w)
    return d
def op_toward(r, C, d, c, S):
    q = r.o * 255 // 256
    if c >= 255:
        C[0:3] = S
        return q if r.wr else d
    w = Wt(c); g = q * w
    if d != 0:
        n = ((32768 - w) * d + g + 16384) >> 15
        weight = 0 if n == 0 else min(g // n, 32768)
        for k in range(3): C[k] = lerp(C[k], S[k], weight)
        return n if r.wr else d
    C[0:3] = S
    return (g + 16384) >> 15 if r.wr else d

def br_run(r, P, w, h):
    """P: planes of one piece, rows of lists: sa, sc (pixel lists), mk (or None), da, dc (pixel lists)."""
    sa, sc, mk, da, dc = P['sa'], P['sc'], P['mk'], P['da'], P['dc']
    mask = mk is not None
    kind = kind_of(r.sorder)
    m = r.mode
    def each(fn):
        for y in range(h):
            for x in range(w): fn(x, y)
    if r.dorder == 1:
        if m == 0 and (mask or r.init_alpha != 0):
            def f(x, y):
                a = sa[y][x]
                if mask:
                    mm = mk[y][x]; da[y][x] = (a * mm + (255 - mm) * da[y][x]) // 255
                else: da[y][x] = a
            each(f)
        elif m == 0:
            def f(x, y):
                a = sa[y][x]
                if a > 0: d = da[y][x]; da[y][x] = d + ((a * r.o // 256) * (255 - d) + 127) // 255
            each(f)
        elif m == 27:
            def f(x, y):
                p = fetch(r, 'a', mask, False, sa[y][x], mk[y][x] if mask else 255, None)
                if p: da[y][x] = ((255 - p[0]) * da[y][x] + 127) // 255
            each(f)
        return
    if r.dorder & 0x10:
        if m == 0:
            def f(x, y):
                a = sa[y][x]
                if a == 0: return
                g = sc[y][x][0] if kind == 'g' else 255
                C = [dc[y][x][0], 0, 0, 0]
                da[y][x] = op_normal(r, C, da[y][x], a * r.o // 256, [g, 0, 0])
                dc[y][x][0] = C[0]
            each(f)
        elif m == 27:
            def f(x, y):
                a = sa[y][x]
                if a > 0: da[y][x] = ((255 - a * r.o // 256) * da[y][x] + 127) // 255
            each(f)
        return
    def walk(fetcher, op):
        def f(x, y):
            p = fetcher(x, y)
            if p is not None: da[y][x] = op(r, dc[y][x], da[y][x], p[0], p[1])
        each(f)
    def plain(ct, k=kind):
        return lambda x, y: fetch(r, k, mask, ct, sa[y][x], mk[y][x] if mask else 255, sc[y][x] if sc else None)
    if m == 0 or (m == 37 and r.o != 0 and not r.cset):
        fast = r.grouped and not mask and not r.cset and r.idx == 0 and r.o == 256 and not r.thr_on
        if fast and (kind == 'c' or (kind == 'g' and r.wr)):
            for y in range(h):
                for g0 in range(0, w - w % 8, 8):
                    xs = range(g0, g0 + 8)
                    sal = [sa[y][x] for x in xs]; dal = [da[y][x] for x in xs]
                    if not any(sal): continue
                    if not r.wr and not any(dal): continue
                    if all(v == 255 for v in sal) or (r.wr and not any(dal)):
                        grays = [sc[y][x][0] for x in xs]
                        for x in xs:
                            if kind == 'c': dc[y][x] = list(sc[y][x])
                            elif all(v == 0 for v in grays) or all(v == 255 for v in grays): dc[y][x] = [grays[0]] * 4
                            else: dc[y][x][0:3] = [sc[y][x][0]] * 3
                            if r.wr: da[y][x] = sa[y][x]
                        continue
                    for x in xs:
                        if sa[y][x] == 0 or (not r.wr and da[y][x] == 0): continue
                        da[y][x] = op_normal(r, dc[y][x], da[y][x], sa[y][x], source_color(r, kind, sc[y][x]))
            return
        if kind == 'a' and not mask:
            if r.idx == 2:
                def mono_fetch(x, y):
                    a = sa[y][x]
                    if a == 0: return None
                    e = mono(r, a)
                    return None if e == 0 else (e, [r.main[2], r.main[1], r.main[0]])
                return walk(mono_fetch, op_normal)
            return walk(plain(False), op_normal)
        return walk(plain(r.cset or r.idx != 0), op_normal)
    if m == 2:
        ct = (r.cset or r.idx != 0) if (r.grouped and kind == 'c' and not mask) else r.idx == 2
        return walk(plain(ct), op_blend)
    if 1 <= m <= 26 or m == 36:
        return walk(plain(r.idx == 2), op_blend)
    if m == 27:
        return walk(plain(False, 'a'), lambda r, C, d, e, S: ((255 - e) * d + 127) // 255)
    if m == 35:
        return walk(plain(False, 'a'), lambda r, C, d, e, S: 255 - e if 255 - e < d else d)
    if m == 29: return walk(plain(False), op_behind)
    if m in (32, 33):
        def shade(r, C, d, e, S):
            if d == 0: return d
            f = (e * e) >> 10
            for k in range(3): C[k] = min(255, C[k] + f) if m == 33 else (C[k] - f if f < C[k] else 0)
            return d
        return walk(plain(False, 'a'), shade)
    if m == 34:
        def stronger(r, C, d, e, S):
            if e < d: return d
            C[0:3] = S
            return e if r.wr else d
        return walk(plain(False), stronger)
    if m == 31:
        def coverage(x, y):
            c = sa[y][x]
            if mask: c = mk[y][x] * c // 255
            return None if c == 0 else (c, source_color(r, kind, sc[y][x] if sc else None))
        return walk(coverage, op_toward)
    if m == 30:
        if not (r.sorder & 0x60): return
        for y in range(h):
            for x in range(w):
                if not mask and r.o == 256:
                    da[y][x] = sa[y][x]; dc[y][x] = list(sc[y][x]); continue
                c = (r.o * 32768) >> 8
                if mask:
                    mm = mk[y][x]
                    if mm == 0: continue
                    c = (0 if mm < r.mthr else c) if r.mbin else c * mm // 255
                a, d, C, s = sa[y][x], da[y][x], dc[y][x], sc[y][x]
                if c >= 32768:
                    da[y][x] = a; C[0:3] = s[0:3]
                elif d != 0:
                    if d != 255:
                        n = ((32768 - c) * d + c * a + 16384) >> 15
                        c = 0 if n == 0 else c * a // n
                        da[y][x] = n
                    for k in range(3): C[k] = lerp(C[k], s[k], c)
                else:
                    da[y][x] = (c * a + 16384) >> 15; C[0:3] = s[0:3]
        return
    if m == 37:
        if r.o == 0 or not (r.sorder & 0x60): return
        def tint(x, y):
            a = sa[y][x]
            if a == 0: return None
            e = a * r.o // 256
            if e == 0: return None
            s = sc[y][x]
            return e, [(s[0] + r.main[2]) >> 1, (s[1] + r.main[1]) >> 1, (s[2] + r.main[0]) >> 1]
        return walk(tint, op_normal)

def br_inverted(r, P, w, h):
    sa, mk, da, dc = P['sa'], P['mk'], P['da'], P['dc']
    for y in range(h):
        for x in range(w):
            if r.dorder == 1:
                d = da[y][x]
                if sa is None: da[y][x] = d + ((255 - d) * (r.o * 255 // 256) + 127) // 255
                elif sa[y][x] != 255: da[y][x] = d + (((255 - sa[y][x]) * r.o) // 256 * (255 - d) + 127) // 255
            elif r.dorder & 0x10:
                e = (r.o * 255 // 256) if sa is None else ((255 - sa[y][x]) * r.o) // 256
                C = [dc[y][x][0], 0, 0, 0]
                da[y][x] = op_normal(r, C, da[y][x], e, [255, 0, 0])
                dc[y][x][0] = C[0]
            else:
                if sa is None: e = r.o * 255 // 256
                else:
                    a = sa[y][x]
                    if r.mbin: a = 0 if a < r.mthr else 255
                    if a == 255: continue
                    e = (r.o * (255 - a)) >> 8
                da[y][x] = op_normal(r, dc[y][x], da[y][x], e, [r.main[2], r.main[1], r.main[0]])
)PY";
