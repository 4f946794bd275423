// Root solvers and the linear system against numpy, plus the solvers' own count and order rules.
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

// Real roots of the polynomial (highest coefficient first); a leading coefficient within 1e-8 of 0 drops
// a degree, as the solvers do. numpy.roots finds them; a multiple root, which it places only to about
// 1e-8, is polished with mpmath at 50 digits.
const char* kRootsOracle = R"(
import sys, numpy as np, mpmath
mpmath.mp.dps = 50
for line in sys.stdin:
    c = [float(w) for w in line.split()]
    while c and abs(c[0]) <= 1e-8:
        c = c[1:]
    r = np.roots(c) if len(c) > 1 else []
    real = sorted(x.real for x in r if abs(x.imag) <= 1e-7 * max(1.0, abs(x)))
    if len(real) > 1:
        exact = [z.real for z in mpmath.polyroots([mpmath.mpf(x) for x in c], maxsteps=500, extraprec=500)]
        real = sorted(float(min(exact, key=lambda z: abs(z - x))) for x in real)
    print(len(real), *[repr(float(x)) for x in real])
)";

std::vector<double> Sorted(const double* roots, int32_t n) {
    std::vector<double> v(roots, roots + n);
    std::sort(v.begin(), v.end());
    return v;
}

void ExpectSameRoots(const std::vector<double>& ours, const std::string& oracle, const std::string& what) {
    const std::vector<double> expected = Numbers(oracle);
    ASSERT_FALSE(expected.empty()) << what;
    ASSERT_EQ(size_t(expected[0]), ours.size()) << what << " oracle: " << oracle;
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], expected[i + 1], 1e-9 * std::max(1.0, std::fabs(expected[i + 1]))) << what;
}

} // namespace

TEST(CurveSolverTest, RootsAgreeWithNumpy) {
    struct Case {
        std::vector<double> c;
    };
    std::vector<Case> cases;
    Lcg random(80);
    for (int i = 0; i < 60; ++i) cases.push_back({{random.Uniform(-10, 10), random.Uniform(-10, 10), random.Uniform(-10, 10)}});
    for (int i = 0; i < 60; ++i)
        cases.push_back({{random.Uniform(-10, 10), random.Uniform(-10, 10), random.Uniform(-10, 10), random.Uniform(-10, 10)}});
    // Double roots: a (t - r)^2, exact in binary.
    for (double a : {1.0, 2.0, -3.0, 0.5})
        for (double r : {-1.25, 0.0, 0.5, 3.75}) cases.push_back({{a, -2 * a * r, a * r * r}});
    // a (t - r)^2 (t - s)
    for (double r : {-1.0, 0.5, 2.0}) {
        const double s = r + 1.5, a = 2.0;
        cases.push_back({{a, -a * (2 * r + s), a * (r * r + 2 * r * s), -a * r * r * s}});
    }
    // A leading coefficient within 1e-8 of zero.
    for (double a : {5e-9, -1e-8, 0.0})
        for (int i = 0; i < 4; ++i) {
            cases.push_back({{a, random.Uniform(-10, 10), random.Uniform(-10, 10)}});
            cases.push_back({{a, random.Uniform(-10, 10), random.Uniform(-10, 10), random.Uniform(-10, 10)}});
        }
    // Three close real roots. Closer than about 0.1 and not evenly spaced, the discriminant falls within
    // the solver's 1e-8 and the roots are taken for a double one.
    for (auto [r0, r1, r2, a] : {std::array<double, 4>{1.0, 1.01, 1.02, 1.0}, {-2.0, -1.9, -1.75, 3.0}, {4.0, 4.12, 4.3, -0.5},
                                 {0.2, 0.3, 0.45, 7.0}})
        cases.push_back({{a, -a * (r0 + r1 + r2), a * (r0 * r1 + r1 * r2 + r0 * r2), -a * r0 * r1 * r2}});

    std::vector<std::string> lines;
    for (const Case& c : cases) {
        std::string l;
        for (double v : c.c) l += Num(v) + " ";
        lines.push_back(l);
    }
    const auto answers = testkit::RunPython(kRootsOracle, lines);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i].c;
        double roots[3];
        const int32_t n = c.size() == 3 ? SolveQuadratic(c[0], c[1], c[2], roots) : SolveCubic(c[0], c[1], c[2], c[3], roots);
        ExpectSameRoots(Sorted(roots, n), answers[i], "case " + lines[i]);
    }
}

TEST(CurveSolverTest, QuadraticCountAndOrderRules) {
    double r[2] = {7, 7};
    EXPECT_EQ(0, SolveQuadratic(0, 0, 0, r)) << "a = b = 0 has no root even with c = 0";
    EXPECT_EQ(0, SolveQuadratic(1e-9, -1e-9, 5, r));
    ASSERT_EQ(1, SolveQuadratic(5e-9, 2, 4, r));
    EXPECT_DOUBLE_EQ(-2, r[0]);
    EXPECT_EQ(0, SolveQuadratic(1, 0, 1, r));
    ASSERT_EQ(2, SolveQuadratic(1, -2, 1, r)) << "a double root counts twice";
    EXPECT_EQ(1, r[0]);
    EXPECT_EQ(1, r[1]);
    // Not sorted: the smaller first when a > 0, the larger first when a < 0.
    ASSERT_EQ(2, SolveQuadratic(1, -3, 2, r));
    EXPECT_DOUBLE_EQ(1, r[0]);
    EXPECT_DOUBLE_EQ(2, r[1]);
    ASSERT_EQ(2, SolveQuadratic(-1, 3, -2, r));
    EXPECT_DOUBLE_EQ(2, r[0]);
    EXPECT_DOUBLE_EQ(1, r[1]);
}

TEST(CurveSolverTest, CubicFallsBackAndDeflates) {
    double c[3], q[2];
    // |a| <= 1e-8 answers exactly as the quadratic of the lower coefficients.
    ASSERT_EQ(SolveQuadratic(1, -3, 2, q), SolveCubic(1e-8, 1, -3, 2, c));
    EXPECT_EQ(q[0], c[0]);
    EXPECT_EQ(q[1], c[1]);
    // One root first, then the deflated quadratic's roots in its own order.
    const int32_t n = SolveCubic(2, -12, 22, -12, c);
    ASSERT_EQ(3, n);
    const double v = c[0];
    EXPECT_NEAR(0, ((2 * v - 12) * v + 22) * v - 12, 1e-9);
    ASSERT_EQ(2, SolveQuadratic(2, -12 + v * 2, 22 + v * (-12 + v * 2), q));
    EXPECT_EQ(q[0], c[1]);
    EXPECT_EQ(q[1], c[2]);
    // One real root only.
    EXPECT_EQ(1, SolveCubic(1, 0, 1, 1, c));
}

TEST(CurveSolverTest, CollectRootsInRangeKeepsNewRootsOnly) {
    double roots[4] = {0.25};
    int32_t count = 1;
    // (t - 0.25)(t - 0.75): 0.25 is held already.
    CollectRootsInRange(1, -1, 0.1875, 0, 1, roots, count);
    ASSERT_EQ(2, count);
    EXPECT_DOUBLE_EQ(0.75, roots[1]);
    // [lo, hi): the upper end is out, the lower end in.
    count = 0;
    CollectRootsInRange(1, -1.5, 0.5, 0.5, 1, roots, count);
    ASSERT_EQ(1, count);
    EXPECT_DOUBLE_EQ(0.5, roots[0]);
    // A double root is kept once.
    count = 0;
    CollectRootsInRange(1, -1, 0.25, 0, 1, roots, count);
    EXPECT_EQ(1, count);
}

TEST(CurveSolverTest, LinearSystemAgreesWithNumpy) {
    const char* oracle = R"(
import sys, numpy as np
for line in sys.stdin:
    w = [float(x) for x in line.split()]
    n = int(w[0])
    m = np.array(w[1:]).reshape(n, n + 1)
    print(*[repr(float(x)) for x in np.linalg.solve(m[:, :n], m[:, n])])
)";
    Lcg random(128);
    std::vector<std::vector<double>> systems;
    std::vector<std::string> lines;
    for (int32_t n = 1; n <= kLinearSystemMaxUnknowns; ++n) {
        std::vector<double> m(size_t(n) * (n + 1));
        for (double& v : m) v = random.Integer(-99, 99);
        // Strong pivots away from the diagonal make the complete pivoting reorder columns.
        for (int32_t i = 0; i < n; ++i) m[size_t(i) * (n + 1) + (i * 7 + 3) % n] += 400;
        std::string l = std::to_string(n);
        for (double v : m) l += " " + std::to_string(int(v));
        lines.push_back(l);
        systems.push_back(std::move(m));
    }
    const auto answers = testkit::RunPython(oracle, lines);
    ASSERT_EQ(answers.size(), systems.size());
    for (size_t k = 0; k < systems.size(); ++k) {
        const int32_t n = int32_t(k + 1);
        std::vector<double> x(n);
        ASSERT_TRUE(SolveLinearSystem(systems[k].data(), n, x.data())) << n;
        const std::vector<double> expected = Numbers(answers[k]);
        ASSERT_EQ(size_t(n), expected.size());
        for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(expected[i], x[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << n;
    }
}

TEST(CurveSolverTest, LinearSystemRefusesSingularAndOversized) {
    // Second row twice the first.
    double singular[] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 5, 2};
    double x[3];
    EXPECT_FALSE(SolveLinearSystem(singular, 3, x));
    std::vector<double> big(129 * 130, 0.0);
    for (int32_t i = 0; i < 129; ++i) big[size_t(i) * 130 + i] = 1;
    std::vector<double> solution(129, -1.0);
    EXPECT_FALSE(SolveLinearSystem(big.data(), 129, solution.data()));
    EXPECT_EQ(-1.0, solution[0]) << "nothing written";
    EXPECT_FALSE(SolveLinearSystem(big.data(), 0, solution.data()));
}
