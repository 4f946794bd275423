/*
 * Supplies Python source that works out expected colour conversions without calling the C++
 * conversions. The string only imports modules and defines functions, so whoever runs it must
 * append a loop that reads requests and prints answers. Most functions work on fractions of one
 * and turn to integers at the end, some by truncating and some by rounding, while hls2rgb stays in
 * whole numbers throughout. Answers are compared digit for digit, so a changed constant,
 * comparison or rounding step here changes what the tests demand.
 */
#pragma once
// The colour space conversions written out again in Python's doubles, shared by the oracles of the
// conversion and ramp tests: rgb2hsv, hsv2rgb, rgb2hls, hls2rgb, rgb2lab, lab2rgb and scaled, each taking
// and returning integers.

namespace colortest {

// rgb2lab and lab2rgb take 32-bit channels but return 16-bit ones; the other conversions use 16
// bits both ways, and scaled takes its own ranges. HLS triples run hue, lightness, saturation. In
// hsv2rgb a hue of 360 degrees or more becomes 359. In scaled the early returns guard the
// divisions: a largest channel of 0 gives v = 0 and returns before dividing by it, and equal
// channels give s = 0 and return before dividing by their difference. Lab's neutral a and b come
// out as 32896.
inline constexpr const char* kConversionPython = R"(
import sys, math
HUE = 65535 / 360
def unit(v): return v / 65535.0
def rgb2hsv(r, g, b):
    r, g, b = unit(r), unit(g), unit(b)
    mx, mn = max(r, g, b), min(r, g, b)
    d = mx - mn
    h = s = 0.0
    if mx != 0:
        s = 65535.0 * d / mx
        if d != 0:
            if mx == b: h = (r - g) / d + 4
            elif mx == g: h = (b - r) / d + 2
            else: h = (g - b) / d
            h *= 60
            if h < 0: h += 360
    return int(h * 182.04166666666666), int(s), int(65535.0 * mx)
def hsv2rgb(h, s, v):
    h = h * 0.005493247882810712
    s = min(max(s / 65535.0, 0.0), 1.0)
    v = min(max(v / 65535.0, 0.0), 1.0)
    if h >= 360: h = 359
    h = math.fmod(h, 360.0)
    if h < 0: h += 360
    i = int(h / 60); f = h / 60 - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    rgb = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i] if i < 6 else (0, 0, 0)
    return tuple(int(c * 65535) for c in rgb)
def rgb2hls(r, g, b):
    r, g, b = unit(r), unit(g), unit(b)
    mx, mn = max(r, g, b), min(r, g, b)
    l = (mx + mn) * 0.5
    d = mx - mn
    h = s = 0.0
    if d != 0:
        s = d / (mx + mn) if l <= 0.5 else d / (2 - mx - mn)
        cr, cg, cb = (mx - r) / d, (mx - g) / d, (mx - b) / d
        if mx == r: h = cb - cg
        elif mx == g: h = 2 + cr - cb
        else: h = 4 + cg - cr
        h *= 60
        if h < 0: h += 360
    return int(h * 182.04166666666666), int(65535 * l), int(65535 * s)
def comp(m1, m2, h):
    if h > 65535: h -= 65535
    if h < 0: return m1
    if h < 10922: v = m1 + (h * (m2 - m1) + 5461) // 10922
    elif h < 32767: v = m2
    elif h < 43690: v = m1 + ((43690 - h) * (m2 - m1) + 5461) // 10922
    else: v = m1
    return min(v, 65535)
def hls2rgb(h, l, s):
    m2 = (l * (s + 65535) + 32767) // 65535 if l <= 32767 else l + s - (l * s + 32767) // 65535
    m1 = 2 * l - m2
    return comp(m1, m2, h + 21845), comp(m1, m2, h), comp(m1, m2, h - 21845)
def lin(v): return v / 12.92 if v < 0.04045 else ((v + 0.055) / 1.055) ** 2.4
def f(t): return math.cbrt(t) if 24389 * t > 216 else (24389 * t + 432) / 3132
def r16(v): return int(v + 0.50000001) & 0xFFFF
def rgb2lab(r, g, b):
    r, g, b = (lin(c / 4294967295.0) for c in (r, g, b))
    x = 0.45222 * r + 0.3994 * g + 0.14838 * b
    y = 0.222438 * r + 0.716943 * g + 0.060619 * b
    z = 0.016847 * r + 0.117683 * g + 0.86547 * b
    fx, fy, fz = f(x), f(y), f(z)
    return r16((116 * fy - 16) / 100 * 65535), r16(5 * (fx - fy) * 25700 + 32896), r16(2 * (fy - fz) * 25700 + 32896)
def finv(t):
    if 29 * abs(t) > 6: return t * t * t
    v = (3132 * abs(t) - 432) / 24389
    return -v if t < 0 else v
def to16(v):
    if v <= 0: return 0
    if v >= 1: return 65535
    if v <= 0.0031308: return int(v * 846712.2 + 0.50000001)
    return int(v ** 0.4166666666666667 * 69139.425 - 3604.425 + 0.50000001)
def lab2rgb(L, A, B):
    l = L * 100 / 4294967295.0
    a = (A - 0x80808080) / 16843009
    b = (B - 0x80808080) / 16843009
    fy = (l + 16) / 116; fx = fy + a / 500; fz = fy - b / 200
    y = fy ** 3 if 29 * abs(fy) > 6 else 27 * l / 24389
    x, z = finv(fx), finv(fz)
    return (to16(3.021723 * x - 1.616917 * y - 0.404806 * z), to16(-0.94339 * x + 1.915839 * y + 0.027551 * z),
            to16(0.069458 * x - 0.229033 * y + 1.159575 * z))
def scaled(r, g, b, full, hs, ss, vs):
    mx, mn = max(r, g, b), min(r, g, b)
    v = (vs * mx + full // 2) // full
    if v == 0: return 0, 0, 0
    s = ((mx - mn) * ss + mx // 2) // mx
    if s == 0: return 0, 0, v
    k = (1 / 6) / (mx - mn)
    if mx == r: h = (g - b) * k if g >= b else 1 - (b - g) * k
    elif mx == g: h = 1 / 3 - (r - b) * k if r >= b else 1 / 3 + (b - r) * k
    else: h = 2 / 3 + (r - g) * k if r >= g else 2 / 3 - (g - r) * k
    return int(h * hs + 0.50000001), s, v
)";

} // namespace colortest
