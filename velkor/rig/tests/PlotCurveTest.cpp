// The arc-length sampled spline: samples, lengths, parameters and evaluation against a numpy model of the
// same sampling, points against a dense sampling of the spline, and the edge cases as a table.
#include <gtest/gtest.h>

#include <cmath>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/rig/PlotCurve.h"

using namespace Velkor::RySys;
using velkortest::Join;
using velkortest::Parse;

namespace {

// The values below 0 and above 1 exercise the clamps at both ends, 0 and 1 the end points
// themselves, and the rest fall inside chords. The list is used three times, for the model's
// input, for Evaluate and for the failure message, so its order ties every evaluated point to its
// expected one.
const float kEvaluatePoints[] = {-0.5f, 0.0f, 0.013f, 0.1f, 0.25f, 0.3333f, 0.5f, 0.61f, 0.75f, 0.9f, 0.999f, 1.0f, 2.0f};

} // namespace

TEST(VelkorRigPlotCurve, AgreesWithANumpyModelAndTheDenseSpline) {
    velkortest::RandomLocations random;
    struct Case {
        // n counts control points and s counts samples per span, so a curve has (n - 1) * s chords
        // and one sample more than that.
        int n, s;
        std::vector<V3d> points;
    };
    std::vector<Case> cases;
    std::vector<std::string> lines;
    // With {3, 1} the samples are just the control points. The 24 cases go through the six shapes
    // four times, each time with new random points.
    const int shapes[][2] = {{3, 1}, {3, 7}, {4, 10}, {5, 10}, {6, 3}, {8, 16}};
    for (int i = 0; i < 24; ++i) {
        Case c{shapes[i % 6][0], shapes[i % 6][1], {}};
        // A spine-like chain: points that wander upward.
        V3d p(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
        // The y step is at least 0.5, so neighbouring points never coincide and the model can
        // divide by the total length.
        for (int k = 0; k < c.n; ++k) {
            c.points.push_back(p);
            p += V3d(random.Uniform(-1, 1), random.Uniform(0.5, 2), random.Uniform(-1, 1));
        }
        // The model slices this line by position: n, s, 3 * n coordinates, then the parameters to
        // evaluate. For {3, 1} that makes 2 + 9 + 13 = 24 numbers.
        std::vector<double> f = {double(c.n), double(c.s)};
        for (const auto& q : c.points) f.insert(f.end(), {q.x, q.y, q.z});
        // Widening the float gives the model the value that Evaluate receives: 0.1f goes in as
        // about 0.1000000015, not as 0.1, which would miss the 1e-12 tolerance.
        for (float t : kEvaluatePoints) f.push_back(double(t));
        cases.push_back(c);
        lines.push_back(Join(f));
    }
    // Output per line: samples, cumulative lengths, parameters, evaluated points, each evaluated point's
    // distance to the dense spline (400 chords a span), and the polyline's largest distance from it.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "import numpy as np\n"
        "f32 = np.float32\n"
        "def catmull(Q, P, P1, N, t, u, rnd):\n"
        "    w = [(u*u*u - u*u) / 2.0, (u + u*u*u - 2.0*u*u) / 2.0 + 3.0*u*u - 2.0*u*u*u,\n"
        "         (t + t*t*t - 2.0*t*t) / 2.0 + 3.0*t*t - 2.0*t*t*t, (t*t*t - t*t) / 2.0]\n"
        "    if rnd:\n"
        "        w = [float(f32(x)) for x in w]\n"
        "    return Q * w[0] + P * w[1] + P1 * w[2] + N * w[3]\n"
        "def sample(P, s, dense):\n"
        "    n = len(P)\n"
        "    out = []\n"
        "    for i in range(n - 1):\n"
        "        N = P[i + 2] if i + 2 < n else P[i - 1] + P[i + 1] - P[i]\n"
        "        Q = P[i - 1] if i > 0 else P[0] + N - P[1]\n"
        "        if dense:\n"
        "            t = (np.arange(s) / s)[:, None]\n"
        "            out.extend(catmull(Q, P[i], P[i + 1], N, t, 1.0 - t, False))\n"
        "            continue\n"
        "        for j in range(s):\n"
        "            t = float(f32(f32(j) * f32(f32(1.0) / f32(s))))\n"
        "            u = float(f32(f32(1.0) - f32(t)))\n"
        "            out.append(catmull(Q, P[i], P[i + 1], N, t, u, True))\n"
        "    out.append(P[n - 1])\n"
        "    return np.array(out)\n"
        "def seg_dist(X, A, B):\n"
        "    AB = B - A\n"
        "    L = np.maximum((AB * AB).sum(-1), 1e-300)\n"
        "    h = np.clip(((X[:, None, :] - A[None]) * AB[None]).sum(-1) / L[None], 0, 1)\n"
        "    C = A[None] + h[..., None] * AB[None]\n"
        "    return np.sqrt(((X[:, None, :] - C) ** 2).sum(-1)).min(1)\n"
        "for line in sys.stdin:\n"
        "    v = list(map(float, line.split()))\n"
        "    n, s = int(v[0]), int(v[1])\n"
        "    P = np.array(v[2:2 + 3 * n]).reshape(n, 3)\n"
        "    ts = v[2 + 3 * n:]\n"
        "    S = sample(P, s, False)\n"
        "    b = len(S) - 1\n"
        "    cum, total = [], 0.0\n"
        "    for k in range(b):\n"
        "        cum.append(total)\n"
        "        total += float(np.sqrt(((S[k + 1] - S[k]) ** 2).sum()))\n"
        "    par = [c * (1.0 / total) for c in cum] + [1.0]\n"
        "    E = []\n"
        "    for t in ts:\n"
        "        if t < 0:\n"
        "            E.append(S[0]); continue\n"
        "        if t >= 1:\n"
        "            E.append(S[b]); continue\n"
        "        k = min(max(int(np.searchsorted(par, t, side='right')) - 1, 0), b - 1)\n"
        "        f = (t - par[k]) / (par[k + 1] - par[k])\n"
        "        E.append(S[k + 1] * f + S[k] * (1 - f))\n"
        "    E = np.array(E)\n"
        "    D = sample(P, 400, True)\n"
        "    dE = seg_dist(E, D[:-1], D[1:])\n"
        "    err = seg_dist(D, S[:-1], S[1:]).max()\n"
        "    out = list(S.flatten()) + cum + par + list(E.flatten()) + list(dE) + [err]\n"
        "    print(' '.join(repr(float(x)) for x in out))\n",
        lines);
    // The model prints one line per input line, so equal counts are needed before expected[i] can
    // be paired with cases[i].
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        PlotCurve curve(c.n, c.s);
        // The copy writes through begin() and does not append, so the constructor must already
        // have made room for c.n points. Build comes afterwards because it computes from these
        // points.
        std::copy(c.points.begin(), c.points.end(), curve.ControlPoints().begin());
        curve.Build();
        const size_t b = size_t((c.n - 1) * c.s);
        const size_t evaluations = std::size(kEvaluatePoints);
        const auto v = Parse(expected[i]);
        // The six blocks in print order. For {3, 1}, b is 2 and the sum is 9 + 2 + 3 + 39 + 13 + 1
        // = 67. A wrong count must stop the test here, since the iterators below run through v
        // unchecked.
        ASSERT_EQ(v.size(), 3 * (b + 1) + b + (b + 1) + 3 * evaluations + evaluations + 1);
        const std::string what = "case " + std::to_string(i);
        std::vector<double> samples, evaluated;
        for (const auto& p : curve.Samples()) samples.insert(samples.end(), {p.x, p.y, p.z});
        // The iterator moves through the model's blocks in print order; each step has to equal the
        // size of the block just compared, or all later comparisons shift.
        auto at = v.begin();
        velkortest::ExpectNear(samples, {at, at + 3 * (b + 1)}, 1e-12, "samples " + what);
        at += 3 * (b + 1);
        // There is one entry per chord, holding the length before that chord: the first is 0, and
        // the total is not among them.
        velkortest::ExpectNear({curve.CumulativeLengths().begin(), curve.CumulativeLengths().end()}, {at, at + b},
                               1e-12, "cumulative " + what);
        at += b;
        // One entry more than the lengths: each cumulative length divided by the total, closed by
        // a final 1.
        velkortest::ExpectNear({curve.Parameters().begin(), curve.Parameters().end()}, {at, at + b + 1}, 1e-12,
                               "parameters " + what);
        at += b + 1;
        for (float t : kEvaluatePoints) {
            const V3d p = curve.Evaluate(t);
            evaluated.insert(evaluated.end(), {p.x, p.y, p.z});
        }
        velkortest::ExpectNear(evaluated, {at, at + 3 * evaluations}, 1e-12, "evaluated " + what);
        at += 3 * evaluations;
        // An evaluated point lies on a chord, so it may leave the spline, but by no more than the
        // polyline itself does. The extra 1e-6 is there because the samples use single-precision
        // weights and the dense spline does not.
        const double polylineError = v.back();
        for (size_t k = 0; k < evaluations; ++k)
            EXPECT_LE(at[ptrdiff_t(k)], polylineError + 1e-6) << what << " t = " << kEvaluatePoints[k];
        EXPECT_GT(curve.GetTotalLength(), 0.0);
    }
}

TEST(VelkorRigPlotCurve, EdgeCases) {
    // Evenly spaced points on a line: every sample lies on the line and the inner spans are sampled
    // evenly; the end spans take their outer neighbour from the next span (P0 + P2 - P1), which bunches
    // their inner samples toward the end.
    PlotCurve line(5, 2);
    // Whole-number points and the midpoint weights -0.0625, 0.5625, 0.5625, -0.0625 are exact in
    // binary, which is why this part can compare with EXPECT_EQ.
    for (int k = 0; k < 5; ++k) line.ControlPoints()[size_t(k)] = V3d(k, 0, 0);
    line.Build();
    ASSERT_EQ(line.Samples().size(), 9u);
    // The first span runs from 0 to 1 with 2 as its next point, so its outer neighbour is 0 + 2 -
    // 1 = 1. Its middle sample is -0.0625 * 1 + 0.5625 * 0 + 0.5625 * 1 - 0.0625 * 2 = 0.375.
    const double xs[] = {0, 0.375, 1, 1.5, 2, 2.5, 3, 3.625, 4};
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(line.Samples()[k], V3d(xs[k], 0, 0)) << k;
        EXPECT_EQ(line.Parameters()[k], xs[k] / 4) << k;
    }
    EXPECT_EQ(line.GetTotalLength(), 4.0);
    // 0.4375 lies halfway between the parameters 0.375 and 0.5, so the result is halfway between
    // 1.5 and 2. NaN compares false with everything, and the expected answer for it is the last
    // sample.
    struct Case {
        float t;
        V3d expected;
    } cases[] = {
        {0.0f, {0, 0, 0}},    {1.0f, {4, 0, 0}},   {-0.5f, {0, 0, 0}},  {2.0f, {4, 0, 0}},
        {0.5f, {2, 0, 0}},    {0.375f, {1.5, 0, 0}} /* a parameter exactly: that sample */,
        {0.4375f, {1.75, 0, 0}}, {std::nanf(""), {4, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(line.Evaluate(c.t), c.expected) << c.t;

    PlotCurve shape(5, 10);
    // The sizes follow from the counts alone and hold before Build: 4 spans of 10 give 40 chords
    // and 41 samples.
    EXPECT_EQ(shape.Samples().size(), 41u);
    EXPECT_EQ(shape.CumulativeLengths().size(), 40u);
    EXPECT_EQ(shape.Parameters().size(), 41u);
    const V3d points[] = {{0, 0, 0}, {1, 2, 0}, {0, 4, 1}, {-1, 5, 0}, {0, 7, -1}};
    std::copy(std::begin(points), std::end(points), shape.ControlPoints().begin());
    shape.Build();
    // Sample 10 is the first of the second span, where the weights are exactly 0, 1, 0, 0, so the
    // control point comes back unrounded.
    EXPECT_EQ(shape.Samples()[10], points[1]) << "each span starts on its control point";
    EXPECT_EQ(shape.Samples()[40], points[4]);
    EXPECT_EQ(shape.Parameters()[40], 1.0);
    EXPECT_EQ(shape.Evaluate(0.0f), points[0]);

    // All points at the origin: length 0, sample 0 for every parameter, nothing NaN. (Points together
    // elsewhere spread a little: the single-precision weights do not sum to exactly 1.)
    PlotCurve still(4, 5);
    for (auto& p : still.ControlPoints()) p = V3d(0, 0, 0);
    still.Build();
    // A zero total is the case where scaling lengths to parameters would give 0 times infinity,
    // hence the finiteness check that follows.
    EXPECT_EQ(still.GetTotalLength(), 0.0);
    for (double p : still.Parameters()) EXPECT_TRUE(std::isfinite(p));
    for (float t : {0.0f, 0.3f, 0.99f, 1.0f}) EXPECT_EQ(still.Evaluate(t), V3d(0, 0, 0)) << t;

    // Two points and degenerate counts stay finite.
    PlotCurve two(2, 4);
    // The only span is first and last at once, so neither outer neighbour can come from a next
    // span. The random cases start at three points and do not reach this.
    two.ControlPoints()[0] = V3d(0, 0, 0);
    two.ControlPoints()[1] = V3d(0, 2, 0);
    two.Build();
    EXPECT_EQ(two.Evaluate(1.0f), V3d(0, 2, 0));
    const V3d mid = two.Evaluate(0.5f);
    EXPECT_NEAR(mid.y, 1.0, 1e-6);
    // With no control points there is no sample to return, and Evaluate answers the zero vector.
    PlotCurve none(0, 0);
    none.Build();
    EXPECT_EQ(none.Evaluate(0.5f), V3d(0, 0, 0));
}
