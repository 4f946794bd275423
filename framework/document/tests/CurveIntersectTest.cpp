// Crossings by subdivision against shapely's crossings of dense samplings, and the routines' own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/document/tests/CurveTestKit.h"
#include "framework/document/vector/ZTCurveIntersect.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTSplineMath.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace curvetest;

namespace {

// A curve of the tests: 'q' quadratic, 'c' cubic, 'l' line, 's' spline (six points).
struct Curve {
    char kind;
    std::vector<SPointD> p;

    SPointD At(double t) const {
        switch (kind) {
        case 'q': return QuadraticBezierPoint(p[0], p[1], p[2], t);
        case 'c': return CubicBezierPoint(p[0], p[1], p[2], p[3], t);
        case 's': return SplinePoint(p.data(), t);
        default: return SPointD{p[0].x + t * (p[1].x - p[0].x), p[0].y + t * (p[1].y - p[0].y)};
        }
    }
    std::string Text() const { return std::string(1, kind) + Points(p.data(), int32_t(p.size())); }
};

bool Intersect(const Curve& a, const Curve& b, ZTCurveCrossingList& out) {
    const auto& p = a.p;
    const auto& q = b.p;
    if (a.kind == 'q' && b.kind == 'q') return IntersectQuadraticBeziers(p[0], p[1], p[2], q[0], q[1], q[2], out);
    if (a.kind == 'c' && b.kind == 'c') return IntersectCubicBeziers(p[0], p[1], p[2], p[3], q[0], q[1], q[2], q[3], out);
    if (a.kind == 'q' && b.kind == 'l') return IntersectQuadraticBezierLine(p[0], p[1], p[2], q[0], q[1], out);
    if (a.kind == 'c' && b.kind == 'l') return IntersectCubicBezierLine(p[0], p[1], p[2], p[3], q[0], q[1], out);
    if (a.kind == 's' && b.kind == 's') return IntersectSplines(p.data(), q.data(), out);
    if (a.kind == 's' && b.kind == 'c') return IntersectSplineCubicBezier(p.data(), q[0], q[1], q[2], q[3], out);
    if (a.kind == 's' && b.kind == 'l') return IntersectSplineLine(p.data(), q[0], q[1], out);
    ADD_FAILURE() << "no routine for " << a.kind << b.kind;
    return false;
}

// Both curves sampled at 4,096 points, their crossings by shapely, each with the sine of the angle at which
// the curves meet there.
const char* kCrossingOracle = R"(
import sys, math
import numpy as np
from shapely.geometry import LineString
first = lambda t: [10*t - 14*t*t, 96*t*t - 68*t, 99 - 164*t*t, 96*t*t + 68*t, -16*t*t - 12*t, 2*t*t + 2*t]
second = lambda t: [2*t*t - 6*t + 4, 44*t - 16*t*t - 28, 96*t*t - 260*t + 164, 328*t - 164*t*t - 65, 96*t*t - 124*t + 28, 18*t - 14*t*t - 4]
def sample(kind, P):
    P = np.array(P)
    if kind == 'l':
        return P
    t = np.linspace(0.0, 1.0, 4096)[:, None]
    if kind == 'q':
        return (1-t)**2*P[0] + 2*t*(1-t)*P[1] + t*t*P[2]
    if kind == 'c':
        return (1-t)**3*P[0] + 3*t*(1-t)**2*P[1] + 3*t*t*(1-t)*P[2] + t**3*P[3]
    t = t[:, 0]
    W = np.array([first(u) if u < 0.5 else second(u) for u in t]) / 99.0
    return W @ P
def direction(pts, q):
    d = np.hypot(*(pts - q).T); i = int(np.argmin(d))
    a, b = pts[max(i - 1, 0)], pts[min(i + 1, len(pts) - 1)]
    v = b - a
    return v / np.hypot(*v)
for line in sys.stdin:
    halves = line.split('|'); curves = []
    for h in halves:
        w = h.split(); v = [float(x) for x in w[1:]]
        curves.append(sample(w[0], [(v[2*i], v[2*i+1]) for i in range(len(v)//2)]))
    x = LineString(curves[0]).intersection(LineString(curves[1]))
    pts = [g for g in getattr(x, 'geoms', [x]) if not g.is_empty]
    out = []
    for g in pts:
        if g.geom_type != 'Point':
            continue
        q = np.array([g.x, g.y])
        s = abs(np.cross(direction(curves[0], q), direction(curves[1], q)))
        out += [g.x, g.y, s]
    print(*[repr(float(v)) for v in out])
)";

std::vector<SPointD> RandomPoints(Lcg& random, int32_t n) {
    std::vector<SPointD> p(static_cast<size_t>(n));
    for (SPointD& v : p) v = SPointD{random.Uniform(0, 100), random.Uniform(0, 100)};
    return p;
}

} // namespace

TEST(CurveIntersectTest, CrossingsAgreeWithShapely) {
    Lcg random(222);
    std::vector<std::pair<Curve, Curve>> cases;
    const std::pair<char, char> kinds[] = {{'q', 'q'}, {'c', 'c'}, {'q', 'l'}, {'c', 'l'}, {'s', 's'}, {'s', 'c'}, {'s', 'l'}};
    for (const auto& [k1, k2] : kinds)
        for (int32_t i = 0; i < 24; ++i) {
            auto count = [](char k) { return k == 'q' ? 3 : k == 'c' ? 4 : k == 's' ? 6 : 2; };
            cases.push_back({Curve{k1, RandomPoints(random, count(k1))}, Curve{k2, RandomPoints(random, count(k2))}});
        }
    // Two S-curves crossing three times.
    cases.push_back({Curve{'c', {{0, 0}, {120, 20}, {-20, 80}, {100, 100}}}, Curve{'c', {{0, 100}, {120, 80}, {-20, 20}, {100, 0}}}});
    std::vector<std::string> lines;
    for (const auto& [a, b] : cases) lines.push_back(a.Text() + " | " + b.Text());
    const auto answers = testkit::RunPython(kCrossingOracle, lines);
    ASSERT_EQ(answers.size(), cases.size());
    // Flat pieces keep their inner control points within 0.1 of the chord, so a chord strays up to 0.075
    // from its curve, and two chords meeting at an angle move their crossing by up to 0.15 / sin(angle).
    // Crossings at more than 10 degrees are transversal.
    const double transversal = std::sin(10 * 3.14159265358979 / 180);
    auto allowed = [&](double sine) { return 0.01 + 0.15 / std::max(sine, transversal); };
    int32_t crossings = 0;
    double worst = 0, worstShare = 0, worstBack = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [a, b] = cases[i];
        const std::vector<double> e = Numbers(answers[i]);
        ZTCurveCrossingList found;
        const bool any = Intersect(a, b, found);
        EXPECT_EQ(any, !found.empty()) << lines[i];
        for (size_t k = 0; k + 2 < e.size(); k += 3) {
            if (e[k + 2] <= transversal) continue;
            const SPointD expected{e[k], e[k + 1]};
            double nearest = 1e9;
            for (const SCurveCrossing& c : found) nearest = std::min(nearest, SPointD::Distance(c.point, expected));
            EXPECT_LT(nearest, allowed(e[k + 2])) << lines[i] << " misses " << expected.x << " " << expected.y;
            worst = std::max(worst, nearest);
            worstShare = std::max(worstShare, nearest / allowed(e[k + 2]));
            ++crossings;
        }
        for (const SCurveCrossing& c : found) {
            double share = 1e9;
            for (size_t k = 0; k + 2 < e.size(); k += 3)
                share = std::min(share, SPointD::Distance(c.point, SPointD{e[k], e[k + 1]}) / allowed(e[k + 2]));
            EXPECT_LT(share, 1.0) << lines[i] << " reports " << c.point.x << " " << c.point.y;
            // The parameter is solved on one axis for a point up to 0.075 off the curve: the curve's point
            // there lies farther off where the curve runs slanted to that axis.
            const double back = std::max(SPointD::Distance(a.At(c.t1), c.point), SPointD::Distance(b.At(c.t2), c.point));
            EXPECT_LT(back, 0.25) << lines[i] << " t1 " << c.t1 << " t2 " << c.t2;
            worstBack = std::max(worstBack, back);
        }
    }
    EXPECT_GT(crossings, 60);
    std::printf("transversal crossings %d, farthest found %.4f (at most %.2f of the bound), parameters back %.4f\n", crossings,
                worst, worstShare, worstBack);
}

TEST(CurveIntersectTest, MissingLineLeavesTheListAlone) {
    ZTCurveCrossingList list = {SCurveCrossing{{1, 2}, 0.5, 0.25}};
    EXPECT_FALSE(IntersectCubicBezierLine(SPointD{0, 0}, SPointD{10, 30}, SPointD{20, 30}, SPointD{30, 0}, SPointD{0, 50},
                                          SPointD{30, 60}, list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(0.25, list[0].t2);
    // Crossings are appended after what the list held.
    EXPECT_TRUE(IntersectQuadraticBezierLine(SPointD{0, 0}, SPointD{15, 30}, SPointD{30, 0}, SPointD{0, 5}, SPointD{30, 5}, list));
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(0.5, list[0].t1);
    // The line position runs from its start to its end along its longer axis.
    for (size_t k = 1; k < 3; ++k) {
        EXPECT_NEAR(list[k].point.x / 30, list[k].t2, 1e-12);
        EXPECT_NEAR(5, list[k].point.y, 1e-9);
    }
}

TEST(CurveIntersectTest, NonFiniteOrHugeControlPointsCrossNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ZTCurveCrossingList list = {SCurveCrossing{{1, 2}, 0.5, 0.25}};
    for (double bad : {nan, inf, -inf, 1e300, 3e9}) {
        const SPointD p{bad, 10};
        EXPECT_FALSE(IntersectCubicBeziers(SPointD{0, 0}, p, SPointD{20, 30}, SPointD{30, 0}, SPointD{0, 10}, SPointD{10, 0},
                                           SPointD{20, 20}, SPointD{30, 10}, list));
        const SPointD s[6] = {{0, 0}, {5, 5}, p, {20, 20}, {25, 25}, {30, 30}};
        EXPECT_FALSE(IntersectSplineLine(s, SPointD{0, 30}, SPointD{30, 0}, list));
    }
    EXPECT_EQ(1u, list.size());
}

TEST(CurveIntersectTest, MonotonePieces) {
    // x turns twice, y never: three pieces cut at the turning points in increasing order.
    const SPointD p0{0, 0}, p1{100, 10}, p2{-50, 20}, p3{50, 30};
    double ext[2];
    ASSERT_EQ(2, CubicBezierExtrema(p0.x, p1.x, p2.x, p3.x, ext));
    if (ext[1] < ext[0]) std::swap(ext[0], ext[1]);
    ZTCurvePieceList pieces;
    SplitCubicIntoMonotonePieces(p0, p1, p2, p3, pieces);
    ASSERT_EQ(3u, pieces.size());
    const double bounds[4] = {0, ext[0], ext[1], 1};
    int32_t k = 0;
    for (const SCurvePiece& piece : pieces) {
        EXPECT_NEAR(bounds[k], piece.t0, 1e-12);
        EXPECT_NEAR(bounds[k + 1], piece.t1, 1e-12);
        // The piece is the curve between its parameters.
        const SPointD a = CubicBezierPoint(p0, p1, p2, p3, piece.t0), b = CubicBezierPoint(p0, p1, p2, p3, piece.t1);
        EXPECT_NEAR(a.x, piece.p0.x, 1e-9);
        EXPECT_NEAR(b.y, piece.p3.y, 1e-9);
        const SPointD mid = CubicBezierPoint(piece.p0, piece.p1, piece.p2, piece.p3, 0.5);
        const SPointD whole = CubicBezierPoint(p0, p1, p2, p3, (piece.t0 + piece.t1) / 2);
        EXPECT_NEAR(whole.x, mid.x, 1e-6) << "a cut at a mapped parameter";
        ++k;
    }
    // A quadratic turning in x and then in y: the y cut is made in the piece's own parameter.
    ZTCurvePieceList q;
    SplitQuadraticIntoMonotonePieces(SPointD{0, 0}, SPointD{40, 40}, SPointD{0, 20}, q);
    ASSERT_EQ(3u, q.size());
    double previous = 0;
    for (const SCurvePiece& piece : q) {
        EXPECT_EQ(previous, piece.t0);
        previous = piece.t1;
        const SPointD mid = QuadraticBezierPoint(piece.p0, piece.p1, piece.p3, 0.5);
        const SPointD whole = QuadraticBezierPoint(SPointD{0, 0}, SPointD{40, 40}, SPointD{0, 20}, (piece.t0 + piece.t1) / 2);
        EXPECT_NEAR(whole.x, mid.x, 1e-9);
        EXPECT_NEAR(whole.y, mid.y, 1e-9);
    }
    EXPECT_EQ(1.0, previous);
}

TEST(CurveIntersectTest, PiecesAndHalves) {
    const SCurvePiece piece = MakeCubicPiece(SPointD{0.5, 0.5}, SPointD{10, 20}, SPointD{20, 20}, SPointD{30.2, 0}, 0.25, 0.75);
    EXPECT_EQ((SRect{0, 0, 31, 21}), piece.box);
    EXPECT_EQ(0, piece.flat);
    ZTCurvePieceList halves;
    HalvePiece(piece, true, halves);
    ASSERT_EQ(2u, halves.size());
    EXPECT_EQ(0.25, halves.front().t0);
    EXPECT_EQ(0.5, halves.front().t1);
    EXPECT_EQ(0.5, halves.back().t0);
    EXPECT_EQ(0.75, halves.back().t1);
    EXPECT_EQ(halves.front().p3, halves.back().p0);
    // Flat: inner points within 0.1 of the chord; a piece narrower than 2^-30 in parameter counts as flat
    // whatever its shape.
    EXPECT_EQ(1, MakeQuadraticPiece(SPointD{0, 0}, SPointD{5, 0.09}, SPointD{10, 0}, 0, 1).flat);
    EXPECT_EQ(0, MakeQuadraticPiece(SPointD{0, 0}, SPointD{5, 0.1}, SPointD{10, 0}, 0, 1).flat);
    EXPECT_EQ(1, MakeCubicPiece(SPointD{0, 0}, SPointD{5, 50}, SPointD{5, -50}, SPointD{10, 0}, 0.5, 0.5 + 0x1p-31).flat);
}

TEST(CurveIntersectTest, SplineSamples) {
    // Straight: one piece, flat.
    const SPointD straight[6] = {{-20, 0}, {-10, 0}, {0, 0}, {30, 0}, {40, 0}, {50, 0}};
    ZTSplineSampleList samples;
    SampleSplineForIntersection(straight, samples);
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(1, samples.front().flat);
    // Monotone but bent by more than 0.1 in the middle: one piece, not flat.
    const SPointD bent[6] = {{-20, -20}, {-10, -10}, {0, 0}, {30, 10}, {40, 40}, {50, 80}};
    samples.clear();
    SampleSplineForIntersection(bent, samples);
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(0, samples.front().flat);
    // An arch: Q2, its top, Q3; a sample between two others renews the flat mark of the one before it.
    const SPointD arch[6] = {{-30, 0}, {-20, 10}, {-10, 20}, {10, 20}, {20, 10}, {30, 0}};
    samples.clear();
    SampleSplineForIntersection(arch, samples);
    ASSERT_EQ(3u, samples.size());
    EXPECT_EQ(0.5, std::next(samples.begin())->t);
    SSplineSample start = samples.front();
    const SSplineSample made = MakeSplineSample(arch, 0.25, start, *std::next(samples.begin()));
    EXPECT_EQ(0.25, made.t);
    EXPECT_EQ(SplinePoint(arch, 0.25), made.point);
    EXPECT_EQ(0, start.flat);
    SSplineSample close{SplinePoint(arch, 0.49), 0.49, 0};
    MakeSplineSample(arch, 0.495, close, *std::next(samples.begin()));
    EXPECT_EQ(1, close.flat);
}

TEST(CurveIntersectTest, CrossingAtASharedSample) {
    // The arch's top, S(0.5) = (0, 2120/99), is the sample between its two first pieces.
    const SPointD arch[6] = {{-30, 0}, {-20, 10}, {-10, 20}, {10, 20}, {20, 10}, {30, 0}};
    ASSERT_EQ(0.0, SplinePoint(arch, 0.5).x);
    ZTCurveCrossingList list;
    ASSERT_TRUE(IntersectSplineLine(arch, SPointD{0, -50}, SPointD{0, 50}, list));
    EXPECT_EQ(2u, list.size()) << "the spline-line routine keeps both";
    const SPointD vertical[6] = {{0, -50}, {0, -30}, {0, -10}, {0, 30}, {0, 50}, {0, 70}};
    list.clear();
    ASSERT_TRUE(IntersectSplines(arch, vertical, list));
    EXPECT_EQ(1u, list.size()) << "the spline-spline routine keeps one";
    list.clear();
    ASSERT_TRUE(IntersectSplineCubicBezier(arch, SPointD{0, -50}, SPointD{0, -20}, SPointD{0, 20}, SPointD{0, 50}, list));
    EXPECT_EQ(2u, list.size()) << "the spline-cubic routine keeps both";
    for (const SCurveCrossing& c : list) {
        EXPECT_NEAR(0.5, c.t1, 1e-12);
        EXPECT_NEAR(2120.0 / 99, c.point.y, 1e-9);
        EXPECT_NEAR(2120.0 / 99, CubicBezierPoint(SPointD{0, -50}, SPointD{0, -20}, SPointD{0, 20}, SPointD{0, 50}, c.t2).y, 1e-6);
    }
}
