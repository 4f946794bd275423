// The warps of image-material layers against independent models: the spline surface against scipy's
// B-spline over the ghost-ring net and a regular grid against its affine map (numpy), the mesh splat
// on identity meshes, folds and partial cover, and the homography against numpy's solver and the
// nearest perspective warp against Pillow.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTMeshWarp.h"
#include "framework/document/canvas/ZTPerspectiveWarp.h"
#include "framework/document/canvas/ZTTMSplineInfo.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using rendertest::MakeImage;
using rendertest::Paint;
using rendertest::PatternValue;
using rendertest::PlaneOf;
using rendertest::ReadPixel;

namespace {

// 17 significant digits are enough for a double to read back as the same value, so the Python
// models work on the very numbers the C++ code used.
std::string Num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// Reading ends at the first token that is not a number, without an error, which is why callers
// assert the count before they index the result.
std::vector<double> Numbers(const std::string& line) {
    std::istringstream s(line);
    std::vector<double> out;
    for (double v; s >> v;) out.push_back(v);
    return out;
}

// A columns x rows grid over w x h image pixels, each grid point carried by the affine map.
std::vector<SPointD> AffineGrid(int32_t columns, int32_t rows, double w, double h, const double m[6]) {
    // Row by row, with the outer points on the image's edges: 4 columns over 300 pixels give x =
    // 0, 100, 200 and 300. Both counts must be at least 2, since a count of 1 divides 0 by 0.
    std::vector<SPointD> points;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const double x = c * w / (columns - 1), y = r * h / (rows - 1);
            points.push_back(SPointD{m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]});
        }
    return points;
}

const char* const kSplineScript = R"PY(
import sys
import numpy as np
from scipy.interpolate import BSpline

def ghost(P):
    R, C = P.shape[0], P.shape[1]
    E = np.zeros((R + 2, C + 2, 2))
    E[1:R + 1, 1:C + 1] = P
    for c in range(C):
        E[0, c + 1] = 2 * P[0, c] - P[1, c]
        E[R + 1, c + 1] = 2 * P[R - 1, c] - P[R - 2, c]
    for r in range(R):
        E[r + 1, 0] = 2 * P[r, 0] - P[r, 1]
        E[r + 1, C + 1] = 2 * P[r, C - 1] - P[r, C - 2]
    E[0, 0] = 2 * P[0, 0] - P[1, 1]
    E[0, C + 1] = 2 * P[0, C - 1] - P[1, C - 2]
    E[R + 1, 0] = 2 * P[R - 1, 0] - P[R - 2, 1]
    E[R + 1, C + 1] = 2 * P[R - 1, C - 1] - P[R - 2, C - 2]
    return E

for line in sys.stdin:
    v = [float(t) for t in line.split()]
    C, R, W, H = int(v[0]), int(v[1]), v[2], v[3]
    P = np.array(v[4:4 + 2 * C * R]).reshape(R, C, 2)
    q = np.array(v[4 + 2 * C * R:]).reshape(-1, 2)
    E = ghost(P)
    tu = np.arange(C + 5) - 2.5
    tv = np.arange(R + 5) - 2.5
    out = []
    for x, y in q:
        u, w = x * (C - 1) / W, y * (R - 1) / H
        Bu = BSpline.design_matrix([u], tu, 2).toarray()[0]
        Bv = BSpline.design_matrix([w], tv, 2).toarray()[0]
        px = Bv @ E[:, :, 0] @ Bu
        py = Bv @ E[:, :, 1] @ Bu
        out += [px, py]
    print(' '.join(repr(float(t)) for t in out))
)PY";

} // namespace

TEST(SplineMeshTest, TheSurfaceIsTheQuadraticBSplineOverTheGhostRingNet) {
    // A bent 5 x 4 grid over a 300 x 200 source.
    const int32_t C = 5, R = 4;
    std::vector<SPointD> points;
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 0; c < C; ++c)
            points.push_back(SPointD{c * 75.0 + 9 * std::sin(r * 1.3 + c), r * 66.0 + 7 * std::cos(c * 0.7 - r)});
    ZTTMSplineInfo spline;
    ASSERT_EQ(spline.Setup(C, R, SRect{0, 0, 300, 200}, points, false), 1);
    std::vector<SPointD> queries;
    for (int32_t i = 0; i < 40; ++i) queries.push_back(SPointD{(i * 37 % 300) + 0.25 * (i % 4), (i * 53 % 200) + 0.125 * i});
    queries.push_back(SPointD{299.999, 199.999});
    queries.push_back(SPointD{0, 0});
    std::string line = std::to_string(C) + " " + std::to_string(R) + " 300 200";
    for (const auto& p : points) line += " " + Num(p.x) + " " + Num(p.y);
    for (const auto& q : queries) line += " " + Num(q.x) + " " + Num(q.y);
    const auto answers = testkit::RunPython(kSplineScript, {line});
    ASSERT_EQ(answers.size(), 1u);
    const auto expected = Numbers(answers[0]);
    ASSERT_EQ(expected.size(), queries.size() * 2);
    for (size_t i = 0; i < queries.size(); ++i) {
        const SPointD got = spline.Evaluate(queries[i].x, queries[i].y);
        EXPECT_NEAR(got.x, expected[2 * i], 1e-9) << i;
        EXPECT_NEAR(got.y, expected[2 * i + 1], 1e-9) << i;
    }
}

TEST(SplineMeshTest, ARegularGridMapsAsItsAffineMapAlsoFarOutsideTheImage) {
    const double m[6] = {0.8, -0.45, 30.5, 0.3, 1.1, -12.25};
    // A quadratic B-spline reproduces linear functions, and the ghost points 2A - B continue an
    // affine net linearly. A regular grid therefore has to give the affine map itself, with no
    // smoothing error, and beyond the border too, where the polynomial of the outermost cell is
    // carried on.
    const auto points = AffineGrid(4, 4, 300, 200, m);
    ZTTMSplineInfo spline;
    ASSERT_EQ(spline.Setup(4, 4, SRect{0, 0, 300, 200}, points, true), 1);
    const std::string script = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    M = np.array(v[:6]).reshape(2, 3)
    q = np.array(v[6:]).reshape(-1, 2)
    r = (M[:, :2] @ q.T).T + M[:, 2]
    print(' '.join(repr(float(t)) for t in r.ravel()))
)PY";
    // Vector points reach positions outside the net: the cell index is held inside it.
    const std::vector<SPointD> queries = {{0, 0},     {150, 100}, {299.5, 199.5}, {17.25, 180.5}, {-400, 90},
                                          {900, -250}, {300, 200}, {-0.75, -0.75},  {450.5, 7}};
    std::string line;
    for (double v : m) line += Num(v) + " ";
    for (const auto& q : queries) line += Num(q.x) + " " + Num(q.y) + " ";
    const auto answers = testkit::RunPython(script, {line});
    ASSERT_EQ(answers.size(), 1u);
    const auto expected = Numbers(answers[0]);
    ASSERT_EQ(expected.size(), queries.size() * 2);
    for (size_t i = 0; i < queries.size(); ++i) {
        const SPointD got = spline.Evaluate(queries[i].x, queries[i].y);
        // The allowance grows with the size of the coordinates, as rounding does. Query (0, 0)
        // maps to (30.5, -12.25), so it gets 1e-8 x 42.75, about 4.3e-7; results near the origin
        // keep at least 1e-8.
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(expected[2 * i]) + std::fabs(expected[2 * i + 1])) * 10;
        EXPECT_NEAR(got.x, expected[2 * i], tolerance) << i;
        EXPECT_NEAR(got.y, expected[2 * i + 1], tolerance) << i;
    }
}

TEST(SplineMeshTest, TilesCacheAndRefusals) {
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    auto points = AffineGrid(4, 4, 300, 300, identity);
    ZTTMSplineInfo spline;
    ASSERT_EQ(spline.Setup(4, 4, SRect{0, 0, 300, 300}, points, true), 1);
    // Three grid cells over 300 pixels are 0.01 cells a pixel. Eight tiles share the three cells,
    // 0.375 each, which is 37.5 pixels, rounded up to the 38 expected below.
    EXPECT_EQ(spline.TilesAcross, 8);
    EXPECT_EQ(spline.TilesDown, 8);
    ASSERT_EQ(spline.Tiles.size(), 64u);
    EXPECT_EQ(spline.GridPerPixelX, 0.01);
    const STMSplineTile& first = spline.Tiles[0];
    EXPECT_EQ(first.ScanLeft, 0);
    EXPECT_EQ(first.ScanRight, 38) << "ceil(0.375 / 0.01)";
    EXPECT_EQ(first.Tile, (SRect{0, 0, 38, 38}));
    // An identity mesh bounds each tile by itself, give or take the rounding of the surface.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_LE(std::abs((&first.Bounds.left)[k] - (&first.Tile.left)[k]), 1) << k;

    // The same inputs keep the tables as they are; any change rebuilds them.
    spline.Tiles[0].Bounds = SRect{7, 7, 7, 7};
    EXPECT_EQ(spline.Setup(4, 4, SRect{0, 0, 300, 300}, points, true), 1);
    EXPECT_EQ(spline.Tiles[0].Bounds, (SRect{7, 7, 7, 7}));
    // Moves one coordinate from 100 to the next double above it, about 1.4e-14 away, so the
    // comparison with the kept inputs has to be exact rather than within a tolerance.
    points[5].x = std::nextafter(points[5].x, 1e9);
    EXPECT_EQ(spline.Setup(4, 4, SRect{0, 0, 300, 300}, points, true), 1);
    EXPECT_FALSE(spline.Tiles[0].Bounds == (SRect{7, 7, 7, 7}));

    // A source narrower than 2 x (columns - 1) pixels: one-pixel tiles.
    ASSERT_EQ(spline.Setup(4, 4, SRect{0, 0, 5, 300}, AffineGrid(4, 4, 5, 300, identity), true), 1);
    EXPECT_EQ(spline.Tiles[0].ScanRight - spline.Tiles[0].ScanLeft, 1);

    // In order: a single column, a source of no width, a source whose right lies left of its left
    // side, 15 points for a 16-point grid, and a single row. The 4 points given for the single
    // column and row agree with the grid, so only its size can be refused.
    const struct {
        int32_t columns, rows;
        SRect source;
        size_t count;
    } refusals[] = {{1, 4, {0, 0, 300, 300}, 4}, {4, 4, {0, 0, 0, 300}, 16}, {4, 4, {10, 0, 5, 300}, 16},
                    {4, 4, {0, 0, 300, 300}, 15}, {4, 1, {0, 0, 300, 300}, 4}};
    for (const auto& c : refusals) {
        // A valid setup comes first each time. Without it, the Valid of 0 and the empty Tiles left
        // by the previous refusal would satisfy the checks below.
        ASSERT_EQ(spline.Setup(4, 4, SRect{0, 0, 300, 300}, AffineGrid(4, 4, 300, 300, identity), true), 1);
        std::vector<SPointD> some(c.count, SPointD{1, 1});
        EXPECT_EQ(spline.Setup(c.columns, c.rows, c.source, some, true), 0) << c.columns << " " << c.count;
        EXPECT_EQ(spline.Valid, 0);
        EXPECT_TRUE(spline.Tiles.empty());
    }
}

namespace {

// An identity mesh of the image's own size.
std::vector<SPointD> IdentityMesh(int32_t w, int32_t h) {
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    return AffineGrid(4, 4, w, h, identity);
}

} // namespace

TEST(MeshWarpTest, AnIdentityMeshInPlainModeReproducesTheSourceExactly) {
    const struct { int32_t bytes, order; bool opaque; } layouts[] = {{1, 33, true}, {2, 33, true}, {1, 17, true},
                                                                     {2, 1, false}, {1, 1, false}};
    for (const auto& l : layouts) {
        auto source = MakeImage(300, 280, l.bytes, l.order);
        Paint(*source, [&](int32_t x, int32_t y, int32_t ch) { return PatternValue(7, x, y, ch, l.opaque); });
        auto destination = MakeImage(300, 280, l.bytes, l.order);
        ZTTMSplineInfo spline;
        ASSERT_EQ(WarpMeshImage(spline, source, source->GetBounds(), destination, IdentityMesh(300, 280),
                                destination->GetBounds(), 4, 4, false),
                  1);
        const auto a = PlaneOf(*source, source->GetBounds());
        const auto b = PlaneOf(*destination, destination->GetBounds());
        size_t differing = 0;
        for (size_t i = 0; i < a.bytes.size(); ++i) differing += a.bytes[i] != b.bytes[i];
        EXPECT_EQ(differing, 0u) << "bytes " << l.bytes << " order " << l.order;
    }
}

TEST(MeshWarpTest, AFoldAveragesColoursByCoverageAndAddsAlphaUpToTheChannelMaximum) {
    // Three grid columns at x = 0, 1, 0: the second source pixel folds back onto the first.
    for (int32_t bytes : {1, 2}) {
        auto source = MakeImage(2, 1, bytes, 33);
        Paint(*source, [](int32_t x, int32_t, int32_t ch) { return ch == 0 ? 200u : x == 0 ? 40u * uint32_t(ch) : 100u; });
        auto destination = MakeImage(4, 2, bytes, 33);
        // The grid is symmetric about its middle column, so both source pixels cover destination
        // pixel 0 to the same extent and the colours average evenly: blue (120 + 100) / 2 = 110,
        // green 90, red 70. Alpha is added, not averaged.
        const std::vector<SPointD> points = {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {0, 1}};
        ZTTMSplineInfo spline;
        ASSERT_EQ(WarpMeshImage(spline, source, source->GetBounds(), destination, points, destination->GetBounds(), 3,
                                2, false),
                  1);
        const auto p = ReadPixel(*destination, 0, 0);
        const uint32_t scale = bytes == 2 ? 257 : 1;
        EXPECT_EQ(p.alpha, bytes == 2 ? 65535u : 255u) << "200 + 200 held at the maximum";
        // Blue, green, red: pixel 0 holds 120, 80, 40 and pixel 1 100 in each.
        EXPECT_EQ(p.c[0], (120 * scale + 100 * scale) / 2);
        EXPECT_EQ(p.c[1], (80 * scale + 100 * scale) / 2);
        EXPECT_EQ(p.c[2], (40 * scale + 100 * scale) / 2);
    }
}

TEST(MeshWarpTest, AThousandFoldsOverOnePixelNeitherWrapTheWeightsNorTheSums) {
    // 1025 columns alternating between x = 0 and x = 8: every source pixel covers x = 2..6 whole, so
    // each of those pixels collects 1024 x 64 in weight.
    auto source = MakeImage(1024, 1, 1, 33);
    Paint(*source, [](int32_t, int32_t, int32_t ch) { return ch == 0 ? 255u : 10u * uint32_t(ch); });
    // The smooth surface does not reach the inner grid points. Where the column is 0 and its
    // neighbours 8 it lies at (8 + 6 x 0 + 8) / 8 = 2, and where the column is 8 and its
    // neighbours 0 it lies at 6, hence the span from 2 to 6. The total weight of 1024 x 64 = 65536
    // is one more than 16 bits can hold, so a 16-bit sum would wrap to 0.
    std::vector<SPointD> points;
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c <= 1024; ++c) points.push_back(SPointD{c % 2 ? 8.0 : 0.0, double(r)});
    auto destination = MakeImage(10, 1, 1, 33);
    ZTTMSplineInfo spline;
    ASSERT_EQ(WarpMeshImage(spline, source, source->GetBounds(), destination, points, destination->GetBounds(), 1025, 2,
                            true),
              1);
    for (int32_t x : {3, 4}) {
        const auto p = ReadPixel(*destination, x, 0);
        EXPECT_EQ(p.alpha, 255u) << x;
        EXPECT_EQ(p.c[0], 30u) << x;
        EXPECT_EQ(p.c[2], 10u) << x;
    }
}

TEST(MeshWarpTest, AHalfCoveredPixelInSmoothModeBlendsAlphaOnlyImagesAndHalvesColourAlpha) {
    // One source pixel onto the left half of destination pixel 0.
    const std::vector<SPointD> points = {{0, 0}, {0.5, 0}, {0, 1}, {0.5, 1}};
    auto alphaSource = MakeImage(1, 1, 1, 1);
    Paint(*alphaSource, [](int32_t, int32_t, int32_t) { return 200u; });
    auto alphaDestination = MakeImage(2, 1, 1, 1);
    Paint(*alphaDestination, [](int32_t, int32_t, int32_t) { return 100u; });
    ZTTMSplineInfo spline;
    ASSERT_EQ(WarpMeshImage(spline, alphaSource, SRect{0, 0, 1, 1}, alphaDestination, points, SRect{0, 0, 2, 1}, 2, 2,
                            true),
              1);
    EXPECT_EQ(ReadPixel(*alphaDestination, 0, 0).alpha, 150u) << "(32 x 200 + 32 x 100) / 64";
    EXPECT_EQ(ReadPixel(*alphaDestination, 1, 0).alpha, 100u) << "uncovered pixels keep their value";

    auto colorSource = MakeImage(1, 1, 1, 33);
    Paint(*colorSource, [](int32_t, int32_t, int32_t ch) { return ch == 0 ? 200u : 60u; });
    auto colorDestination = MakeImage(2, 1, 1, 33);
    ASSERT_EQ(WarpMeshImage(spline, colorSource, SRect{0, 0, 1, 1}, colorDestination, points, SRect{0, 0, 2, 1}, 2, 2,
                            true),
              1);
    // Alpha is weighed by coverage, 200 x 32 / 64 = 100, while the colour sum is divided by the
    // weight that went into it and so stays 60.
    const auto p = ReadPixel(*colorDestination, 0, 0);
    EXPECT_EQ(p.alpha, 100u);
    EXPECT_EQ(p.c[1], 60u) << "colour is the mean of what covered the pixel";

    // Layouts that differ: nothing is drawn.
    auto gray = MakeImage(2, 1, 1, 17);
    EXPECT_EQ(WarpMeshImage(spline, colorSource, SRect{0, 0, 1, 1}, gray, points, SRect{0, 0, 2, 1}, 2, 2, true), 0);
    auto deep = MakeImage(2, 1, 2, 33);
    EXPECT_EQ(WarpMeshImage(spline, colorSource, SRect{0, 0, 1, 1}, deep, points, SRect{0, 0, 2, 1}, 2, 2, true), 0);
}

namespace {

// Each line holds four corners and the four points they map to. With the ninth coefficient fixed
// at 1, u (h6 x + h7 y + 1) = h0 x + h1 y + h2 gives one linear equation for each target
// coordinate, eight for eight unknowns. The raw solution is printed first, then the rounded one:
// h2 and h5, the translations, in steps of 1e-6 and the others in steps of 1e-10.
const char* const kHomographyScript = R"PY(
import sys
import numpy as np
import math
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    P = np.array(v).reshape(8, 2)
    A = []
    b = []
    for i in range(4):
        x, y = P[i]
        u, w = P[4 + i]
        A.append([x, y, 1, 0, 0, 0, -x * u, -y * u]); b.append(u)
        A.append([0, 0, 0, x, y, 1, -x * w, -y * w]); b.append(w)
    h = np.linalg.solve(np.array(A), np.array(b))
    r = [math.floor(h[k] * 1e6 + 0.5) * 1e-6 if k in (2, 5) else math.floor(h[k] * 1e10 + 0.5) * 1e-10 for k in range(8)]
    print(' '.join(repr(float(t)) for t in list(h) + r))
)PY";

// Four points of a convex quadrilateral around (cx, cy), each corner moved by up to `jitter`.
void ConvexQuad(uint32_t seed, double cx, double cy, double rx, double ry, double jitter, SPointD out[4]) {
    // Corners go round the quadrilateral: top left, top right, bottom right, bottom left. The
    // order matters, as swapping the last two gives a crossed shape.
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int32_t i = 0; i < 4; ++i) {
        // A pattern value from 0 to 255 becomes a shift from -jitter to +jitter. The callers keep
        // the jitter to at most half of the smaller radius, 25 against 50 at the widest, which
        // leaves the shape convex.
        const double jx = (PatternValue(seed, i, 0, 1, false) / 255.0 - 0.5) * 2 * jitter;
        const double jy = (PatternValue(seed, i, 1, 2, false) / 255.0 - 0.5) * 2 * jitter;
        out[i] = SPointD{cx + sx[i] * rx + jx, cy + sy[i] * ry + jy};
    }
}

} // namespace

TEST(PerspectiveWarpTest, TheHomographyIsNumpysSolutionRoundedAsStored) {
    std::vector<std::string> lines;
    std::vector<std::vector<SPointD>> cases;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::vector<SPointD> pairs(8);
        ConvexQuad(seed, 50, 40, 40, 30, 12, pairs.data());
        ConvexQuad(seed + 100, 120, 90, 70, 50, 25, pairs.data() + 4);
        std::string line;
        for (const auto& p : pairs) line += Num(p.x) + " " + Num(p.y) + " ";
        lines.push_back(line);
        cases.push_back(pairs);
    }
    const auto answers = testkit::RunPython(kHomographyScript, lines);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto expected = Numbers(answers[i]);
        ASSERT_EQ(expected.size(), 16u);
        double h[8];
        ASSERT_EQ(SolveHomography(cases[i].data(), h), 1) << i;
        for (int32_t k = 0; k < 8; ++k) {
            // The comparison is exact because both sides are rounded the same way, which removes
            // last-digit differences between the two solvers. h2 and h5 are left out of the next
            // check, as rounding to 1e-6 can move them by 5e-7, far more than 1e-9.
            EXPECT_EQ(h[k], expected[8 + k]) << "case " << i << " h" << k;
            if (k != 2 && k != 5) {
                EXPECT_NEAR(h[k], expected[k], 1e-9) << "case " << i << " h" << k;
            }
        }
    }
}

TEST(PerspectiveWarpTest, RoundingRefusalsAndTheVanishingLine) {
    // The source rectangle itself: the identity.
    const SPointD same[8] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}, {0, 0}, {64, 0}, {64, 48}, {0, 48}};
    double h[8];
    ASSERT_EQ(SolveHomography(same, h), 1);
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(h[k], (k == 0 || k == 4) ? 1.0 : 0.0) << k;
    // A translation of 10.0000004 rounds to 10 (1e-6), a factor 0.123456789012 to 0.1234567890 (1e-10).
    const double f = 0.123456789012;
    const SPointD scaled[8] = {{0, 0}, {100 / f, 0}, {100 / f, 10}, {0, 10}, {10.0000004, 0}, {110.0000004, 0},
                               {110.0000004, 10}, {10.0000004, 10}};
    ASSERT_EQ(SolveHomography(scaled, h), 1);
    // The expected value is computed and not written as 0.123456789, because 1234567890 * 1e-10
    // may differ from that literal in the last bit.
    EXPECT_EQ(h[0], std::floor(f * 1e10 + 0.5) * 1e-10);
    EXPECT_EQ(h[2], 10.0);

    // Both must be refused: in the first quadrilateral the first and third sides cross at (5, 5),
    // and in the second three corners lie on y = 0.
    const SPointD bowTie[8] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const SPointD collinear[8] = {{0, 0}, {5, 0}, {10, 0}, {0, 10}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const SPointD* quads : {bowTie, collinear}) {
        double untouched[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(SolveHomography(quads, untouched), 0);
        EXPECT_EQ(untouched[0], 7.0);
        auto source = MakeImage(1, 1, 1, 33);
        auto destination = MakeImage(16, 16, 1, 33);
        EXPECT_EQ(WarpPerspective(destination, source, SRect{0, 0, 1, 1}, quads, destination->GetBounds(), 0, 0), 0);
        EXPECT_FALSE(destination->IsBlockAllocated(0)) << "nothing drawn";
    }

    // The denominator here is 0.01 x + 1. At x = -100 it is 0 and the output keeps its 5; at x =
    // 100 it is 2, and 100 / 2 gives 50.
    const double vanishing[8] = {1, 0, 0, 0, 1, 0, 0.01, 0};
    double x = 5, y = 5;
    EXPECT_EQ(MapPointProjective(vanishing, -100, 3, x, y), 0);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(MapPointProjective(vanishing, 100, 3, x, y), 1);
    EXPECT_EQ(x, 50.0);

    // Near the vanishing line the source position passes 2^31 pixels: counted as outside, never wrapped.
    SProjectiveState state;
    state.xNumerator = int64_t(1) << 62;
    state.denominatorX = -(int64_t(1) << 32) + 3;
    int64_t X = 0, Y = 0;
    EXPECT_EQ(EvaluateFixed(state, X, Y), -1);
    state.denominatorX = -(int64_t(1) << 32);
    EXPECT_EQ(EvaluateFixed(state, X, Y), 0) << "a zero denominator leaves the pixel alone";
    state = SProjectiveState{};
    state.xNumerator = (int64_t(3) << 32) + (int64_t(1) << 31);  // 3.5
    state.yNumerator = -(int64_t(1) << 30);                       // -0.25
    ASSERT_EQ(EvaluateFixed(state, X, Y), 1);
    EXPECT_EQ(X >> 32, 3);
    // Bits 24 to 31 are the top eight bits of the fraction, in 256ths: 0.5 is 128. For -0.25 the
    // floor is -1 and the remainder 0.75, which is 192.
    EXPECT_EQ((X >> 24) & 255, 128);
    EXPECT_EQ(Y >> 32, -1) << "the integer pixel is the floor";
    EXPECT_EQ((Y >> 24) & 255, 192);
}

TEST(PerspectiveWarpTest, TheNearestWarpAgreesWithPillowSamplingAtPixelCentres) {
    // Pillow evaluates its transform at x + 0.5 and y + 0.5. T takes that half pixel off again, so
    // the model evaluates h at the whole coordinates of a destination pixel. Pillow takes eight
    // coefficients and a ninth of 1, so S is divided by its last entry. The fill colour, white
    // with alpha 0, matches what the warp gives to pixels whose source lies outside the image.
    const std::string script = R"PY(
import sys
import numpy as np
from PIL import Image
for line in sys.stdin:
    v = line.split()
    name, W, H = v[0], int(v[1]), int(v[2])
    h = [float(t) for t in v[3:11]]
    src = load_plane(name)
    img = Image.fromarray(src, 'RGBA')
    M = np.array([[h[0], h[1], h[2]], [h[3], h[4], h[5]], [h[6], h[7], 1.0]])
    T = np.array([[1, 0, -0.5], [0, 1, -0.5], [0, 0, 1.0]])
    S = M @ T
    S = S / S[2, 2]
    out = img.transform((W, H), Image.PERSPECTIVE, tuple(S.ravel()[:8]), Image.NEAREST, fillcolor=(255, 255, 255, 0))
    save_plane(name + '-model', np.asarray(out))
    print('done')
)PY";
    for (uint32_t seed : {3u, 9u, 21u}) {
        auto source = MakeImage(64, 48, 1, 33);
        // Alpha is never 0 here, so a copied pixel cannot be mistaken for the fill or for one that
        // was never written.
        Paint(*source, [&](int32_t x, int32_t y, int32_t ch) { return PatternValue(seed, x, y, ch, false) | 1; });
        SPointD quads[8];
        ConvexQuad(seed, 60, 55, 45, 35, 14, quads);
        // The destination corners come first and the image corners last, so h maps a destination
        // pixel back to its source position, which is the direction both samplers need.
        quads[4] = {0, 0};
        quads[5] = {64, 0};
        quads[6] = {64, 48};
        quads[7] = {0, 48};
        double h[8];
        ASSERT_EQ(SolveHomography(quads, h), 1);
        auto destination = MakeImage(120, 110, 1, 33);
        ASSERT_EQ(WarpPerspective(destination, source, SRect{0, 0, 64, 48}, quads, destination->GetBounds(), 0, 0), 1);
        const std::string name = "warp" + std::to_string(seed);
        testkit::WritePlane(name, PlaneOf(*source, source->GetBounds()));
        std::string line = name + " 120 110";
        for (double v : h) line += " " + Num(v);
        const auto answers = testkit::RunPythonWithPlanes(script, {line});
        ASSERT_EQ(answers, std::vector<std::string>{"done"});
        const auto model = testkit::ReadPlane(name + "-model");
        ASSERT_EQ(model.width, 120);
        const auto got = PlaneOf(*destination, destination->GetBounds());
        const SRectD box = QuadBounds(quads, 4);
        // The warp writes the quadrilateral's box and a margin of one pixel, fill included. Pixels
        // beyond it are checked apart, as the model holds the fill there instead of 0.
        const SRect work{int32_t(std::floor(box.left)) - 1, int32_t(std::floor(box.top)) - 1,
                         int32_t(std::ceil(box.right)) + 1, int32_t(std::ceil(box.bottom)) + 1};
        int32_t equal = 0, total = 0, outside = 0;
        for (int32_t y = 0; y < 110; ++y)
            for (int32_t x = 0; x < 120; ++x) {
                const bool inside = x >= work.left && x < work.right && y >= work.top && y < work.bottom;
                const uint8_t* a = got.At(y, x);
                if (!inside) {
                    outside += a[0] | a[1] | a[2] | a[3];  // never touched
                    continue;
                }
                ++total;
                const uint8_t* b = model.At(y, x);
                equal += a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
            }
        EXPECT_EQ(outside, 0) << seed;
        // One pixel in a hundred may differ: where a source position falls almost on the border of
        // two pixels, fixed-point and floating-point arithmetic can pick different sides.
        EXPECT_GE(equal * 100, total * 99) << "seed " << seed << ": " << equal << " of " << total;
    }

    // The quadrilateral of the source rectangle copies the image exactly.
    auto source = MakeImage(64, 48, 1, 33);
    Paint(*source, [](int32_t x, int32_t y, int32_t ch) { return PatternValue(5, x, y, ch, false); });
    auto destination = MakeImage(64, 48, 1, 33);
    const SPointD same[8] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}, {0, 0}, {64, 0}, {64, 48}, {0, 48}};
    ASSERT_EQ(WarpPerspective(destination, source, SRect{0, 0, 64, 48}, same, destination->GetBounds(), 0, 0), 1);
    EXPECT_EQ(PlaneOf(*destination, destination->GetBounds()).bytes, PlaneOf(*source, source->GetBounds()).bytes);
}

TEST(PerspectiveWarpTest, PixelsBeyondTheVanishingLineGetTheFillValue) {
    // The sides meet just below the quadrilateral, inside its one-pixel margin.
    const SPointD quads[8] = {{0, 0.5}, {100, 0.5}, {51, 10.2}, {49, 10.2}, {0, 0}, {64, 0}, {64, 48}, {0, 48}};
    auto source = MakeImage(64, 48, 1, 33);
    Paint(*source, [](int32_t, int32_t, int32_t ch) { return ch == 0 ? 255u : 90u; });
    for (int32_t interpolation : {0, 1, 2}) {
        auto destination = MakeImage(110, 20, 1, 33);
        ASSERT_EQ(WarpPerspective(destination, source, SRect{0, 0, 64, 48}, quads, destination->GetBounds(),
                                  interpolation, 0),
                  1);
        for (int32_t x : {0, 20, 50, 80, 100}) {
            // Colour 255 with alpha 0 is the fill; a pixel that was skipped would still hold 0 in
            // each channel, so the colour check shows the row was written.
            const auto p = ReadPixel(*destination, x, 11);
            EXPECT_EQ(p.alpha, 0u) << interpolation << " x " << x;
            EXPECT_EQ(p.c[0], 255u) << interpolation << " x " << x;
        }
        EXPECT_EQ(ReadPixel(*destination, 50, 3).c[1], 90u) << "inside the quadrilateral";
    }
}
