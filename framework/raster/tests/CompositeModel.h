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
            ad = n; w = (w * 255) // n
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
)PY";
