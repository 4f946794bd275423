// The page curve against a numpy float32 model of its formulas: rest curve, hinged sheets and their backs,
// turning sheets, mirroring, easing and the offset; the lift limit and a build skipped for an equal key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookview/ZTBookViewerBookPageCurve.h"
#include "bookview/tests/Float32Oracle.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using booktest::F;

namespace {

struct CurveCase {
    int kind;
    float width, total, hinge, turn;
    SBookViewerVector3 offset;
    int mirror, ease;
};

const CurveCase kCases[] = {
    {0, 210, 0, 3, 0, {0, 0, 0}, 0, 1},       // upright: clipped to its width, last u exactly 1
    {0, 210, 0, 3, 0.5f, {0, 0, 0}, 0, 1},
    {0, 210, 0, 3, 1, {1, 2, 3}, 0, 1},       // flat: the rest curve moved right
    {0, 210, 0, 80, 0.3f, {0, 0, 0}, 1, 1},   // hinge beyond the lift limit, mirrored
    {0, 40, 0, 30, 0.7f, {0, 0, 0}, 0, 1},    // a small page: limit width / 2
    {1, 210, 0, 4, 0.25f, {0, 0, 0}, 0, 1},
    {1, 182, 0, 4, 0.9f, {0.5f, 0, -2}, 1, 1},
    {2, 210, 6, 2, -1, {0, 0, 0}, 0, 1},
    {2, 210, 6, 2, -0.3f, {0, 0, 0}, 0, 1},
    {2, 210, 6, 2, 0.7f, {0, 0, 0}, 0, 0},
    {2, 210, 6, 2, 1, {0, 0, 0}, 1, 1},
    {2, 257, 120, 90, 0.1f, {0, 1, 0}, 1, 0},  // both sides clamped
    {2, 210, 1, 3, 0.4f, {0, 0, 0}, 0, 1},      // a negative side becomes 0
    {5, 90, 2, 1, 0.5f, {0, 0, 0}, 0, 1},       // any other kind turns
};

std::string Line(const CurveCase& c, const ZTBookViewerBookPageCurve& curve) {
    std::vector<float> values;
    booktest::Append(values, curve.Positions());
    booktest::Append(values, curve.Normals());
    booktest::Append(values, curve.TexCoords());
    return std::to_string(c.kind) + " " + F(c.width) + " " + F(c.total) + " " + F(c.hinge) + " " + F(c.turn) + " " +
           F(c.offset.x) + " " + F(c.offset.y) + " " + F(c.offset.z) + " " + std::to_string(c.mirror) + " " +
           std::to_string(c.ease) + " | " + booktest::Floats(values);
}

const char* kModel = R"PY(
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
for line in sys.stdin:
    head, got = line.split('|')
    h = head.split()
    kind, mirror, ease = int(h[0]), int(h[8]), int(h[9])
    W, total, hinge, turn, ox, oy, oz = [f32(v) for v in h[1:8]]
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
    for v in pos: v[0] += ox; v[1] += oy; v[2] += oz
    want = [c for v in pos + nor + tex for c in v]
    print(same(floats(got), want))
)PY";

TEST(BookPageCurve, FollowsTheFloat32ModelOfItsFormulas) {
    std::vector<std::string> lines;
    for (const auto& c : kCases) {
        ZTBookViewerBookPageCurve curve;
        ASSERT_TRUE(curve.Build(c.kind, c.width, c.total, c.hinge, c.turn, c.offset, c.mirror, c.ease));
        ASSERT_GT(curve.Positions().size(), 1u);
        EXPECT_EQ(curve.Positions().size(), curve.Normals().size());
        EXPECT_EQ(curve.Positions().size(), curve.TexCoords().size());
        lines.push_back(Line(c, curve));
    }
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + kModel, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << "case " << i;
}

TEST(BookPageCurve, AnUprightSheetIsAVerticalLineCutToItsWidth) {
    ZTBookViewerBookPageCurve curve;
    curve.Build(0, 210, 0, 3, 0, {}, 0, 1);
    const auto& p = curve.Positions();
    // The sampled length reaches the width only at the last sample's end: cut there, its u exactly 1.
    // Straight up; the sampling pushes it by the hinge distance along its normal (-1, 0), onto x = 0.
    for (const auto& v : p) EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_NEAR(p.back().y, 210.0f, 1e-3);
    EXPECT_EQ(curve.TexCoords().back().x, 1.0f);
    // Flat on the table the sheet keeps all its samples, its last u just short of 1.
    curve.Build(0, 210, 0, 3, 1, {}, 0, 1);
    if (curve.Positions().size() == 100u) EXPECT_LT(curve.TexCoords().back().x, 1.0f);
    else EXPECT_EQ(curve.TexCoords().back().x, 1.0f);
}

TEST(BookPageCurve, ASmallPageIsTheHundredUnitCurveScaledDown) {
    ZTBookViewerBookPageCurve small, large;
    small.Build(0, 40, 0, 1, 1, {}, 0, 1);
    large.Build(0, 100, 0, 1, 1, {}, 0, 1);
    EXPECT_FLOAT_EQ(small.GetLiftLimit(), 20.0f);
    EXPECT_FLOAT_EQ(large.GetLiftLimit(), 50.0f);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(small.GetRestCurve()[i], large.GetRestCurve()[i] * 0.4f, 1e-3) << i;
}

TEST(BookPageCurve, MirroringMapsUToItsComplement) {
    ZTBookViewerBookPageCurve plain, mirrored;
    plain.Build(0, 210, 0, 3, 0.6f, {}, 0, 1);
    mirrored.Build(0, 210, 0, 3, 0.6f, {}, 1, 1);
    ASSERT_EQ(plain.Positions().size(), mirrored.Positions().size());
    for (size_t i = 0; i < plain.Positions().size(); ++i) {
        EXPECT_EQ(mirrored.Positions()[i].x, -plain.Positions()[i].x);
        EXPECT_EQ(mirrored.TexCoords()[i].x, 1 - plain.TexCoords()[i].x);
    }
}

TEST(BookPageCurve, AnEqualKeyLeavesTheArraysAlone) {
    ZTBookViewerBookPageCurve curve;
    curve.Build(2, 210, 6, 2, 0.25f, {}, 0, 1);
    const SBookViewerVector3* before = curve.Positions().data();
    const auto copy = curve.Positions();
    curve.Build(2, 210, 6, 2, 0.25f, {}, 0, 1);
    EXPECT_EQ(curve.Positions().data(), before);
    ASSERT_EQ(curve.Positions().size(), copy.size());
    curve.Build(2, 210, 6, 2, 0.5f, {}, 0, 1);
    EXPECT_NE(curve.Positions()[50].x, copy[50].x);
}

TEST(BookPageCurve, ASheetOfNoWidthHasNoPoints) {
    ZTBookViewerBookPageCurve curve;
    for (int kind : {0, 1, 2}) {
        curve.Build(kind, 210, 6, 2, 0.5f, {}, 0, 1);
        ASSERT_FALSE(curve.Positions().empty());
        curve.Build(kind, 0, 6, 2, 0.5f, {}, 0, 1);
        EXPECT_TRUE(curve.Positions().empty()) << kind;
        EXPECT_TRUE(curve.Normals().empty());
        EXPECT_TRUE(curve.TexCoords().empty());
    }
}

} // namespace
