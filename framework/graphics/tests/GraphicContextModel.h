/*
 * Holds a Python script as one C++ string, to be fed with case lines on its standard input. The
 * loop at its end splits a line, takes the last four numbers as colour and alpha, and hands the
 * rest to the function for that shape; mesh lines have a layout of their own. The shape functions
 * share the integer helpers td, mix and shades and append their calls to a Rec made new for the
 * line. One line is printed per input line, empty when nothing is drawn, so answers match cases by
 * position. An operation the loop does not know also prints an empty line.
 */
#pragma once
// A Python model of the base graphic context's shapes, written from their rules: for each input line
// (an operation and its arguments) it prints the primitive calls the operation makes, "|"-separated, in
// the recording context's notation.
namespace gctest {

// td divides toward zero as C++ does, while Python's // rounds down: td(-7, 2) is -3, not -4. mix
// weighs its first colour by w out of 255, so w = 255 returns that colour unchanged. The order of
// calls is part of the answer, so swapping two fills inside a shape breaks the comparison even if
// the picture stays the same. GraphicContextTest.cpp reuses the helpers by cutting the script at
// the first "for line in sys.stdin", so that text must not occur earlier and the helpers must stay
// above it.
inline const char* kShapeModel = R"PY(
import sys, math
def td(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def mix(w, c1, c2): return tuple((w * a + (255 - w) * b) // 255 for a, b in zip(c1, c2))
def shades(base, adapt, soft):
    a, b = (128, 192) if soft else (192, 224)
    lg, dg, th = (144, 112, 192) if soft else (160, 96, 224)
    lt, dt = (255, 255, 255), (0, 0, 0)
    d1, d2 = b, a
    if adapt:
        luma = (base[0] * 19595 + base[1] * 38470 + base[2] * 7471) >> 16
        if luma > th: lt = (lg, lg, lg)
        elif luma < 32: dt = (dg, dg, dg); d1, d2 = a, b
    return [mix(a, base, lt), mix(b, base, lt), mix(d1, base, dt), mix(d2, base, dt)]
CORNER = [[0]*6, [1,0,0,0,0,0], [2,1,0,0,0,0], [3,2,1,0,0,0], [4,2,1,1,0,0], [5,3,2,1,1,0]]
class Rec:
    def __init__(self): self.out = []
    def F(self, l, t, r, b, c, a): self.out.append('F %d %d %d %d %d %d %d %d' % (l, t, r, b, c[0], c[1], c[2], a))
    def P(self, x, y, c, a): self.out.append('P %d %d %d %d %d %d' % (x, y, c[0], c[1], c[2], a))
    def L(self, x1, y1, x2, y2, w, c, a): self.out.append('L %d %d %d %d %d %d %d %d %d' % (x1, y1, x2, y2, w, c[0], c[1], c[2], a))
    def frame(self, l, t, r, b, th, c, a):
        self.F(l, t, r, t + th, c, a); self.F(l, t + th, l + th, b - th, c, a)
        self.F(r - th, t + th, r, b - th, c, a); self.F(l, b - th, r, b, c, a)
def a16to8(v): return v >> 8
def sunken(s, raised):
    return s if raised else [s[3], s[2], s[1], s[0]]
def ring(R, l, t, r, b, cols, a):
    R.F(l, t, r - 1, t + 1, cols[0], a); R.F(l, t + 1, l + 1, b, cols[1], a)
    R.F(r - 1, t, r, b - 1, cols[2], a); R.F(l + 1, b - 1, r, b, cols[3], a)
def bevel(R, l, t, r, b, n, raised, c, a):
    s = sunken(shades(c, 1, 0), raised)
    for k in range(max(n, 0)): ring(R, l + k, t + k, r - k, b - k, s, a)
def fading(R, l, t, r, b, n, raised, strong, c, a):
    s = sunken(shades(c, 1, 0), raised); X = 255 if strong else 32
    for k in range(max(n, 0)):
        w = X * (n - k) // n
        ring(R, l + k, t + k, r - k, b - k, [mix(w, x, c) for x in s], a)
def outline(R, l, t, r, b, c, a):
    R.F(l + 1, t, r - 1, t + 1, c, a); R.F(l, t + 1, l + 1, b - 1, c, a)
    R.F(r - 1, t + 1, r, b - 1, c, a); R.F(l + 1, b - 1, r - 1, b, c, a)
    R.P(l + 1, t + 1, c, a); R.P(r - 2, t + 1, c, a); R.P(r - 2, b - 2, c, a); R.P(l + 1, b - 2, c, a)
def rounded(R, l, t, r, b, c, a):
    if l < r and t < b: outline(R, l, t, r, b, c, a)
def roundframe(R, l, t, r, b, rad, side, corner, a):
    rad = min(rad, 5)
    R.F(l, t + rad, l + 1, b - rad, side[0], a); R.F(r - 1, t + rad, r, b - rad, side[1], a)
    R.F(l + rad, t, r - rad, t + 1, side[2], a); R.F(l + rad, b - 1, r - rad, b, side[3], a)
    if rad < 1: return
    p = CORNER[rad]
    for i in range(1, rad):
        R.F(l + i, t + p[i], l + i + 1, t + p[i-1] + 1, corner[0], a)
        R.F(r - 1 - i, t + p[i], r - i, t + p[i-1] + 1, corner[1], a)
        R.F(l + i, b - 1 - p[i-1], l + i + 1, b - p[i], corner[2], a)
        R.F(r - 1 - i, b - 1 - p[i-1], r - i, b - p[i], corner[3], a)
    R.F(l + rad, t + 1, l + rad + 1, t + 2, corner[0], a); R.F(r - rad - 1, t + 1, r - rad, t + 2, corner[1], a)
    R.F(l + rad, b - 2, l + rad + 1, b - 1, corner[2], a); R.F(r - rad - 1, b - 2, r - rad, b - 1, corner[3], a)
def fillround(R, l, t, r, b, rad, c, a):
    rad = min(rad, 5)
    R.F(l, t + rad, r, b - rad, c, a)
    for i in range(rad if rad > 0 else 0):
        cc = CORNER[rad][i]
        R.F(l + cc, t + i, r - cc, t + i + 1, c, a); R.F(l + cc, b - 1 - i, r - cc, b - i, c, a)
def gradient(R, Rl, Rt, Rr, Rb, vertical, X, low, high, A, B, C, trim, a):
    if vertical: m = (Rt + Rb) >> 1; first, end, a0, a1 = Rt, Rb, Rl, Rr
    else: m = (Rl + Rr) >> 1; first, end, a0, a1 = Rl, Rr, Rt, Rb
    for v in range(first, end):
        if v <= m: col = mix(td(X * (m - v), m - low), A, B)
        else: col = mix(td(X * (v - m), high - m), C, B)
        edge = trim and (v == first or v == end - 1)
        s0, s1 = (a0 + 1, a1 - 1) if edge else (a0, a1)
        if vertical: R.F(s0, v, s1, v + 1, col, a)
        else: R.F(v, s0, v + 1, s1, col, a)
def ends(c, pressed):
    s = shades(c, 0, 0)
    A, B, C = s[1], c, s[2]
    if pressed:
        p = shades(s[2], 0, 0); A, B, C = p[2], s[2], p[1]
    return A, B, C
def button(R, l, t, r, b, rings, pressed, strong, vertical, c, a):
    if not (l < r and t < b): return
    s = shades(c, 1, 0)
    outline(R, l, t, r, b, s[3], a)
    Rl, Rt, Rr, Rb = l + 1, t + 1, r - 1, b - 1
    s = shades(c, 0, 0); drawn = False
    if rings == 0 and pressed == 0 and strong != 0:
        R.F(Rl + 1, Rt, Rr - 1, Rt + 1, s[0], a); R.F(Rl, Rt + 1, Rl + 1, Rb - 1, s[0], a)
        if vertical:
            R.F(Rr - 1, Rt + 1, Rr, Rb - 1, s[0], a); Rl, Rt, Rr, Rb = Rl + 1, Rt + 1, Rr - 1, Rb
        else:
            R.F(Rl + 1, Rb - 1, Rr - 1, Rb, s[0], a); Rl, Rt, Rr, Rb = Rl + 1, Rt + 1, Rr, Rb - 1
        drawn = True
    A, B, C = ends(c, pressed)
    X = 255 if strong else 32
    gradient(R, Rl, Rt, Rr, Rb, vertical, X, t if vertical else l, b if vertical else r, A, B, C, not drawn, a)
    if rings:
        for k, al in ((1, 48), (2, 32), (3, 16)): R.frame(l + k, t + k, r - k, b - k, 1, (0, 0, 0), al)
def gbox(R, l, t, r, b, pressed, strong, vertical, c, a):
    s = shades(c, 1, 0)
    A, B, C = s[1], c, s[2]
    if pressed:
        p = shades(s[2], 0, 0); A, B, C = p[2], s[2], p[1]
    R.frame(l, t, r, b, 1, s[3], a)
    X = 255 if strong else 32
    gradient(R, l + 1, t + 1, r - 1, b - 1, vertical, X, t if vertical else l, b if vertical else r, A, B, C, False, a)
def span(W, H, k):
    rx, ry = W * 0.5, H * 0.5
    dy = k + 0.5 - ry
    hw = math.sqrt(rx * rx - rx * rx * dy * dy / (ry * ry))
    return int(rx - hw + 0.5), int(hw + rx + 0.5)
def shaded(R, l, t, r, b, dim, strong, outl, c, oc, a):
    base = mix(208, c, (0, 0, 0)) if dim else c
    s = shades(base, 0, 0)
    A, B, C, D = s[1], base, s[2], (oc if outl else s[3])
    X = 255 if strong else 32
    W, H = r - l, b - t; half = td(H, 2)
    if H <= 0: return
    x0, x1 = [], []
    for k in range(H):
        u, v = span(W, H, k); x0.append(u); x1.append(v)
        R.F(l + u, t + k, l + v, t + k + 1, D, a)
        if k < 2: continue
        q = k - 1
        left, right = x0[q], x1[q]
        if x0[q] < x0[q-1]: left = x0[q-1]
        elif x0[q] < x0[q+1]: left = x0[q+1]
        if x1[q] > x1[q-1]: right = x1[q-1]
        elif x1[q] > x1[q+1]: right = x1[q+1]
        if q == 1: col = s[0]
        elif q < half: col = mix(td(X * (half - q), half - 1), A, B) if half - 1 > 0 else B
        else: col = mix(X - td(X * (H - 1 - q), H - half - 1), C, B) if H - half - 1 > 0 else B
        R.F(l + left + 1, t + q, l + right - 1, t + q + 1, col, a)
def fillell(R, l, t, r, b, c, a):
    W, H = r - l, b - t
    for k in range(max(H, 0)):
        u, v = span(W, H, k); R.F(l + u, t + k, l + v, t + k + 1, c, a)
def shadeell(R, l, t, r, b, c, a):
    W, H = r - l, b - t; rx, ry = W * 0.5, H * 0.5
    for k in range(max(H, 0)):
        u, v = span(W, H, k); dy = k + 0.5 - ry
        for j in range(u, v):
            dx = j - rx
            val = int((dx * dx + dy * dy) * 61440 / (rx * rx + ry * ry)) & 0xFFFFFFFF
            if val < 8192: continue
            val = min(val, 24576)
            a16 = (a * 257) * val // 65535
            R.F(l + j, t + k, l + j + 1, t + k + 1, c, a16 >> 8)
def tri(R, kind, l, t, r, b, c, a):
    W, H = r - l, b - t
    if W == 0 or H == 0: return
    if kind in ('U', 'D'):
        cx = td(l + r, 2); n = H; shr = 2 * H - 1 > W
        if shr: n = td(W + 1, 2)
        for k in range(max(n, 0)):
            if kind == 'U': y = (t + td(H - n, 2) if shr else t) + k
            else: y = (b - td(H - n, 2) - 1 if shr else b - 1) - k
            for _ in range(2): R.F(cx - k, y, cx + k + 1, y + 1, c, a)
    else:
        cy = td(t + b, 2); n = W; shr = 2 * W - 1 > H
        if shr: n = td(H + 1, 2)
        for k in range(max(n, 0)):
            if kind == 'L': x = (l + td(W - n, 2) if shr else l) + k
            else: x = (r - td(W - n, 2) - 1 if shr else r - 1) - k
            for _ in range(2): R.F(x, cy - k, x + 1, cy + k + 1, c, a)
def edgepair(R, e1, e2, first, last, c, a):
    (P, Q), (S0, S1) = e1, e2
    if Q[1] == P[1] or S1[1] == S0[1]: return
    def xat(A, B, Y):
        dx, dy = B[0] - A[0], B[1] - A[1]
        return td(Y * dx - (A[1] * dx - A[0] * dy), dy)
    for y in range(first, last + 1):
        xs = [(xat(P, Q, 256 * y + s), xat(S0, S1, 256 * y + s)) for s in (0, 64, 128, 192)]
        lo = min(2 * (xl // 512) for xl, _ in xs); hi = max(2 * -((-xr) // 512) for _, xr in xs)
        for x in range(lo, hi):
            X0 = 256 * x; X1 = X0 + 256; tot = 0
            for xl, xr in xs:
                if xl >= xr: continue
                if xl <= X0: tot += 255 if X1 <= xr else (xr - X0 if X0 < xr < X1 else 0)
                elif xl < X1: tot += 255 - (xl - X0) if xr > X1 else xr - xl
            al = a * tot // 1020
            if al > 0: R.F(x, y, x + 1, y + 1, c, min(al, 255))
def check(R, l, t, r, b, c, a):
    L, T, W, H = l * 256, t * 256, (r - l) * 256 - 1, (b - t) * 256 - 1
    p1 = (L + td(3 * W, 16), T + td(7 * H, 16)); p2 = (L + td(7 * W, 16), T + td(11 * H, 16))
    p3 = (L + W, T); p4 = (L + td(8 * W, 16), T + H)
    edgepair(R, (p1, p4), (p1, p2), td(p1[1] + 255, 256), td(p2[1], 256), c, a)
    edgepair(R, (p3, p2), (p3, p4), td(T + 255, 256), td(p2[1], 256), c, a)
    edgepair(R, (p4, p1), (p4, p3), td(p2[1] + 255, 256), td(p4[1], 256), c, a)
F4 = (12288, 24576, 16384, 8192)
def inner(R, l, t, r, b, c, a, rounded_):
    a16 = a * 257
    for k in range(4):
        ra = (a16 * F4[k] // 65535) >> 8
        if k == 0 and rounded_:
            for rc in ((l + 1, t, r - 1, t + 1), (l + 1, b - 1, r - 1, b), (l, t + 1, l + 1, b - 1), (r - 1, t + 1, r, b - 1)):
                R.frame(*rc, 1, c, ra)
        else:
            R.frame(l + k, t + k, r - k, b - k, 1, c, ra)
def lerp(c1, c2, n, j): return tuple(td(x * (n - j) + y * j, n) for x, y in zip(c1, c2))
def mesh(R, kind, verts, prims):
    for pr in prims:
        if kind in (0, 1):
            E, Fv = verts[pr[0]], verts[pr[1]]
            ax = 0 if kind == 0 else 1
            if E[ax] > Fv[ax]: E, Fv = Fv, E
            n = Fv[ax] - E[ax]; o = 1 - ax
            lo, hi = min(E[o], Fv[o]), max(E[o], Fv[o])
            for j in range(max(n, 0)):
                cc = lerp(E[2], Fv[2], n, j); al = td(E[3] * (n - j) + Fv[3] * j, n)
                if kind == 0: R.L(E[0] + j, lo, E[0] + j, hi, 1, cc, al)
                else: R.L(lo, E[1] + j, hi, E[1] + j, 1, cc, al)
        elif kind == 2:
            v = sorted([verts[i] for i in pr], key=lambda q: q[1])
            top, mid, bot = v
            h = bot[1] - top[1]
            if h <= 0: continue
            up, dn = mid[1] - top[1], bot[1] - mid[1]
            for i in range(h):
                xA = td(top[0] * (h - i) + bot[0] * i, h); cA = lerp(top[2], bot[2], h, i)
                if i < up: xB = td(top[0] * (up - i) + mid[0] * i, up); cB = lerp(top[2], mid[2], up, i)
                else:
                    k = i - up; xB = td(mid[0] * (dn - k) + bot[0] * k, dn); cB = lerp(mid[2], bot[2], dn, k)
                if xA == xB: continue
                (x0, cl), (x1, cr) = sorted([(xA, cA), (xB, cB)], key=lambda q: q[0])
                n = x1 - x0
                for j in range(n): R.P(x0 + j, top[1] + i, lerp(cl, cr, n, j), 255)
for line in sys.stdin:
    v = line.split(); op = v[0]; n = list(map(int, v[1:])); R = Rec()
    if op == 'Mesh':
        kind, nv = n[0], n[1]; verts = []; k = 2
        for _ in range(nv): verts.append((n[k], n[k+1], tuple(n[k+2:k+5]), n[k+5])); k += 6
        np_ = n[k]; k += 1; prims = []
        for _ in range(np_): c = n[k]; prims.append(n[k+1:k+1+c]); k += 1 + c
        mesh(R, kind, verts, prims)
    else:
        c = tuple(n[-4:-1]); a = n[-1]; g = n[:-4]
        if op == 'FrameRect': R.frame(*g[:5], c, a)
        elif op == 'DrawBevel': bevel(R, *g, c, a)
        elif op == 'DrawFadingBevel': fading(R, *g, c, a)
        elif op == 'FrameRoundedRect': rounded(R, *g, c, a)
        elif op == 'FrameRoundRect': roundframe(R, *g, [c]*4, [c]*4, a)
        elif op == 'DrawBevelRoundRect':
            s = sunken(shades(c, 1, 0), g[5])
            roundframe(R, *g[:5], [s[1], s[2], s[0], s[3]], [s[0], s[2], s[1], s[3]], a)
        elif op == 'FillRoundRect': fillround(R, *g, c, a)
        elif op == 'DrawButtonFace': button(R, *g, c, a)
        elif op == 'DrawGradientBox': gbox(R, *g, c, a)
        elif op == 'DrawShadedEllipse': shaded(R, *g[:7], c, tuple(g[7:10]), a)
        elif op == 'FillEllipse': fillell(R, *g, c, a)
        elif op == 'ShadeEllipse': shadeell(R, *g, c, a)
        elif op == 'DrawCheckMark': check(R, *g, c, a)
        elif op.startswith('FillTriangle'): tri(R, op[12], *g, c, a)
        elif op == 'DrawInnerShadow': inner(R, *g, c, a, False)
        elif op == 'DrawRoundedInnerShadow': inner(R, *g, c, a, True)
    print('|'.join(R.out))
)PY";

} // namespace gctest
