// Bezier segments: exact values from sympy on integer control points, chord walks against a model of the
// walk, arc lengths from scipy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "framework/document/tests/CurveTestKit.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace curvetest;

namespace {

// A quadratic or cubic test curve. Code that loops over the control points runs to degree
// inclusive, so a quadratic's p[3] stays out of the requests and the scale.
struct Segment {
    // Either 2 or 3. It is also the index of the last control point, so a segment has degree + 1
    // points.
    int32_t degree;
    SPointD p[4];  // a quadratic uses p[0..2]
    const SPointD& End() const { return p[degree]; }
};

// Even indices give cubics and odd ones quadratics, so an even count splits evenly between the
// two. The seed fixes the whole sequence. The range must leave more than one point to draw, or the
// redraw below could not end.
std::vector<Segment> RandomSegments(uint64_t seed, int32_t count, int32_t range) {
    Lcg random(seed);
    std::vector<Segment> out;
    for (int32_t i = 0; i < count; ++i) {
        Segment s{i % 2 == 0 ? 3 : 2, {}};
        for (int32_t k = 0; k <= s.degree; ++k) {
            // Redraws a point equal to its predecessor. The derivative at t = 0 is a multiple of
            // P1 - P0, and the exact oracle divides by its length, so equal first points would
            // have no tangent to print. Points that are not neighbours may still coincide.
            do {
                // Braces evaluate their elements left to right, so x is drawn before y whatever
                // the compiler, and a seed keeps giving the same points.
                s.p[k] = SPointD{double(random.Integer(-range, range)), double(random.Integer(-range, range))};
            } while (k > 0 && s.p[k] == s.p[k - 1]);
        }
        out.push_back(s);
    }
    return out;
}

// Builds the head of an oracle request: kind, degree, then the coordinates. The oracle splits at
// white space and takes any further argument from the end of the line, so callers append theirs
// after a space.
std::string Line(const char* kind, const Segment& s) { return std::string(kind) + " " + std::to_string(s.degree) + Points(s.p, s.degree + 1); }

// Prints one line per request, computed exactly and rounded to double at the end. "pt" gives 14
// numbers: point, unit tangent and five construction points. "ext" and "solve" give an x group and
// a y group parted by a bar, each led by its root count. "param" gives the point, then the roots
// on the axis along which the chord is longer, y on a tie. Extrema must lie strictly inside the
// interval, whereas solved roots may be 0 but not 1.
const char* kExactOracle = R"(
import sys
import sympy as sp
t = sp.symbols('t')
def axes(deg, w):
    P = [(sp.Integer(w[2*i]), sp.Integer(w[2*i+1])) for i in range(deg + 1)]
    if deg == 2:
        B = [(1-t)**2, 2*t*(1-t), t**2]
    else:
        B = [(1-t)**3, 3*t*(1-t)**2, 3*t**2*(1-t), t**3]
    return P, sp.expand(sum(b*p[0] for b, p in zip(B, P))), sp.expand(sum(b*p[1] for b, p in zip(B, P)))
def roots_in(poly, lo_open, lo, hi):
    out = []
    for r in sp.Poly(poly, t).real_roots():
        v = float(r.evalf(40))
        if (v > lo if lo_open else v >= lo) and v < hi:
            out.append((v, r))
    return sorted(out, key=lambda x: x[0])
def f(v):
    return repr(float(sp.N(v, 40)))
for line in sys.stdin:
    w = line.split(); kind = w[0]; deg = int(w[1])
    if kind == 'pt':
        P, X, Y = axes(deg, w[2:])
        k = sp.Rational(w[-1])
        out = [X.subs(t, k), Y.subs(t, k)]
        dx, dy = sp.diff(X, t).subs(t, k), sp.diff(Y, t).subs(t, k)
        n = sp.sqrt(dx*dx + dy*dy)
        out += [dx/n, dy/n]
        lerp = lambda u, v: ((1-k)*u[0] + k*v[0], (1-k)*u[1] + k*v[1])
        if deg == 2:
            A = lerp(P[0], P[1]); B = lerp(P[1], P[2]); M = lerp(A, B)
            pts = [A, M, B, ((P[0][0] + 2*P[1][0])/3, (P[0][1] + 2*P[1][1])/3), ((2*P[1][0] + P[2][0])/3, (2*P[1][1] + P[2][1])/3)]
        else:
            A = lerp(P[0], P[1]); B = lerp(P[1], P[2]); C = lerp(P[2], P[3]); D = lerp(A, B); E = lerp(B, C); M = lerp(D, E)
            pts = [A, D, M, E, C]
        for p in pts:
            out += [p[0], p[1]]
        print(*[f(v) for v in out])
    elif kind == 'ext':
        P, X, Y = axes(deg, w[2:])
        res = []
        for axis in (X, Y):
            r = roots_in(sp.diff(axis, t), True, 1e-8, 0.99999999)
            res.append(str(len(r)) + ' ' + ' '.join(repr(v) for v, _ in r))
        print(' | '.join(res))
    elif kind == 'solve':
        P, X, Y = axes(deg, w[2:-1])
        value = sp.Integer(w[-1])
        res = []
        for axis, other in ((X, Y), (Y, X)):
            r = roots_in(axis - value, False, 0, 1)
            res.append(str(len(r)) + ' ' + ' '.join(repr(v) + ' ' + f(other.subs(t, e)) for v, e in r))
        print(' | '.join(res))
    elif kind == 'param':
        P, X, Y = axes(deg, w[2:-1])
        k = sp.Rational(w[-1])
        qx, qy = X.subs(t, k), Y.subs(t, k)
        end = P[deg]
        along_x = abs(end[1] - P[0][1]) < abs(end[0] - P[0][0])
        r = roots_in((X - qx) if along_x else (Y - qy), False, 0, 1)
        print(f(qx), f(qy), *[repr(v) for v, _ in r])
)";

// The largest coordinate magnitude, used to make tolerances relative. The floor of 1 keeps a
// tolerance from shrinking to nothing for a curve close to the origin.
double Scale(const Segment& s) {
    double m = 1;
    for (int32_t k = 0; k <= s.degree; ++k) m = std::max({m, std::fabs(s.p[k].x), std::fabs(s.p[k].y)});
    return m;
}

SPointD PointOf(const Segment& s, double t) {
    return s.degree == 3 ? CubicBezierPoint(s.p[0], s.p[1], s.p[2], s.p[3], t) : QuadraticBezierPoint(s.p[0], s.p[1], s.p[2], t);
}

} // namespace

// Asks all 144 questions (24 segments at 6 parameters) in a single Python run, then pairs answer n
// with the segment and parameter kept at index n of asked.
TEST(CurveBezierTest, PointTangentSplitAndElevationAreExact) {
    const auto segments = RandomSegments(220, 24, 100);
    std::vector<std::string> lines;
    std::vector<std::pair<size_t, int32_t>> asked;
    for (size_t i = 0; i < segments.size(); ++i)
        for (int32_t k : {0, 5, 17, 32, 51, 63}) {
            // Sixty-fourths are exact in binary, so the double t used below is the very number the
            // oracle reads as a fraction: 17/64 is 0.265625 on both sides.
            lines.push_back(Line("pt", segments[i]) + " " + std::to_string(k) + "/64");
            asked.emplace_back(i, k);
        }
    const auto answers = testkit::RunPython(kExactOracle, lines);
    // Answers are matched by position, so a missing line must stop the test before the indexing
    // below.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        const Segment& s = segments[asked[n].first];
        // With coordinates up to 100 this allows at most 1e-11.
        const double t = asked[n].second / 64.0, tol = 1e-13 * Scale(s);
        const std::vector<double> e = Numbers(answers[n]);
        ASSERT_EQ(14u, e.size()) << lines[n];
        // Filled in the order the oracle prints: point, tangent, then five more. Seven points make
        // the 14 numbers checked above.
        SPointD got[7];
        got[0] = PointOf(s, t);
        if (s.degree == 3) {
            got[1] = CubicBezierTangent(s.p[0], s.p[1], s.p[2], s.p[3], t);
            // The split yields the inner points in curve order, with the split point in got[4].
            // The halves are P0, got[2], got[3], got[4] and got[4], got[5], got[6], P3.
            SplitCubicBezier(s.p[0], s.p[1], s.p[2], s.p[3], t, got[2], got[3], got[4], got[5], got[6]);
        } else {
            got[1] = QuadraticBezierTangent(s.p[0], s.p[1], s.p[2], t);
            // Here the split point is got[3], and the halves are P0, got[2], got[3] and got[3],
            // got[4], P2. That leaves two places for the elevation.
            SplitQuadraticBezier(s.p[0], s.p[1], s.p[2], t, got[2], got[3], got[4]);
            // The inner control points of the same curve written as a cubic: (P0 + 2 P1) / 3 and
            // (2 P1 + P2) / 3. For (0,0), (3,6), (6,0) they are (2,4) and (4,4).
            ElevateQuadraticBezier(s.p[0], s.p[1], s.p[2], got[5], got[6]);
            // The form shared by both degrees takes four points, so a quadratic passes its control
            // point twice and its end last. The comparison is exact: both routes must round alike.
            EXPECT_EQ(got[0], BezierPoint(s.p[0], s.p[1], s.p[1], s.p[2], false, t));
        }
        for (int32_t j = 0; j < 7; ++j) {
            // A tangent has length 1 whatever the size of the curve, so its tolerance is not
            // scaled.
            const double allowed = j == 1 ? 1e-12 : tol;
            EXPECT_NEAR(e[2 * j], got[j].x, allowed) << lines[n] << " item " << j;
            EXPECT_NEAR(e[2 * j + 1], got[j].y, allowed) << lines[n] << " item " << j;
        }
    }
}

// Each segment sends three requests, so its answers sit at 3i (extrema), 3i + 1 (solve) and 3i + 2
// (parameter). The drawn value and k are kept because the checks need them again.
TEST(CurveBezierTest, ExtremaSolveAndParameterOfMatchExactRoots) {
    const auto segments = RandomSegments(221, 30, 60);
    std::vector<std::string> lines;
    Lcg random(5);
    std::vector<int32_t> values, ks;
    for (const Segment& s : segments) {
        lines.push_back(Line("ext", s));
        // The value may lie outside the segment's extent, so having no solution at all is among
        // the cases compared.
        const int32_t v = random.Integer(-40, 40);
        values.push_back(v);
        lines.push_back(Line("solve", s) + " " + std::to_string(v));
        const int32_t k = random.Integer(0, 64);
        ks.push_back(k);
        lines.push_back(Line("param", s) + " " + std::to_string(k) + "/64");
    }
    const auto answers = testkit::RunPython(kExactOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const std::string& what = lines[3 * i];
        // Extrema per axis, sorted: the solver's order is its own.
        const auto ext = Parts(answers[3 * i]);
        ASSERT_EQ(2u, ext.size()) << what;
        for (int32_t axis = 0; axis < 2; ++axis) {
            auto v = [&](int32_t k) { return axis == 0 ? s.p[k].x : s.p[k].y; };
            // A cubic's derivative is quadratic, so an axis has at most two turning points.
            double got[2];
            int32_t n;
            if (s.degree == 3) {
                n = CubicBezierExtrema(v(0), v(1), v(2), v(3), got);
            } else {
                n = QuadraticBezierExtremum(v(0), v(1), v(2), got[0]) ? 1 : 0;
            }
            std::sort(got, got + n);
            // The count is compared first and stops the test on a mismatch, since the loop below
            // reads that many values after it.
            ASSERT_EQ(size_t(ext[axis][0]), size_t(n)) << what << " axis " << axis;
            for (int32_t k = 0; k < n; ++k) EXPECT_NEAR(ext[axis][k + 1], got[k], 1e-12) << what;
        }
        // Solve for x, then for y.
        const auto solve = Parts(answers[3 * i + 1]);
        ASSERT_EQ(2u, solve.size());
        for (int32_t axis = 0; axis < 2; ++axis) {
            // A cubic can meet a vertical or horizontal line three times, a quadratic twice.
            double vals[3], params[3];
            const SPointD* p = s.p;
            const double value = values[i];
            int32_t n;
            if (s.degree == 3)
                n = axis == 0 ? CubicBezierSolveX(p[0], p[1], p[2], p[3], value, vals, params)
                              : CubicBezierSolveY(p[0], p[1], p[2], p[3], value, vals, params);
            else
                n = axis == 0 ? QuadraticBezierSolveX(p[0], p[1], p[2], value, vals, params)
                              : QuadraticBezierSolveY(p[0], p[1], p[2], value, vals, params);
            // The expected group holds the count, then pairs of parameter and coordinate on the
            // other axis. The tolerance is wider than for plain evaluation because rounding shifts
            // a root more the closer it is to a double one.
            ExpectSolved(solve[axis], params, vals, n, 1e-9 * Scale(s), lines[3 * i + 1] + " axis " + std::to_string(axis));
        }
        // The parameter of a point of the curve is one of the roots on the chord's axis; the end point,
        // never reported by the solver, is found as the nearer end.
        const std::vector<double> param = Numbers(answers[3 * i + 2]);
        const SPointD q{param[0], param[1]};
        const double t = s.degree == 3 ? CubicBezierParameterOf(s.p[0], s.p[1], s.p[2], s.p[3], q)
                                       : QuadraticBezierParameterOf(s.p[0], s.p[1], s.p[2], q);
        // 64/64 is the end of the curve, which the oracle's root range leaves out. The result must
        // be exactly 1, and there may be no root to compare with.
        if (ks[i] == 64) {
            EXPECT_EQ(1.0, t) << lines[3 * i + 2];
            continue;
        }
        // The first two numbers are the point itself. Without a root after them, nearest would
        // keep its start value and the message would say little.
        ASSERT_GT(param.size(), 2u) << lines[3 * i + 2];
        double nearest = 1e9;
        // The curve may pass the same coordinate several times, so t need only match one root.
        // With roots 0.2 and 0.7, a result of 0.7 gives a distance of 0.
        for (size_t k = 2; k < param.size(); ++k) nearest = std::min(nearest, std::fabs(param[k] - t));
        EXPECT_LT(nearest, 1e-9) << lines[3 * i + 2] << " got " << t;
    }
}

TEST(CurveBezierTest, TangentRules) {
    const SPointD p0{0, 0}, p2{10, 0}, p3{10, 10};
    // P1 on P0: the tangent at 0 is the quadratic tangent of (P0, P2, P3), towards P2.
    EXPECT_EQ((SPointD{1, 0}), CubicBezierTangent(p0, p0, p2, p3, 0.0));
    // P2 on P3: at 1 the quadratic tangent of (P0, P1, P3).
    const SPointD t1 = CubicBezierTangent(p0, p2, p3, p3, 1.0);
    // The remaining direction is (10,10) - (10,0) = (0,10), of unit length (0,1).
    EXPECT_NEAR(0, t1.x, 1e-15);
    EXPECT_NEAR(1, t1.y, 1e-15);
    // A quadratic whose control point sits on an end runs straight from P0 to P2.
    const SPointD straight = QuadraticBezierTangent(p0, p0, p3, 0.3);
    // From (0,0) to (10,10) both components are 1 / sqrt(2), whatever t is.
    EXPECT_NEAR(std::sqrt(0.5), straight.x, 1e-15);
    EXPECT_NEAR(std::sqrt(0.5), straight.y, 1e-15);
    // A point has no direction.
    EXPECT_EQ((SPointD{0, 0}), CubicBezierTangent(p3, p3, p3, p3, 0.5));
    // The zero vector is the agreed answer here, where dividing by a zero length would give NaN.
    EXPECT_EQ((SPointD{0, 0}), QuadraticBezierTangent(p3, p3, p3, 0.5));
    // A cusp: the derivative vanishes at t = 0.5, so the direction is P0 -> P3.
    const SPointD cusp = CubicBezierTangent(SPointD{0, 0}, SPointD{12, 6}, SPointD{6, 6}, SPointD{6, 0}, 0.5);
    // At 0.5 the weighted differences (3,1.5), (-3,0) and (0,-1.5) cancel. The chord is (6,0),
    // hence (1,0).
    EXPECT_NEAR(1, cusp.x, 1e-15);
    EXPECT_NEAR(0, cusp.y, 1e-15);
}

TEST(CurveBezierTest, SolveNeverReportsTheEnd) {
    // The x values are evenly spaced, so the cubic's x is simply 9t: 9 is reached only at t = 1
    // and 0 only at t = 0. The cubic and square terms vanish, which makes the solver handle a
    // linear equation as well.
    const SPointD p0{0, 0}, p1{3, 5}, p2{6, 5}, p3{9, 0};
    double v[3], t[3];
    EXPECT_EQ(0, CubicBezierSolveX(p0, p1, p2, p3, 9, v, t));
    ASSERT_EQ(1, CubicBezierSolveX(p0, p1, p2, p3, 0, v, t));
    EXPECT_EQ(0, t[0]);
    // Here x = 6t + 3t², which is 9 at t = 1 and t = -3, neither within the reported range.
    EXPECT_EQ(0, QuadraticBezierSolveX(p0, p1, p3, 9, v, t));
    // Although the solver leaves the end out, looking up the parameter of the end point must still
    // give exactly 1.
    EXPECT_EQ(1.0, CubicBezierParameterOf(p0, p1, p2, p3, p3));
    EXPECT_EQ(0.0, CubicBezierParameterOf(p0, p1, p2, p3, p0));
    // A marker outside the parameter range, to show whether the call wrote to it.
    double u = -1;
    EXPECT_FALSE(QuadraticBezierExtremum(0, 5, 10, u)) << "a straight run has no turning point";
    EXPECT_EQ(-1, u) << "nothing stored";
    EXPECT_FALSE(QuadraticBezierExtremum(0, 0, 10, u)) << "at t = 0 it is not interior";
    // The refused root at 0 has still been stored, unlike in the straight case. Callers must go by
    // the return value, not by whether u changed.
    EXPECT_EQ(0, u);
}

namespace {

// The chord walk in plain Python floats, in the same operation order, and scipy's arc length.
const char* kWalkOracle = R"(
import sys, math
import numpy as np
from scipy.integrate import quad
def ev(P, deg, t):
    s = 1.0 - t
    if deg == 2:
        w = (s*s, 2.0*t*s, t*t)
    else:
        w = (s*s*s, 3.0*t*s*s, 3.0*t*t*s, t*t*t)
    x = 0.0; y = 0.0
    for k in range(deg + 1):
        x = x + w[k]*P[k][0] if k else w[0]*P[0][0]
        y = y + w[k]*P[k][1] if k else w[0]*P[0][1]
    return (x, y)
def dist(a, b):
    dx = b[0] - a[0]; dy = b[1] - a[1]; q = dx*dx + dy*dy
    return 0.0 if q == 0.0 else math.sqrt(q)
def count(v):
    if v != v: return 0
    return int(max(min(v, 2.0**40), -2.0**40))
def chords(P, deg, n):
    if n <= 0: return 0.0
    dt = 1.0/n; t = 0.0; s = 0.0; prev = ev(P, deg, 0.0)
    for i in range(n):
        t += dt; p = ev(P, deg, t); s += dist(prev, p); prev = p
    return s
def estimate(P, deg):
    a, b, c = ev(P, deg, 0.25), ev(P, deg, 0.5), ev(P, deg, 0.75)
    return dist(P[0], a) + dist(a, b) + dist(b, c) + dist(c, P[deg])
def length(P, deg, precise):
    e = estimate(P, deg); n = count(e/(0.5 if precise else 4.0))
    if n <= 4: return e
    return chords(P, deg, min(n, 2**20 if precise else 255))
def clamp(n): return max(4, min(255, n))
def at_distance(P, deg, s, L):
    n = clamp(count(0.25*L)); dt = 1.0/n; t = 0.0; S = 0.0; prev = ev(P, deg, 0.0)
    for i in range(1, n + 1):
        t += dt; p = ev(P, deg, t); c = dist(prev, p); S += c
        if S >= s and c > 1e-8:
            u = (i - (S - s)/c)/n; q = ev(P, deg, u)
            return [u, q[0], q[1]]
        prev = p
    return [1.0, P[deg][0], P[deg][1]]
def sample(P, deg, h, t0, t1):
    n = clamp(count(estimate(P, deg)*abs(t1 - t0)/h)); dt = (t1 - t0)/n; t = t0; out = []
    for i in range(n):
        out.append(ev(P, deg, t)); t += dt
    out.append(ev(P, deg, t1))
    return out
def arc(P, deg):
    c = np.array(P, dtype=float)
    if deg == 2:
        d = lambda t: 2*((1-t)*(c[1]-c[0]) + t*(c[2]-c[1]))
    else:
        d = lambda t: 3*((1-t)**2*(c[1]-c[0]) + 2*t*(1-t)*(c[2]-c[1]) + t*t*(c[3]-c[2]))
    return quad(lambda t: float(np.hypot(*d(t))), 0, 1, epsabs=1e-13, epsrel=1e-13, limit=500)[0]
for line in sys.stdin:
    w = [float(x) for x in line.split()]
    deg = int(w[0]); P = [(w[1+2*k], w[2+2*k]) for k in range(deg + 1)]
    L = length(P, deg, False)
    out = [estimate(P, deg), L, length(P, deg, True), arc(P, deg)]
    out += [clamp(count(estimate(P, deg)/h)) for h in (0.5, 4.0, 1e9)]
    for f in (0.0, 0.1, 0.5, 0.93, 2.0):
        out += at_distance(P, deg, f*L, L)
    for h, t0, t1 in ((2.0, 0.1, 0.9), (4.0, 0.0, 1.0), (0.5, 0.75, 0.25)):
        pts = sample(P, deg, h, t0, t1)
        out += [len(pts)] + [v for p in pts for v in p]
    print(*[repr(float(v)) for v in out])
)";

} // namespace

// The model repeats the walk step by step, adding dt to t each time, so accumulated rounding
// agrees too. Its flat answer holds four lengths, three step counts, five triples of t, x and y,
// and three counted sample lists. The loops below must use the same values in the same order as
// the Python ones.
TEST(CurveBezierTest, WalksMatchTheModelAndStayBelowTheArc) {
    auto segments = RandomSegments(222, 16, 150);
    // Short ones: their lengths are the estimate itself.
    segments.push_back(Segment{3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}});
    // Its estimate is about 1.32, so half-unit chords give a count of 2 and even the precise
    // length is the estimate. The cubic before it, at about 5.2, gets 10 such chords when precise.
    segments.push_back(Segment{2, {{0, 0}, {0.5, 0.8}, {1, 0}}});
    std::vector<std::string> lines;
    for (const Segment& s : segments) lines.push_back(std::to_string(s.degree) + Points(s.p, s.degree + 1));
    const auto answers = testkit::RunPython(kWalkOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const SPointD* p = s.p;
        const bool cubic = s.degree == 3;
        // The shared estimate takes four points, so a quadratic repeats its control point as the
        // third.
        const SPointD& q2 = cubic ? p[2] : p[1];
        const SPointD& end = s.End();
        const std::vector<double> e = Numbers(answers[i]);
        // Relative to the expected value above 1, absolute below it, so that an expected 0 can
        // still be met.
        auto near = [&](double expected, double got, const char* what) {
            EXPECT_NEAR(expected, got, 1e-12 * std::max(1.0, std::fabs(expected))) << lines[i] << " " << what;
        };
        const double estimate = BezierLengthEstimate(p[0], p[1], q2, end, cubic);
        near(e[0], estimate, "estimate");
        const double length = cubic ? CubicBezierLength(p[0], p[1], p[2], p[3], false) : QuadraticBezierLength(p[0], p[1], p[2], false);
        const double precise = cubic ? CubicBezierLength(p[0], p[1], p[2], p[3], true) : QuadraticBezierLength(p[0], p[1], p[2], true);
        near(e[1], length, "length");
        near(e[2], precise, "precise length");
        const double arc = e[3];
        // Chords between points of a curve cannot be longer than the curve. The factor only leaves
        // room for rounding.
        EXPECT_LE(estimate, arc * (1 + 1e-12));
        EXPECT_LE(length, arc * (1 + 1e-12));
        EXPECT_LE(precise, arc * (1 + 1e-12));
        // Half-unit chords: within 1e-4 once there are forty of them.
        if (estimate >= 20) {
            EXPECT_NEAR(arc, precise, 1e-4 * arc) << lines[i];
        } else {
            // An estimate of 19.9 over 4-unit chords counts 4, and up to 4 chords the walk is
            // skipped. Exact equality shows that the estimate is returned unchanged.
            EXPECT_EQ(estimate, length) << "below 20 units the estimate is the length";
        }
        // Cursor into the flat answer, starting after the four lengths. Each block below must
        // advance it by just what it reads.
        size_t k = 4;
        // Counts are held between 4 and 255. For an estimate of 300 the three sizes give 600 held
        // to 255, then 75, then 0 raised to 4.
        for (double h : {0.5, 4.0, 1e9}) {
            const int32_t steps = cubic ? CubicBezierStepCount(p[0], p[1], p[2], p[3], h) : QuadraticBezierStepCount(p[0], p[1], p[2], h);
            EXPECT_EQ(int32_t(e[k++]), steps) << lines[i] << " step " << h;
        }
        // The first and last fractions are the limits. At distance 0 the first chord is
        // interpolated back to t = 0, and twice the length runs past the walk and yields t = 1
        // with the end point.
        for (double f : {0.0, 0.1, 0.5, 0.93, 2.0}) {
            SPointD at;
            const double t = cubic ? CubicBezierPointAtDistance(p[0], p[1], p[2], p[3], f * length, length, at)
                                   : QuadraticBezierPointAtDistance(p[0], p[1], p[2], f * length, length, at);
            near(e[k], t, "distance t");
            near(e[k + 1], at.x, "distance x");
            near(e[k + 2], at.y, "distance y");
            k += 3;
        }
        // The last range runs backwards: its step count uses the absolute difference while the
        // step itself is negative.
        for (auto [h, t0, t1] : {std::array<double, 3>{2.0, 0.1, 0.9}, {4.0, 0.0, 1.0}, {0.5, 0.75, 0.25}}) {
            // At most 255 steps plus the closing point are expected, so the buffer must hold 256
            // points.
            SPointD pts[kCurveSampleCapacity];
            const int32_t n = cubic ? CubicBezierSample(p[0], p[1], p[2], p[3], h, t0, t1, pts)
                                    : QuadraticBezierSample(p[0], p[1], p[2], h, t0, t1, pts);
            // Stops on a mismatch, since a different count would shift the cursor and make every
            // later comparison meaningless.
            ASSERT_EQ(int32_t(e[k]), n) << lines[i] << " sample " << h;
            ++k;
            for (int32_t j = 0; j < n; ++j, k += 2) {
                near(e[k], pts[j].x, "sample x");
                near(e[k + 1], pts[j].y, "sample y");
            }
        }
        // Proves that the whole answer was consumed, so a block added on one side only is noticed.
        ASSERT_EQ(k, e.size());
    }
}

TEST(CurveBezierTest, LengthEdges) {
    // A precise length walks half-unit chords, capped at 2^20 of them.
    const SPointD a{0, 0}, b{4e6, 0}, c{8e6, 0}, d{1.2e7, 1};
    // About 1.2e7 units would need 2.4e7 half-unit chords, far beyond the cap of 1048576.
    EXPECT_EQ(BezierChordLength(a, b, c, d, true, 1 << 20), CubicBezierLength(a, b, c, d, true));
    // Four-unit chords would number about 3e6, so the ordinary length is held to 255.
    EXPECT_EQ(BezierChordLength(a, b, c, d, true, 255), CubicBezierLength(a, b, c, d, false));
    // A count of zero or less gives length 0 and must not reach the division of 1 by the count.
    EXPECT_EQ(0.0, BezierChordLength(a, b, c, d, true, 0));
    EXPECT_EQ(0.0, BezierChordLength(a, b, c, d, true, -3));
    // Beyond the length: the end point and 1.
    SPointD at;
    EXPECT_EQ(1.0, CubicBezierPointAtDistance(a, b, c, d, 2e7, 1.2e7, at));
    EXPECT_EQ(d, at);
    // A point: no chord is longer than 1e-8, so the walk ends at the end.
    EXPECT_EQ(1.0, QuadraticBezierPointAtDistance(a, a, a, 0.0, 0.0, at));
    // The precise estimate below 2.5 units stands.
    const SPointD e{2, 0};
    // The control point is halfway, so the estimate is exactly 2, which makes 4 half-unit chords.
    // At 2.5 the count becomes 5 and the walk begins.
    EXPECT_EQ(2.0, QuadraticBezierLength(a, SPointD{1, 0}, e, true));
}

// The cubic is an arch with its feet at (0,0) and (40,0). The cases go from points beyond an end,
// where the end itself must come back exactly, to points whose nearest spot is interpolated
// between samples.
TEST(CurveBezierTest, NearestPointOnASegment) {
    const SPointD p0{0, 0}, p1{0, 40}, p2{40, 40}, p3{40, 0};
    SPointD at;
    // Behind the start with respect to every other control point.
    EXPECT_EQ(0.0, NearestPointOnCubicBezier(p0, p1, p2, p3, SPointD{-5, -5}, at));
    EXPECT_EQ(p0, at);
    // Seen from P3 the point lies at (5,-5). Its dot products with the directions to P2, P1 and P0
    // are -200, -400 and -200, all negative, so the end is the answer.
    EXPECT_EQ(1.0, NearestPointOnCubicBezier(p0, p1, p2, p3, SPointD{45, -5}, at));
    EXPECT_EQ(p3, at);
    EXPECT_EQ(1.0, NearestPointOnQuadraticBezier(p0, p1, p2, SPointD{45, 45}, at));
    EXPECT_EQ(p2, at);
    // Above the middle of the symmetric arch: its top, t = 0.5.
    const double t = NearestPointOnCubicBezier(p0, p1, p2, p3, SPointD{20, 50}, at);
    // By symmetry x is 20 at the middle, and the height there is 0.75 * 40 = 30.
    EXPECT_NEAR(0.5, t, 1e-12);
    EXPECT_NEAR(20, at.x, 1e-9);
    EXPECT_NEAR(30, at.y, 0.1) << "on the chord of the samples beside the top";
    // A point of the curve itself is found within the sampling's chord error.
    const SPointD on = CubicBezierPoint(p0, p1, p2, p3, 0.3);
    const double u = NearestPointOnCubicBezier(p0, p1, p2, p3, on, at);
    EXPECT_LT(SPointD::Distance(on, at), 0.1);
    // Near t = 0.3 the curve covers about 70 units per unit of t, so 0.01 is some 0.7 units along
    // it. The distance check above is the stricter of the two.
    EXPECT_NEAR(0.3, u, 0.01);
}
