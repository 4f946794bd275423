// The watercolour rim: its set-up, the worked rim values, the edge distance against scipy's Euclidean
// distance transform, the darkening of 16-bit colour, and the blurred rim spreading outside the stroke.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/tests/BrushPlotTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushplottest;

// The mask starts as whatever Mask16 yields and is then filled and written back whole, so a single
// value covers it and a test punches in the empty pixels it needs.
std::shared_ptr<ZTVOffscreen> AmountMap(int32_t w, int32_t h, uint16_t value) {
    auto m = Mask16(w, h);
    Values16 v = Read16(*m);
    for (auto& x : v.v) x = value;
    Write16(*m, v);
    return m;
}

// Stores one 16-bit amount through a writable lock. It returns void because the ASSERT macros
// leave a function with a bare return; a failed lock therefore ends this helper but not the test
// that called it.
void SetAmount(ZTVOffscreen& map, int32_t x, int32_t y, uint16_t value) {
    ZTVOffscreenAccessor a(&map);
    ASSERT_TRUE(a.LockAll(1));
    ASSERT_TRUE(a.PixelAddress(x, y));
    *reinterpret_cast<uint16_t*>(a.AlphaAddress()) = value;
}

TEST(BrushWaterEdgeTest, SetUpAndWorkedRimValues) {
    ZTBrushWaterEdge edge;
    // A radius of 0 leaves the rim with no width, so SetEnabled(1) does not take hold and
    // IsEnabled stays false.
    edge.SetParameters(0, 1, 0, 0);
    edge.SetEnabled(1);
    EXPECT_FALSE(edge.IsEnabled());
    EXPECT_EQ(edge.GetRadius(), 0);
    // A radius that is not a number must end up as 0 and not as some arbitrary integer.
    edge.SetParameters(std::nan(""), 1, 0, 0);
    EXPECT_EQ(edge.GetRadius(), 0);

    // Distance 1 from an empty pixel, amount 0x8000, alpha power 1, dither entry 0 (at (16, 16)).
    auto map = AmountMap(64, 64, 0x8000);
    // The empty pixel sits directly above (16, 16), which gives the distance of 1.
    SetAmount(*map, 16, 15, 0);
    edge.SetParameters(4, 1, 0, 0);
    edge.SetEnabled(1);
    EXPECT_TRUE(edge.IsEnabled());
    edge.SetImages(map, nullptr, nullptr, SRect{0, 0, 64, 64});
    edge.BeginRect(SRect{0, 0, 64, 64});
    double e = 0;
    ASSERT_TRUE(edge.RimValue(16, 16, e));
    // The amount 32768 times 2.85. The rim value may exceed a full amount; it is not limited at
    // this stage.
    EXPECT_NEAR(e, 93388.8, 1e-6);
    int32_t alpha = 0;
    // Starting from alpha 0, the rim value 93388.8 would overshoot, yet the result stops at
    // 0x8000.
    edge.ApplyToAlpha(16, 16, alpha);
    EXPECT_EQ(alpha, 0x8000);
    // The empty pixel itself and pixels farther than radius + 1 get nothing.
    EXPECT_FALSE(edge.RimValue(16, 15, e));
    // (40, 40) lies about 34.7 pixels from the empty one, far past the reach of 5, so the alpha
    // passed in has to come back untouched.
    alpha = 100;
    edge.ApplyToAlpha(40, 40, alpha);
    EXPECT_EQ(alpha, 100);
    edge.EndRect();

    // Radius 4, alpha power 0.5: reach 5, inner slope 1; distance 3, amount 0x4000, dither 128 (at (17, 16)).
    auto half = AmountMap(64, 64, 0x4000);
    // Three rows above (17, 16), hence the distance of 3.
    SetAmount(*half, 17, 13, 0);
    edge.SetParameters(4, 0.5, 0, 0);
    edge.SetImages(half, nullptr, nullptr, SRect{0, 0, 64, 64});
    edge.BeginRect(SRect{0, 0, 64, 64});
    ASSERT_TRUE(edge.RimValue(17, 16, e));
    // Reach 5 less distance 3 leaves 2, times the slope 1 and the amount 16384; the dither entry
    // 128 contributes the factor 1.0012, giving about 32807.3.
    EXPECT_NEAR(e, 16384 * 2 * 1.0012, 1e-6);
    edge.EndRect();

    // A stroke covering the whole limit rectangle has no rim at its border.
    auto whole = AmountMap(32, 32, 0x8000);
    edge.SetImages(whole, nullptr, nullptr, SRect{0, 0, 32, 32});
    edge.BeginRect(SRect{0, 0, 32, 32});
    // RimValue may still answer true here as long as the value is not positive, so both are tested
    // together. Pixels beyond the limit must not count as empty, or row 0 would get a rim.
    for (int32_t x = 0; x < 32; ++x) EXPECT_FALSE(edge.RimValue(x, 0, e) && e > 0) << x;
    edge.EndRect();
    edge.Reset();
    EXPECT_FALSE(edge.IsEnabled());
}

// Edge distances and largest amounts are collected as text, and Python recomputes both from the
// same plane. The comparison is exact, without a tolerance.
TEST(BrushWaterEdgeTest, DistancesEqualTheDistanceTransform) {
    const int32_t W = 100, H = 90;
    auto map = Mask16(W, H);
    Values16 v = Read16(*map);
    uint32_t seed = 8;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // A fixed seed with unsigned wraparound gives the same mask on each run.
            seed = seed * 1103515245u + 1234567u;
            const double dx = x - 50, dy = y - 45;
            // The ellipse reaches 40 pixels sideways and about 34.6 up and down, so it stays
            // within the limit rectangle. Roughly one pixel in 64 inside it is emptied, which puts
            // edges in the interior as well.
            const bool inside = dx * dx / 1600 + dy * dy / 1200 < 1 && ((seed >> 16) & 63) != 0;
            // Adding 1 keeps filled pixels in 1 to 0x8000; a random 0 would otherwise make an
            // unplanned hole.
            v.At(x, y) = inside ? uint16_t(1 + ((seed >> 8) & 0x7FFF)) : 0;
        }
    Write16(*map, v);
    testkit::WritePlane("amount", ToPlane(v));
    ZTBrushWaterEdge edge;
    // The script works with a whole reach of 6 for this radius of 5.5, and with a window of 13 by
    // 13 pixels for the largest amount.
    edge.SetParameters(5.5, 1, 0, 0);
    const SRect limit{5, 5, 95, 85};
    edge.SetImages(map, nullptr, nullptr, limit);
    edge.BeginRect(limit);
    std::string found;
    for (int32_t y = limit.top; y < limit.bottom; ++y)
        for (int32_t x = limit.left; x < limit.right; ++x) {
            double d = 0;
            int32_t m = 0;
            // Empty pixels are left out, as the script skips them too. A pixel that Python expects
            // but that is missing from the text counts as bad.
            if (v.At(x, y) && edge.EdgeDistance(x, y, d, m)) {
                char buf[64];
                // Seventeen significant digits let a double survive the trip through text
                // unchanged, which the exact comparison in the script depends on.
                std::snprintf(buf, sizeof buf, "%d,%d,%.17g,%d ", x, y, d, m);
                found += buf;
            }
        }
    edge.EndRect();
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys
from scipy.ndimage import distance_transform_edt, maximum_filter
amount = load16('amount', 1)[:, :, 0]
H, W = amount.shape
l, t, r, b = 5, 5, 95, 85
R = 6
inlimit = np.zeros_like(amount, dtype=bool); inlimit[t:b, l:r] = True
nonempty = (amount != 0) | ~inlimit
edt = distance_transform_edt(nonempty)
largest = maximum_filter(np.where(inlimit, amount, 0), size=2 * R + 1, mode='constant', cval=0)
got = {}
for item in sys.stdin.read().split():
    x, y, d, m = item.split(',')
    got[(int(x), int(y))] = (float(d), int(m))
bad = 0
checked = 0
for y in range(t, b):
    for x in range(l, r):
        if amount[y, x] == 0 or edt[y, x] > R: continue
        checked += 1
        g = got.get((x, y))
        if g is None or g[0] != edt[y, x] or g[1] != largest[y, x]: bad += 1
print(bad, checked)
)PY",
                                                  {found});
    ASSERT_EQ(out.size(), 1u);
    std::istringstream s(out[0]);
    int32_t bad = -1, checked = 0;
    s >> bad >> checked;
    EXPECT_EQ(bad, 0);
    // Zero bad pixels would prove nothing if hardly any had been compared.
    EXPECT_GT(checked, 500);
}

TEST(BrushWaterEdgeTest, DarkensSixteenBitColourAndBlursTheRim) {
    // The amount is empty everywhere, so the rim in these checks comes from the edge layer alone.
    auto map = AmountMap(64, 64, 0);
    auto edgeLayer = ZTVOffscreen::Create();
    edgeLayer->InitAlpha(64, 64, 1);
    {
        ZTVOffscreenAccessor a(edgeLayer.get());
        ASSERT_TRUE(a.LockAll(1));
        ASSERT_TRUE(a.PixelAddress(10, 10));
        *a.AlphaAddress() = 255;
    }
    ZTBrushWaterEdge edge;
    edge.SetParameters(4, 1, 0.5, 1.0);
    EXPECT_EQ(edge.GetValueReduction(), 100);
    edge.SetImages(map, nullptr, edgeLayer, SRect{0, 0, 64, 64});
    edge.BeginRect(SRect{0, 0, 64, 64});
    uint32_t red = 0xFF00, green = 0x8000, blue = 0;
    int32_t alpha = 0x8000;
    edge.ApplyToColorPixel(10, 10, red, green, blue, alpha, 2);
    EXPECT_EQ(alpha, 0x8000);
    // The red loss is 12800, which is 50 x 256: the reduction of 100 at a share of one half,
    // scaled to 16 bits. 65280 - 12800 = 52480.
    EXPECT_EQ(red, 52480u);
    // Green shrinks in the same proportion as red, so the hue holds: 32768 x 52480 / 65280 is
    // about 26342.9 and rounds to 26343.
    EXPECT_EQ(green, uint32_t(std::floor(32768.0 * 52480 / 65280 + 0.50000001)));
    EXPECT_EQ(blue, 0u);
    // No rim where the edge layer is empty.
    red = 1000;
    edge.ApplyToColorPixel(30, 30, red, green, blue, alpha, 2);
    EXPECT_EQ(red, 1000u);
    // A gray pixel loses value reduction x share.
    uint32_t gray = 200;
    alpha = 0x8000;
    edge.ApplyToGrayPixel(10, 10, gray, alpha, 1);
    // The share is again one half: 200 - 100 x 0.5 = 150.
    EXPECT_EQ(gray, 150u);
    edge.EndRect();

    // With a colour image the rim takes the edge layer's colour by its share.
    auto colourEdge = ZTVOffscreen::Create();
    colourEdge->InitKind(64, 64, 1, 33);
    {
        ZTVOffscreenAccessor a(colourEdge.get());
        ASSERT_TRUE(a.LockAll(1));
        ASSERT_TRUE(a.PixelAddress(10, 10));
        // The arguments run alpha, blue, green, red, as the expected values below show.
        a.SetPixel(255, 10, 20, 200);
    }
    auto colourImage = ZTVOffscreen::Create();
    colourImage->InitKind(64, 64, 1, 33);
    edge.SetImages(map, colourImage, colourEdge, SRect{0, 0, 64, 64});
    edge.BeginRect(SRect{0, 0, 64, 64});
    // Starting from black makes the result purely the edge colour's half share: red 200 gives 100,
    // green 20 gives 10 and blue 10 gives 5.
    red = green = blue = 0;
    alpha = 0x8000;
    edge.ApplyToColorPixel(10, 10, red, green, blue, alpha, 1);
    EXPECT_EQ(red, 100u);
    EXPECT_EQ(green, 10u);
    EXPECT_EQ(blue, 5u);
    edge.EndRect();

    // A square stroke: the blurred rim reaches outside it, where the amount becomes 1.
    auto stroke = AmountMap(64, 64, 0);
    {
        Values16 v = Read16(*stroke);
        for (int32_t y = 20; y < 40; ++y)
            for (int32_t x = 20; x < 40; ++x) v.At(x, y) = 0x8000;
        Write16(*stroke, v);
    }
    auto blurred = ZTVOffscreen::Create();
    blurred->InitAlpha(64, 64, 1);
    ZTBrushWaterEdge rim;
    rim.SetParameters(3, 1, 0, 2.5);
    rim.SetImages(stroke, nullptr, blurred, SRect{0, 0, 64, 64});
    SRect rect{20, 20, 40, 40};
    EXPECT_EQ(rim.Apply(rect), 3);
    // The rectangle is grown in place by the returned 3 on each side: 20 - 3 = 17 and 40 + 3 = 43.
    EXPECT_EQ(rect, (SRect{17, 17, 43, 43}));
    const Values16 after = Read16(*stroke);
    // One pixel left of the square. The tiny amount marks the pixel as touched, while (10, 30),
    // outside the grown rectangle, stays 0 and the interior keeps its full amount.
    EXPECT_EQ(after.At(19, 30), 1);
    EXPECT_EQ(after.At(10, 30), 0);
    EXPECT_EQ(after.At(30, 30), 0x8000);
    int32_t a = 0;
    // Uses the grown rectangle; with the original one, x = 19 would lie outside the area being
    // drawn.
    rim.BeginRect(rect);
    rim.ApplyToAlpha(19, 30, a);
    EXPECT_GT(a, 0);
    rim.EndRect();
}

// The shapes the radius table runs over: a holed ellipse, a ring, stripes touching the limit, a full cover
// and a lone empty pixel.
uint16_t ShapeAmount(int32_t shape, int32_t x, int32_t y) {
    // The coordinates are hashed in unsigned arithmetic, so overflow is well defined and a pixel's
    // amount does not depend on the order of the calls.
    const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    // Lies in 1 to 0x8000, so empty pixels come from the shapes below and never from the hash.
    const uint16_t v = uint16_t(1 + ((h >> 7) & 0x7FFF));
    const double dx = x - 70, dy = y - 60;
    const double r2 = dx * dx / 2500 + dy * dy / 1600;
    switch (shape) {
    case 0: return r2 < 1 && (h & 31) != 0 ? v : 0;
    case 1: return r2 < 1 && r2 > 0.3 ? v : 0;
    // Bands nine columns wide: 0 to 8 empty, 9 to 26 filled, 27 to 35 empty and so on, with rows 0
    // to 3 empty throughout.
    case 2: return (x / 9) % 3 != 0 && y > 3 ? v : 0;
    case 3: return 0x8000;
    default: return x == 40 && y == 33 ? 0 : v;
    }
}

// An FNV-1a step over the eight bytes, lowest first. Shifting instead of reading memory keeps the
// hash independent of the machine's byte order.
uint64_t Mix(uint64_t hash, uint64_t value) {
    for (int32_t i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
    return hash;
}

// One row of the table: a shape for ShapeAmount, a radius, the limit rectangle and the two
// expected hashes. A mismatch tells that some pixel changed, not which one.
struct SWaterEdgeCase {
    int32_t shape;
    double radius;
    SRect limit;
    uint64_t distances; // today's answers, row by row as the compositor asks
    uint64_t edge;      // today's blurred rim layer
};

TEST(BrushWaterEdgeTest, RadiusTableKeepsTodaysPixels) {
    const int32_t W = 150, H = 130;
    // The radii run from 1 to 1000, the latter far larger than the map, and the last limit sticks
    // out of the map on all four sides.
    const SWaterEdgeCase cases[] = {
        {0, 1, {0, 0, W, H}, 0x677e951542f4993aull, 0x87df0e8cb6b5faa2ull},
        {0, 2.5, {4, 6, 140, 120}, 0xad1d94d0d0a9f961ull, 0x73b286658a6a1cafull},
        {0, 10, {0, 0, W, H}, 0x8e5ea78ea0e5fcc2ull, 0xc5d2529daf050ae6ull},
        {0, 33.3, {10, 0, W, 100}, 0xc1b93b374c5455cdull, 0xe554d14bdb29a933ull},
        {1, 4, {0, 0, W, H}, 0x705f652b9d232434ull, 0xd9db9842cdb6b31eull},
        {1, 17, {20, 15, 130, 110}, 0x4efa40c83cc8cae7ull, 0x19f50b2d0befdbaaull},
        {1, 70, {0, 0, W, H}, 0x6dffd0fb8fccbaa5ull, 0xbbf169a629ddfaebull},
        {2, 3, {0, 0, W, H}, 0x3b49ca995d0df5ddull, 0x4438d27acb90aec3ull},
        {2, 12.25, {5, 5, 120, 100}, 0x80dbfd28ef1cdadeull, 0xaad797ab7f6e8fe1ull},
        {3, 6, {0, 0, W, H}, 0x47d020bbd5e6f145ull, 0xebf5115bb5bf6ea5ull},
        {3, 20, {30, 30, 110, 90}, 0x118759e2f912b3c5ull, 0xebf5115bb5bf6ea5ull},
        {4, 5, {0, 0, W, H}, 0xcf1d39499338c20full, 0x94c177e95d9ae903ull},
        {4, 1000, {0, 0, W, H}, 0x0d1e3ef5b046a6cbull, 0x99ab038df9755f73ull},
        {0, 8, {-20, -10, W + 30, H + 5}, 0x906dcb006e893da1ull, 0x89a589c8c35c1d99ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " radius " << c.radius);
        auto map = Mask16(W, H);
        Values16 v = Read16(*map);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) v.At(x, y) = ShapeAmount(c.shape, x, y);
        Write16(*map, v);
        ZTBrushWaterEdge edge;
        edge.SetParameters(c.radius, 0.7, 0.3, 0);
        edge.SetImages(map, nullptr, nullptr, c.limit);
        // Deliberately not aligned with the map or the limits, so several cases also ask about
        // pixels outside their limit rectangle.
        const SRect rect{3, 2, W - 7, H - 1};
        const int32_t R = edge.GetRadius();
        uint64_t hash = 14695981039346656037ull;
        edge.BeginRect(rect);
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                double d = 0;
                int32_t m = 0;
                const bool found = edge.EdgeDistance(x, y, d, m);
                // The answer itself is hashed even when it is false; otherwise a pixel could move
                // to another place without changing the result.
                hash = Mix(hash, found);
                if (!found) continue;
                uint64_t bits = 0;
                // Hashing the bit pattern catches a difference in the last digit of the distance.
                std::memcpy(&bits, &d, sizeof bits);
                hash = Mix(hash, bits);
                // Without an empty pixel in the window the rim is nothing whatever the largest amount.
                if (d < R + 1) hash = Mix(hash, uint64_t(m));
            }
        edge.EndRect();

        auto layer = ZTVOffscreen::Create();
        layer->InitAlpha(W, H, 1);
        // This pass comes after the distance pass because Apply can write amounts into the map,
        // which would alter the distances.
        ZTBrushWaterEdge blurred;
        blurred.SetParameters(c.radius, 0.01, 0.3, 1.5);
        blurred.SetImages(map, nullptr, layer, c.limit);
        SRect area{12, 9, W - 20, H - 4};
        blurred.Apply(area);
        uint64_t edgeHash = 14695981039346656037ull;
        {
            ZTVOffscreenAccessor a(layer.get());
            ASSERT_TRUE(a.LockAll(0));
            // The whole layer is hashed, not just the area, so rim pixels that spill outside it
            // show up too. A pixel without an address counts as 0.
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) edgeHash = Mix(edgeHash, a.PixelAddress(x, y) ? *a.AlphaAddress() : 0);
        }
        EXPECT_EQ(hash, c.distances);
        EXPECT_EQ(edgeHash, c.edge);
    }
}

} // namespace
