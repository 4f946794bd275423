/*
 * Carries a Python program as one C++ string that predicts, pixel by pixel, what drawing calls
 * leave in an image. It only defines things, so code run after it has to build an Img and call the
 * drawing functions. Those shift coordinates by the origin o, drop what misses the clip, and pass
 * the remaining pixels through the bounds checks to Img.put or Img.blend; fill_rect alone writes
 * the planes directly. An Img copies its input planes and collects the results, so calls must come
 * in drawing order.
 */
#pragma once
// A numpy model of the offscreen graphic context's pixel rules, written from them: line cutting, the
// integer and double line plots with their widths, midpoint and disc circles, rotated ellipses, filled
// rectangles, and the opaque write and blend on colour, gray and alpha-only targets.
namespace gctest {

// Rounding carries the model: rtn takes halves away from zero (2.5 to 3, -2.5 to -3), and flt is a
// floor with a small tolerance (-0.5 to -1). Width grows outward from the line, so 3 gives offsets
// 0, 1, -1. Blending truncates: 100 under 200 at alpha 128 is (100 * 127 + 128 * 200) // 255 =
// 150. On order 17, put and blend store c[2] while fill_rect stores lum_gray; on order 1, blend
// writes 255 but a translucent fill writes its alpha. Indentation is part of the program, and the
// text must not contain the closing delimiter.
inline const char* kPixelModel = R"PY(
import math
def rtn(v): return int(v + 0.50000001) if v >= 0 else int(v - 0.50000001)
def flt(v): return int(v + 1e-8) if v >= 0 else int(v - 0.99999999)
def cut_d(p, q, clip, m):
    L, T, R, B = clip[0] - m, clip[1] - m, clip[2] + m, clip[3] + m
    ins = lambda a: L <= a[0] < R and T <= a[1] < B
    i1, i2 = ins(p), ins(q)
    if i1 and i2: return (p, q)
    found = []
    if not (abs(p[0] - q[0]) <= 1e-8 and abs(p[1] - q[1]) <= 1e-8):
        mnx, mny = min(p[0], q[0]), min(p[1], q[1]); mxx, mxy = max(p[0], q[0]) + 1e-8, max(p[1], q[1]) + 1e-8
        if mnx < R and mxx > L and mny < B and mxy > T:
            dx, dy = q[0] - p[0], q[1] - p[1]
            if abs(dx) <= 1e-8:
                if mny <= T: found.append((p[0], T))
                if B < mxy: found.append((p[0], B))
            elif abs(dy) <= 1e-8:
                if L >= mnx: found.append((L, p[1]))
                if R < mxx: found.append((R, p[1]))
            else:
                s = dy / dx
                for e in (L, R):
                    if (e == L and L > mnx) or (e == R and R < mxx):
                        y = p[1] + s * (e - p[0])
                        if T <= y <= B: found.append((e, y))
                for e in (T, B):
                    if (e == T and T > mny) or (e == B and B < mxy):
                        x = p[0] + (e - p[1]) / s
                        if (L < x < R) or (not found and (abs(x - L) <= 1e-8 or abs(x - R) <= 1e-8)): found.append((x, e))
    found = found[:2]
    if len(found) == 2: return tuple(found)
    if len(found) == 1 and i1: return (p, found[0])
    if len(found) == 1 and i2: return (found[0], q)
    return None
class Img:
    def __init__(self, img, order):
        self.A = img['A'].copy(); self.C = img['C'].copy(); self.o = order; self.h = img['h']; self.w = img['w']
    def ok(self, x, y, lock): return 0 <= x < self.w and 0 <= y < self.h and lock[0] <= x < lock[2] and lock[1] <= y < lock[3]
    def put(self, x, y, c):  # opaque write of a colour (r, g, b)
        self.A[y, x] = 255
        if self.o == 33: self.C[y, x, 0], self.C[y, x, 1], self.C[y, x, 2], self.C[y, x, 3] = c[2], c[1], c[0], 255
        elif self.o == 17: self.C[y, x, 0] = c[2]
    def blend(self, x, y, c, a):
        if a == 0: return
        self.A[y, x] = 255
        vals = (c[2], c[1], c[0])
        n = 3 if self.o == 33 else (1 if self.o == 17 else 0)
        for k in range(n): self.C[y, x, k] = vals[k] if a == 255 else (self.C[y, x, k] * (255 - a) + a * vals[k]) // 255
def thick(img, lock, clip, x, y, w, sx, sy, c, a):
    for k in range(1, w + 1):
        d = (k // 2) * (-1 if k & 1 else 1)
        px, py = x + d * sx, y + d * sy
        if not (clip[0] <= px < clip[2] and clip[1] <= py < clip[3]): continue
        if not img.ok(px, py, lock): continue
        if a != 255: img.blend(px, py, c, a)
        else: img.put(px, py, c)
def sgn(v): return (v > 0) - (v < 0)
def plot_line(img, lock, p1, p2, clip, w, c, a):
    if a == 0: return
    r = cut_d((float(p1[0]), float(p1[1])), (float(p2[0]), float(p2[1])), clip, w)
    if r is None: return
    x, y = rtn(r[0][0]), rtn(r[0][1]); x2, y2 = rtn(r[1][0]), rtn(r[1][1])
    dx, dy = x2 - x, y2 - y
    ym = abs(dx) < abs(dy); mj, mn = max(abs(dx), abs(dy)), min(abs(dx), abs(dy))
    n = 1 if dx == 0 and dy == 0 else mj
    err = 2 * mn - mj
    for _ in range(n + 1):
        thick(img, lock, clip, x, y, max(w, 1), 1 if ym else 0, 0 if ym else 1, c, a)
        if err < 0: err += 2 * mn
        else:
            err += 2 * mn - 2 * mj
            if ym: x += sgn(dx)
            else: y += sgn(dy)
        if ym: y += sgn(dy)
        else: x += sgn(dx)
def plot_line_d(img, lock, p1, p2, clip, w, c, a):
    if a == 0: return
    if p1 == p2: thick(img, lock, clip, flt(p1[0]), flt(p1[1]), w, 0, 1, c, a); return
    r = cut_d(p1, p2, clip, w)
    if r is None: return
    xm = abs(r[1][0] - r[0][0]) >= abs(r[1][1] - r[0][1])
    U = (lambda p: p[0]) if xm else (lambda p: p[1]); V = (lambda p: p[1]) if xm else (lambda p: p[0])
    s, e = r
    if U(s) > U(e): s, e = e, s
    def pl(al, ac):
        if xm: thick(img, lock, clip, al, ac, w, 0, 1, c, a)
        else: thick(img, lock, clip, ac, al, w, 1, 0, c, a)
    i, last = flt(U(s)), flt(U(e))
    if i == last: pl(i, flt((V(s) + V(e)) / 2)); return
    k = (V(e) - V(s)) / (U(e) - U(s)); yl = V(s); yr = V(s) + (i + 1 - U(s)) * k
    for col in range(i, last):
        pl(col, flt((yl + yr) / 2)); yl = yr; yr = yl + k
    if last < U(e): pl(last, flt((k * (U(e) - last) + 2 * yl) / 2))
def overlaps(a, b): return a[0] < b[2] and a[2] > b[0] and a[1] < b[3] and a[3] > b[1]
def inter(a, b): return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
def draw_line(img, clip, o, x1, y1, x2, y2, w, c, a):
    p1, p2 = (x1 + o[0], y1 + o[1]), (x2 + o[0], y2 + o[1])
    box = (min(p1[0], p2[0]) - w, min(p1[1], p2[1]) - w, max(p1[0], p2[0]) + 1 + w, max(p1[1], p2[1]) + 1 + w)
    if not overlaps(box, clip): return
    plot_line(img, box, p1, p2, clip, w, c, a)
def lum_gray(c):
    v = (0.298912 * c[0] + 0.586611 * c[1] + 0.114478 * c[2]) / 255
    return int(min(max(v, 0.0), 1.0) * 255 + 0.50000001)
def fill_rect(img, clip, o, l, t, r, b, c, a):
    if a == 0: return
    rc = inter((l + o[0], t + o[1], r + o[0], b + o[1]), clip); rc = inter(rc, (0, 0, img.w, img.h))
    if rc[0] >= rc[2] or rc[1] >= rc[3]: return
    for y in range(rc[1], rc[3]):
        for x in range(rc[0], rc[2]):
            if a == 255:
                img.A[y, x] = 255
                if img.o == 33: img.C[y, x, 0:4] = (c[2], c[1], c[0], 255)
                elif img.o == 17: img.C[y, x, 0] = lum_gray(c)
            elif img.o == 1: img.A[y, x] = a
            else:
                img.A[y, x] = 255
                vals = (c[2], c[1], c[0]) if img.o == 33 else (lum_gray(c),)
                for k, v in enumerate(vals): img.C[y, x, k] = (img.C[y, x, k] * (255 - a) + a * v) // 255
SIGNS = ((1, 1), (-1, 1), (1, -1), (-1, -1))
def frame_circle(img, clip, o, cx, cy, r, c, a):
    cx += o[0]; cy += o[1]
    lock = inter((cx - r, cy - r, cx + r + 1, cy + r + 1), clip)
    if lock[0] >= lock[2] or lock[1] >= lock[3]: return
    def at(x, y):
        if clip[0] <= x < clip[2] and clip[1] <= y < clip[3] and img.ok(x, y, lock): img.blend(x, y, c, a)
    x, y, d = 0, r, 3 - 2 * r
    while x < y:
        for s in SIGNS: at(cx + s[0] * x, cy + s[1] * y)
        for s in SIGNS: at(cx + s[0] * y, cy + s[1] * x)
        if d < 0: d += 4 * x + 6
        else: d += 4 * (x - y) + 10; y -= 1
        x += 1
    if x == y:
        for s in SIGNS: at(cx + s[0] * x, cy + s[1] * y)
def fill_circle(img, clip, o, cx, cy, D, c, a):
    if a == 0 or D <= 0: return
    cx += o[0]; cy += o[1]
    lock = inter((cx - D, cy - D, cx + D + 1, cy + D + 1), clip)
    if lock[0] >= lock[2] or lock[1] >= lock[3]: return
    x0, y0 = cx - (D >> 1), cy - (D >> 1)
    for j in range(D):
        for i in range(D):
            if (4 * i + 2 - 2 * D) ** 2 + (4 * j + 2 - 2 * D) ** 2 <= (2 * D) ** 2:
                x, y = x0 + i, y0 + j
                if clip[0] <= x < clip[2] and clip[1] <= y < clip[3] and img.ok(x, y, lock): img.blend(x, y, c, a)
def rot_ellipse(img, clip, o, cx, cy, r, q, deg, c, a):
    K = 0.017453292519943295; th = deg * K; ct, st = math.cos(th), math.sin(th); v = []
    for i in range(64):
        t = i * 360.0 / 64.0 * K; X = r * math.cos(t); Y = r * q * math.sin(t)
        v.append((rtn(cx + X * ct + Y * st), rtn(cy + X * st - Y * ct)))
    v.append(v[0])
    for i in range(64): draw_line(img, clip, o, v[i][0], v[i][1], v[i+1][0], v[i+1][1], 1, c, a)
def lines_d(img, clip, o, area, segs, w, c, a):
    lock = (area[0] + o[0], area[1] + o[1], area[2] + o[0], area[3] + o[1])
    for s in segs:
        p1 = (s[0] + o[0], s[1] + o[1]); p2 = (s[2] + o[0], s[3] + o[1])
        mnx, mny = min(p1[0], p2[0]), min(p1[1], p2[1]); mxx, mxy = max(p1[0], p2[0]) + 1e-8, max(p1[1], p2[1]) + 1e-8
        box = (math.floor(mnx) - w, math.floor(mny) - w, math.ceil(mxx) + w, math.ceil(mxy) + w)
        if overlaps(box, clip): plot_line_d(img, lock, p1, p2, clip, w, c, a)
def lines_i(img, clip, o, area, segs, w, c, a):
    lock = (area[0] + o[0], area[1] + o[1], area[2] + o[0], area[3] + o[1])
    for s in segs:
        p1, p2 = (s[0] + o[0], s[1] + o[1]), (s[2] + o[0], s[3] + o[1])
        box = (min(p1[0], p2[0]) - w, min(p1[1], p2[1]) - w, max(p1[0], p2[0]) + 1 + w, max(p1[1], p2[1]) + 1 + w)
        if overlaps(box, clip): plot_line(img, lock, p1, p2, clip, w, c, a)
)PY";

} // namespace gctest
