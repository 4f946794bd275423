// Blit clipping and the affine matrix functions against a model in plain Python floats and integers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/raster/ZTAffine.h"
#include "framework/raster/tests/ClipModel.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

// Reads one operation per line and prints one line of answers, so answers pair with requests by
// position. A matrix is a, b, tx, c, d, ty, with x' = a*x + b*y + tx and y' = c*x + d*y + ty. In
// mul(A, B) the matrix A acts first and B second. Clip lines carry decimal integers, the other
// operations hex floats. The clip function is not defined here, so the clip model has to stand in
// front of this text.
const char* kModel = R"PY(
import sys, math
def bounds(r, m):
    xs = [r[0], r[2], r[2], r[0]]; ys = [r[1], r[1], r[3], r[3]]
    px = [m[0] * xs[i] + m[1] * ys[i] + m[2] for i in range(4)]
    py = [m[3] * xs[i] + m[4] * ys[i] + m[5] for i in range(4)]
    return [min(px), min(py), max(px), max(py)]
def mul(A, B):
    return [B[0] * A[0] + B[1] * A[3], B[0] * A[1] + B[1] * A[4], B[0] * A[2] + B[1] * A[5] + B[2],
            B[3] * A[0] + B[4] * A[3], B[3] * A[1] + B[4] * A[4], B[3] * A[2] + B[4] * A[5] + B[5]]
def rot(m, deg):
    t = deg * 0.017453292519943295; s = math.sin(t); k = math.cos(t)
    a, b, tx, c, d, ty = m
    return [k * a - s * c, k * b - s * d, k * tx - s * ty, k * c + s * a, k * d + s * b, k * ty + s * tx]
def inv(m):
    a, b, tx, c, d, ty = m
    det = a * d - b * c
    if -1e-8 <= det <= 1e-8: return None
    i = 1 / det
    return [d * i, -b * i, (b * ty - tx * d) * i, -c * i, a * i, (c * tx - ty * a) * i]
def angle(m):
    a, b, c, d = m[0], m[1], m[3], m[4]
    r = 0.0
    if a * a + b * b > 1e-8:
        r = math.acos(a / math.sqrt(a * a + b * b)) * 57.29577951308232
        if b > 0: r = 360 - r
    elif c * c + d * d >= 1e-8:
        r = math.acos(d / math.sqrt(c * c + d * d)) * 57.29577951308232
        if c > 0: r = 360 - r
    if r < 0: r += 360
    return r
def round8(x):
    v = x * 100000000.0
    v = v + 0.50000001 if v >= 0 else v - 0.50000001
    return float(int(v)) * 1e-8
H = lambda v: float.hex(float(v))
for line in sys.stdin:
    f = line.split()
    if f[0] == 'clip':
        print(' '.join(str(v) for v in clip(*[int(v) for v in f[1:]])))
        continue
    v = [float.fromhex(x) for x in f[1:]]
    if f[0] == 'bounds': out = bounds(v[:4], v[4:])
    elif f[0] == 'mul': out = mul(v[:6], v[6:])
    elif f[0] == 'rot': out = rot(v[:6], v[6])
    elif f[0] == 'inv':
        r = inv(v)
        out = ['none'] if r is None else r
    elif f[0] == 'angle': out = [angle(v)]
    elif f[0] == 'round': out = [round8(x) for x in v]
    print(' '.join(x if isinstance(x, str) else H(x) for x in out))
)PY";

// The %a form writes a double exactly, so the model computes on the same bits as the C++ code and
// no decimal rounding enters the comparison.
std::string Hex(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

// Builds a request: the operation's name, then its operands in the order in which the model slices
// them.
std::string Line(const char* op, const std::vector<double>& v) {
    std::string s = op;
    for (double x : v) s += " " + Hex(x);
    return s;
}

// Used for failure messages only; the comparison itself works on the numbers.
std::string Hexes(const double* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + Hex(v[i]);
    return s;
}

// Python prints hex floats with its own spelling ("0x1.8p+1", "-0x0.0p+0"); compare values, not texts.
std::vector<double> Parse(const std::string& line) {
    std::vector<double> out;
    std::istringstream in(line);
    // strtod reads hex floats as well as nan. The word "none" would become a single 0 here, so the
    // inverse test checks for that word before it parses.
    for (std::string t; in >> t;) out.push_back(std::strtod(t.c_str(), nullptr));
    return out;
}

// Demands exact equality with no tolerance, though 0 and -0 count as equal. The ASSERT leaves only
// this helper, not the calling test, and it keeps the loop from indexing past a short answer.
void ExpectSame(const double* got, const std::string& expected, int n, const std::string& what) {
    const std::vector<double> e = Parse(expected);
    ASSERT_EQ(e.size(), size_t(n)) << what << ": " << expected;
    for (int i = 0; i < n; ++i) {
        // NaN is unequal to itself, so EXPECT_EQ would fail even when both sides agree on it.
        if (std::isnan(e[size_t(i)])) {
            EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
        } else {
            EXPECT_EQ(got[i], e[size_t(i)]) << what << " [" << i << "] " << Hexes(got, n) << " vs " << expected;
        }
    }
}

// Of six equally likely kinds, one is a scale with translation, one a pure translation, one
// singular or nearly so, and the other three are general matrices.
std::vector<double> RandomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-3, 3), t(-500, 500);
    std::uniform_int_distribution<int> kind(0, 5);
    switch (kind(rng)) {
    // The elements of a braced list are evaluated from left to right, so the order of the draws,
    // and with it the matrix for a given generator state, is fixed.
    case 0: return {u(rng), 0, t(rng), 0, u(rng), t(rng)};
    case 1: return {1, 0, t(rng), 0, 1, t(rng)};
    case 2: {  // singular or nearly so
        const double a = u(rng), b = u(rng), k = u(rng);
        // The second row is k times the first, so the determinant is about 0. Adding 1e-9 to d
        // changes it to about a * 1e-9, at most 3e-9 in size since |a| <= 3. That is still inside
        // the model's 1e-8 limit, so both variants probe the refusal of an inverse.
        return {a, b, t(rng), a * k, b * k + (kind(rng) < 3 ? 0 : 1e-9), t(rng)};
    }
    default: return {u(rng), u(rng), t(rng), u(rng), u(rng), t(rng)};
    }
}

TEST(ClipBlitRects, AgreesWithTheModelOnWorkedAndRandomCases) {
    struct Case {
        // In order: destination x and y, width and height, source x and y, destination image width
        // and height, source image width and height.
        int32_t v[10];
    };
    std::vector<Case> cases = {
        {{-5, 0, 10, 10, 0, 0, 100, 100, 100, 100}},    // left overhang: w 5, sx moves right by 5
        {{90, 0, 10, 10, 0, 0, 100, 100, 100, 100}},    // right edge exactly on the width: kept
        {{0, 0, 10, 10, -3, -4, 100, 100, 100, 100}},   // source overhang moves the destination
        {{0, 0, 500, 500, 10, 20, 100, 80, 60, 300}},   // cut by both sizes
        {{200, 0, 10, 10, 0, 0, 100, 100, 100, 100}},   // outside: empty, both rectangles written
        {{2147483000, 0, 2000, 10, 0, 0, 100, 100, 100, 100}},  // far out: no overflow on the way
        {{-2147483647, -2147483647, 2147483647, 2147483647, 5, 5, 100, 100, 100, 100}},
    };
    std::mt19937 rng(113);
    // The ranges reach negative sizes, empty images and positions outside both images, so rejected
    // rectangles occur next to clipped ones.
    std::uniform_int_distribution<int32_t> pos(-300, 300), size(-20, 400), dim(0, 300);
    for (int i = 0; i < 2000; ++i)
        cases.push_back({{pos(rng), pos(rng), size(rng), size(rng), pos(rng), pos(rng), dim(rng), dim(rng), dim(rng),
                          dim(rng)}});
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        std::string s = "clip";
        for (int32_t v : c.v) s += " " + std::to_string(v);
        lines.push_back(s);
    }
    // The clip model goes first because the second text runs its input loop at top level and calls
    // clip from there.
    const auto expected = testkit::RunPython(std::string(kClipModel) + kModel, lines);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const int32_t* v = cases[i].v;
        // The -1 values show up in the text below if a rectangle is left unwritten, so rejected
        // cases also check that both outputs are set.
        SRect d{-1, -1, -1, -1}, s{-1, -1, -1, -1};
        const bool r = ClipBlitRects(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], d, s);
        const std::string got = std::to_string(int(r)) + " " + std::to_string(d.left) + " " + std::to_string(d.top) +
                                " " + std::to_string(d.right) + " " + std::to_string(d.bottom) + " " +
                                std::to_string(s.left) + " " + std::to_string(s.top) + " " + std::to_string(s.right) +
                                " " + std::to_string(s.bottom);
        EXPECT_EQ(got, expected[i]) << lines[i];
    }
    SRect d, s;
    // Five of the ten columns lie left of the destination. The width drops to 5 and the source
    // start moves from 0 to 5, which gives columns 0 to 5 in the destination and 5 to 10 in the
    // source.
    ASSERT_TRUE(ClipBlitRects(-5, 0, 10, 10, 0, 0, 100, 100, 100, 100, d, s));
    EXPECT_EQ(d, (SRect{0, 0, 5, 10}));
    EXPECT_EQ(s, (SRect{5, 0, 10, 10}));
}

TEST(AffineMatrices, AgreeWithTheModelBitForBit) {
    std::mt19937 rng(5113);
    std::uniform_real_distribution<double> deg(-720, 720), coord(-1000, 1000), small(-1e-7, 1e-7);
    std::vector<std::string> lines;
    // Runs parallel to lines: each request pushes one entry to both, so index i names the same
    // case in inputs, lines and the answers.
    std::vector<std::vector<double>> inputs;
    for (int i = 0; i < 400; ++i) {
        std::vector<double> m = RandomMatrix(rng), n = RandomMatrix(rng);
        double l = coord(rng), t = coord(rng);
        // The right and bottom edges add an absolute value, so the rectangle is never inverted.
        std::vector<double> r = {l, t, l + std::fabs(coord(rng)), t + std::fabs(coord(rng))};
        inputs.push_back(r);
        // A bounds request is four rectangle edges followed by six matrix values, which is why the
        // matrix is later found at offset 4.
        inputs.back().insert(inputs.back().end(), m.begin(), m.end());
        lines.push_back(Line("bounds", inputs.back()));
        std::vector<double> mn = m;
        mn.insert(mn.end(), n.begin(), n.end());
        inputs.push_back(mn);
        lines.push_back(Line("mul", mn));
        std::vector<double> mr = m;
        mr.push_back(deg(rng));
        inputs.push_back(mr);
        lines.push_back(Line("rot", mr));
        inputs.push_back(m);
        lines.push_back(Line("inv", m));
        inputs.push_back(m);
        lines.push_back(Line("angle", m));
        std::vector<double> q = m;
        // Noise of up to 1e-7 is about ten steps of the 1e-8 grid that the model rounds to, so the
        // inputs fall between grid points and rounding has something to do.
        for (double& x : q) x += small(rng);
        inputs.push_back(q);
        lines.push_back(Line("round", q));
    }
    const auto expected = testkit::RunPython(std::string(kClipModel) + kModel, lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<double>& v = inputs[i];
        const std::string op = lines[i].substr(0, lines[i].find(' '));
        if (op == "bounds") {
            SRectD out;
            TransformedBounds(out, SRectD{v[0], v[1], v[2], v[3]}, v.data() + 4);
            const double got[4] = {out.left, out.top, out.right, out.bottom};
            ExpectSame(got, expected[i], 4, lines[i]);
        } else if (op == "mul") {
            double out[6];
            MultiplyAffine(out, v.data(), v.data() + 6);
            ExpectSame(out, expected[i], 6, lines[i]);
        } else if (op == "rot") {
            // RotateAffine works in place, so it gets a copy. The seventh value is the angle in
            // degrees.
            double m[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
            RotateAffine(m, v[6]);
            ExpectSame(m, expected[i], 6, lines[i]);
        } else if (op == "inv") {
            // The 7s are a marker: when no inverse exists, the function must return false and
            // leave the output untouched.
            double out[6] = {7, 7, 7, 7, 7, 7};
            const bool r = InvertAffine(v.data(), out);
            if (expected[i] == "none") {
                EXPECT_FALSE(r) << lines[i];
                for (double x : out) EXPECT_EQ(x, 7);
            } else {
                EXPECT_TRUE(r) << lines[i];
                ExpectSame(out, expected[i], 6, lines[i]);
            }
        } else if (op == "angle") {
            const double a = AffineAngle(v.data());
            ExpectSame(&a, expected[i], 1, lines[i]);
            // The angle is kept in the half-open range from 0 to 360, so a full turn has to come
            // out as 0.
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 360);
        } else {
            double m[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
            RoundAffine(m);
            ExpectSame(m, expected[i], 6, lines[i]);
        }
    }
}

TEST(AffineMatrices, WorkedExamples) {
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    double m[6] = {1, 0, 0, 0, 1, 0};
    RotateAffine(m, 30);
    // Rotating the identity by 30 gives a = cos 30 and b = -sin 30. As b is not positive, the arc
    // cosine stands as 30. Rotating by -30 makes b positive, and the result is 360 - 30 = 330.
    EXPECT_NEAR(AffineAngle(m), 30, 1e-9);
    double k[6] = {1, 0, 0, 0, 1, 0};
    RotateAffine(k, -30);
    EXPECT_NEAR(AffineAngle(k), 330, 1e-9);
    EXPECT_EQ(AffineAngle(identity), 0);
    // With both rows of the linear part zero there is no direction to measure, and the angle falls
    // back to 0; the translation 5, 6 plays no part.
    const double zero[6] = {0, 0, 5, 0, 0, 6};
    EXPECT_EQ(AffineAngle(zero), 0);

    // The determinant is 0 * 4 - 0 * 3 = 0, so the 9s must survive.
    const double singular[6] = {0, 0, 1, 3, 4, 2};
    double out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(InvertAffine(singular, out));
    for (double v : out) EXPECT_EQ(v, 9);
    // A NaN matrix has no inverse either (its determinant is NaN).
    const double bad[6] = {std::nan(""), 0, 0, 0, 1, 0};
    EXPECT_FALSE(InvertAffine(bad, out));
    for (double v : out) EXPECT_EQ(v, 9);

    const double translate[6] = {1, 0, 10, 0, 1, 0}, scale[6] = {2, 0, 0, 0, 2, 0};
    double product[6];
    // The first factor is applied first: the shift of 10 is then scaled by 2, giving 20. In the
    // opposite order the shift would stay 10.
    MultiplyAffine(product, translate, scale);
    EXPECT_EQ(product[2], 20);
    EXPECT_EQ(product[5], 0);
    // The product may be written over one of its factors.
    double a[6] = {1, 0, 10, 0, 1, 0};
    MultiplyAffine(a, a, scale);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], product[i]);
}

} // namespace
