/*
 * Recomputes the page curve in Python so that the C++ arrays can be checked number by number.
 * build() gets four control points from rest(), which scales them until the sampled curve is as
 * long as the page is wide. By kind, hinged() or turning() then bends these points and passes them
 * to sample(), which walks 100 parameter values, pushes each point out along its normal and cuts
 * the line where its length passes the width. Mirroring follows for hinged sheets, and the offset
 * is added last. Constants are wrapped in f32 to keep the arithmetic in single precision, as a
 * wider intermediate would round differently.
 */
#pragma once
// The numpy float32 model of the page curve's formulas: the rest curve, hinged sheets and their backs,
// turning sheets; build() answers positions, normals and texture coordinates as lists of three floats.
// Runs after kFloat32Prelude.
namespace booktest {

// PageCurveTest compares with same() at zero ulps, so even regrouping a sum here can break a
// match. Below a width of 100 the curve is that of 100 scaled down: width 40 gives a lift limit of
// 20 and points times 0.4. The limit caps the hinge, so 80 at width 210 counts as 50. A mirrored
// turn swaps the sides: total 6 and hinge 2 give near 4. With total 1 and hinge 3 the far side,
// -2, becomes 0. sample() appends the normal before testing for the cut, which keeps the three
// lists equally long.
inline const char* kPageCurveModel = R"PY(
def bez(p):
    (p0, p1, p2, p3) = p
    c1 = [f32(3) * (p1[k] - p0[k]) for k in (0, 1)]
    c2 = [f32(3) * (p2[k] - f32(2) * p1[k] + p0[k]) for k in (0, 1)]
    c3 = [p3[k] - f32(3) * p2[k] + f32(3) * p1[k] - p0[k] for k in (0, 1)]
    P = lambda t: [p0[k] + t * (c1[k] + t * (c2[k] + t * c3[k])) for k in (0, 1)]
    D = lambda t: [c1[k] + t * (f32(2) * c2[k] + f32(3) * t * c3[k]) for k in (0, 1)]
    return P, D
T = [f32(i) / f32(99) for i in range(100)]
def rest(width):
    lift = f32(50); w = width
    if width < 100:
        lift = width / f32(100) * f32(50); w = f32(100)
    k = w * f32(0.06) + f32(19)
    p = [[f32(0), f32(0)], [f32(0), k], [w * f32(0.5), k * f32(0.6)], [w, f32(0)]]
    if width < 100:
        s = width / f32(100)
        p[1][1] *= s; p[2][0] *= s; p[2][1] *= s; p[3][0] *= s
    P, _ = bez(p)
    L = f32(0); prev = P(T[0])
    for t in T[1:]:
        q = P(t); dx, dy = q[0] - prev[0], q[1] - prev[1]
        L += np.sqrt(dx * dx + dy * dy); prev = q
    sc = width / L
    return [[v * sc for v in pt] for pt in p], lift
def sample(p, th, width):
    P, D = bez(p)
    pos, nor, tex = [], [], []
    s = f32(0); prev = None
    for i, t in enumerate(T):
        d = D(t); l = np.sqrt(d[0] * d[0] + d[1] * d[1])
        tx, ty = (d[0] / l, d[1] / l) if l != 0 else (f32(0), f32(0))
        n = (-ty, tx); nor.append([n[0], n[1], f32(0)])
        c = P(t); q = (c[0] + th * n[0], c[1] + th * n[1])
        if i > 0:
            ex, ey = q[0] - prev[0], q[1] - prev[1]; dd = np.sqrt(ex * ex + ey * ey); s += dd
            if s > width:
                fr = (dd - (s - width)) / dd
                pos.append([prev[0] + fr * ex, prev[1] + fr * ey, f32(0)]); tex.append([f32(1), f32(0), f32(0)])
                return pos, nor, tex
        pos.append([q[0], q[1], f32(0)]); tex.append([f32(0) if i == 0 else s / width, f32(0), f32(0)])
        prev = q
    return pos, nor, tex
Sf = lambda v: v * (v * (f32(-0.3431456685066223) * v - f32(0.31370866298675537)) + f32(1.6568543314933777))
Cf = lambda v: f32(1) - v * v * (f32(1.3431456685066223) - f32(0.3431456685066223) * v)
E1 = lambda v: v * (v * (f32(3.12) - f32(2.12) * v - f32(0.03)) + f32(0.03))
E2 = lambda v: v * (v * (f32(1.6599999070167542) * v - f32(0.6599999070167542) - f32(2.34)) + f32(2.34))
def hinged(W, R, lift, hinge, turn, mirror):
    a = min(hinge, lift); g = turn * turn; f = turn * (f32(2) - turn)
    th, tt = W * f32(0.33333334), W * f32(0.6666667)
    p = [[a, f32(0)], [a, th - (th - R[1][1]) * turn], [a + Sf(g) * R[2][0], tt + (R[2][1] - tt) * (f32(1) - Cf(g))],
         [a + Sf(f) * R[3][0], Cf(f) * W]]
    pos, nor, tex = sample(p, a, W)
    if mirror:
        for v in pos: v[0] = -v[0]
        for v in nor: v[0] = -v[0]
        for v in tex: v[0] = f32(1) - v[0]
    return pos, nor, tex
def turning(W, R, lift, total, near, position, ease):
    L = min(max(near, f32(0)), lift); Rr = min(max(total - near, f32(0)), lift); S = L + Rr
    l = (position + f32(1)) * f32(0.5); m = f32(1) - l
    t, u = (E1(l), E2(l)) if ease else (f32(1) - E1(m), f32(1) - E2(m))
    two = f32(0.6666667) * f32(3); x0 = L - S * m
    V2 = two * R[2][0] + S; V3 = two * R[3][0] + S
    p = [[x0, f32(0)], [x0, (f32(1) - position * position) * S * f32(0.5) + R[1][1]],
         [t * t * (f32(3) - two * t) * V2 - R[2][0] - Rr, R[2][1] + two * V2 * t * (f32(1) - t)],
         [u * u * (f32(3) - two * u) * V3 - R[3][0] - Rr, R[3][1] + two * V3 * u * (f32(1) - u)]]
    return sample(p, l * L - m * Rr, W)
def build(kind, W, total, hinge, turn, off, mirror, ease):
    R, lift = rest(W)
    if kind == 0:
        pos, nor, tex = hinged(W, R, lift, hinge, turn, mirror)
    elif kind == 1:
        a = min(hinge, lift)
        pos, nor, tex = hinged(W, R, lift, f32(0), turn, mirror)
        for v in pos: v[0] = v[0] - a if mirror else v[0] + a
        for v in nor: v[0] = -v[0]; v[1] = -v[1]
        for v in tex: v[0] = f32(1) - v[0]
    else:
        pos, nor, tex = turning(W, R, lift, total, total - hinge if mirror else hinge, -turn if mirror else turn, ease)
    for v in pos: v[0] += off[0]; v[1] += off[1]; v[2] += off[2]
    return pos, nor, tex
)PY";

} // namespace booktest
