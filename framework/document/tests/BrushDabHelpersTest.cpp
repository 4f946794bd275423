// The companions of dab plotting: hardness tables, the brush blur, the brush texture, the polygon fill,
// the colour average and the scratch images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushBlur.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushHardnessEffect.h"
#include "framework/document/brush/ZTBrushOffscreenSet.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/document/brush/ZTDrawVectorFill.h"
#include "framework/document/tests/BrushPlotTestKit.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/foundation/ZTException.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushplottest;

// Gives 15-bit values, 0 to 32767, from a seed the caller owns, so a test that starts from the
// same seed draws the same data on each run. The multiplication wraps modulo 2^32, and the result
// comes from the upper bits because the low bits of such a generator repeat after short periods.
// Adding or reordering a call shifts everything drawn after it.
uint32_t Next(uint32_t& seed) {
    seed = seed * 1103515245u + 1234567u;
    return (seed >> 16) & 0x7FFF;
}

// ---- Hardness ----

TEST(BrushHardnessTest, TablesEqualTheProfileFormulas) {
    std::vector<std::string> lines;
    // The model works with a = 1.3 * h - 0.3 and takes another branch when a is not positive. 0.0
    // and 0.1 lie below that point, 0.3 / 1.3 lands on it up to rounding, and the other three lie
    // above.
    const double hardnesses[] = {0.0, 0.1, 0.3 / 1.3, 0.5, 0.9, 0.99};
    int32_t n = 0;
    for (int32_t kind : {0, 1}) {
        for (double h : hardnesses) {
            // The argument is the power of two of the side: 7 gives the 128 by 128 table read
            // below and fixed as N in the script.
            ZTBrushHardnessEffect effect(7);
            effect.SetHardness(h, kind);
            ASSERT_TRUE(effect.HasTable());
            testkit::Plane p = testkit::MakePlane(128, 128, 4);
            for (int32_t i = 0; i < 128 * 128; ++i) {
                // Kind 0 is held in 16 bits and kind 1 needs more: the model scales it by 32768 /
                // (1 - a), so the centre at hardness 0.5 is 50412 and at 0.99 about 2.5 million.
                // Both are widened to 32 bits so that the script can load them alike.
                const uint32_t v = kind ? uint32_t(effect.UnclampedTable()[i]) : effect.ClampedTable()[i];
                // The lowest byte goes first whatever the host's byte order, since the script
                // views the plane as '<u4'.
                for (int32_t b = 0; b < 4; ++b) p.bytes[size_t(i) * 4 + b] = uint8_t(v >> (8 * b));
            }
            const std::string name = "table" + std::to_string(n++);
            testkit::WritePlane(name, p);
            char buf[96];
            // 17 significant digits bring a double back exactly, so the model computes from the
            // same hardness and a mismatch cannot come from the text.
            std::snprintf(buf, sizeof buf, "%s %d %.17g", name.c_str(), kind, h);
            lines.push_back(buf);
        }
    }
    // The model treats cell (j, k) as the squared distance D = (j² + k²) / N², with the dab's edge
    // at D = 1. For kind 0 at hardness 0.5, a is 0.35: the value is 32768 while D is below 0.1225,
    // then follows two parabola pieces that meet at distance 0.675, where both give 16384. Values
    // are truncated, not rounded, and the comparison is exact.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
import numpy as np
N = 128
j, k = np.meshgrid(np.arange(N), np.arange(N), indexing='ij')
D = (j * j + k * k).astype(np.float64) / float(N * N)
for line in sys.stdin:
    name, kind, h = line.split()
    kind = int(kind); H = float(h)
    got = load_plane(name).view('<u4').reshape(N, N).astype(np.int64)
    a = 1.3 * H - 0.3
    with np.errstate(all='ignore'):
        e = np.sqrt(D)
        if kind == 0:
            b = a * a if a > 0 else 0.0
            f = (e - a) / (1 - a)
            inner = np.trunc(32768 * (1 - 2 * f * f))
            outer = np.trunc(32768 * (2 * (1 - f) * (1 - f)))
            v = np.where(e < 1 - (1 - a) / 2, inner, outer)
            v = np.where(D < b, 32768, v)
            v = np.where(D >= 1, 0, v)
        else:
            g = 32768 / (1 - a) if a > 0 else 32768.0
            S = np.where(e < 0.5, 1 - 2 * e * e, 2 * (1 - e) * (1 - e))
            v = np.trunc(np.minimum(g * S, 2147483647.0))
            v = np.where(D >= 1, 0, v)
    want = np.clip(v, 0, None).astype(np.int64)
    print(int((want != got).sum()), int(got[0, 0]))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        // An empty answer line leaves the -1 in place, so it counts as a failure and not as zero
        // mismatches.
        int32_t mismatches = -1, centre = -1;
        s >> mismatches >> centre;
        EXPECT_EQ(mismatches, 0) << lines[i];
    }
}

// The steps share one effect and build on each other: first no table exists, then one is built and
// kept, and finally it is placed and looked up. Moving a step changes what the later expectations
// mean.
TEST(BrushHardnessTest, SettingAndLookups) {
    ZTBrushHardnessEffect effect(10);
    EXPECT_EQ(effect.GetSide(), 1024);
    // A hardness this close to 1 is stored as exactly 1.0, and no table is built for it. Tables
    // are therefore made on demand in SetHardness, not in the constructor.
    effect.SetHardness(0.99999999, 0);
    EXPECT_EQ(effect.GetHardness(), 1.0);
    EXPECT_FALSE(effect.HasTable());
    effect.SetHardness(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(effect.GetHardness(), 1.0);
    effect.SetHardness(0.5, 0);
    ASSERT_TRUE(effect.HasTable());
    const uint16_t* table = effect.ClampedTable();
    EXPECT_EQ(table[0], 0x8000);
    // Nothing is rebuilt for a change of 5e-9: the table stays where it was.
    effect.SetHardness(0.5 + 5e-9, 0);
    EXPECT_EQ(effect.ClampedTable(), table);
    // The stored hardness also stays at the old value, so it keeps describing the table that is
    // held.
    EXPECT_EQ(effect.GetHardness(), 0.5);
    effect.SetHardness(0.99999999, 0);
    EXPECT_EQ(effect.GetHardness(), 1.0);
    // Going to hardness 1.0 after a table was built still leaves a readable table whose centre is
    // full.
    EXPECT_EQ(effect.ClampedTable()[0], 0x8000);

    // Back to a soft profile, since the lookups below need a slope between centre and edge.
    effect.SetHardness(0.5, 0);
    effect.Place(100, 50, 10);
    // Row 50 runs through the centre (100, 50), so the distance along it is just the difference in
    // x. The row has to be set before LookupCircular is asked for an x.
    ASSERT_TRUE(effect.SetRowCircular(50));
    EXPECT_EQ(effect.LookupCircular(100), 0x8000);
    // Beyond the radius the table is left: 0.
    EXPECT_EQ(effect.LookupCircular(111), 0);
    EXPECT_EQ(effect.LookupCircular(89), 0);
    // 95 is 5 pixels from the centre, half the radius. At hardness 0.5 the full core ends at 0.35
    // of the radius, 3.5 pixels, so this point lies on the slope, at about 0.89 of full by the
    // profile formula.
    EXPECT_GT(effect.LookupCircular(95), 0);
    EXPECT_LT(effect.LookupCircular(95), 0x8000);
    // Rows 61 and 39 are 11 away from the centre row with a radius of 10, so the dab does not
    // touch them and the call returns false. The last row is 100050 away, a distance whose square
    // no longer fits in 32 bits.
    EXPECT_FALSE(effect.SetRowCircular(61));
    EXPECT_FALSE(effect.SetRowCircular(39));
    EXPECT_FALSE(effect.SetRowCircular(-100000));

    // Tiny, huge or absent radii and thicknesses stay inside the table.
    for (double radius : {1e-300, 0.0, -3.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        // The lookup results are dropped on purpose: what counts is that no index leaves the
        // table. The x values of two thousand million on either side strain the conversion to a
        // table index as much as the odd radii do.
        effect.Place(100, 50, radius);
        effect.SetOrientation(1e-300, 0.5, 0.8);
        effect.SetRowElliptic(50);
        for (int32_t x : {-2000000000, 0, 100, 2000000000}) (void)effect.LookupElliptic(x);
        if (effect.SetRowCircular(50))
            for (int32_t x : {-2000000000, 0, 100, 2000000000}) (void)effect.LookupCircular(x);
    }

    // A table that cannot be had is reported as code 400.
    ZTBrushHardnessEffect huge(20);
    // Order 20 would mean a side of 2^20 and so 2^40 cells. The constructor still succeeds,
    // because the table is only requested by SetHardness, and that is where the exception is
    // expected.
    EXPECT_EQ(brushtest::ExceptionCode([&] { huge.SetHardness(0.5, 0); }), 400);
    // After the failure the effect reports no table, so no half-made one is left for a caller to
    // use.
    EXPECT_FALSE(huge.HasTable());
}

// ---- Blur ----

TEST(BrushBlurTest, BoxMeansEqualTheModel) {
    const int32_t W = 120, H = 100;
    auto work = ZTVOffscreen::Create();
    work->InitKind(W, H, 2, 33);
    Values16 values = Read16(*work);
    uint32_t seed = 11;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Opaque, transparent and partly covered regions.
            const uint32_t r = Next(seed);
            // The first 30 columns are opaque and the rest of the top 20 rows is transparent.
            // Elsewhere about a quarter of the pixels have alpha 0 and the others a random even
            // alpha, so that weighted means, full sums and empty sums all occur.
            uint16_t a = x < 30 ? 0xFFFF : y < 20 ? 0 : uint16_t(r % 4 == 0 ? 0 : Next(seed) * 2);
            values.At(x, y, 0) = a;
            for (int32_t c = 1; c <= 3; ++c) values.At(x, y, c) = uint16_t(Next(seed) * 2 + (Next(seed) & 1));
        }
    Write16(*work, values);
    // The model reads the same values the image was given, so this has to be written before the
    // script runs.
    testkit::WritePlane("work", ToPlane(values));
    ZTBrushBlur blur;
    // The bitmap side of 64 is repeated as n in the script; both must change together, because
    // windows are placed relative to that side.
    ASSERT_TRUE(blur.Allocate(64, 33));
    std::vector<std::string> lines;
    std::string got;
    struct Step {
        SRect rect;
        int32_t radius;
        double ratio;
    };
    // The order matters, since a step mixes with the pixels the step before left in the bitmap.
    // Windows are centred there: the first, 40 wide, takes columns 12 to 51 and the second, 42
    // wide, columns 11 to 52, so its two outer columns have no previous value and stay unmixed.
    // The last window hangs over the image's edge and is cut to 20 by 20.
    const Step steps[] = {{{10, 10, 50, 60}, 3, 0.0}, {{20, 15, 62, 57}, 5, 0.4}, {{25, 18, 70, 60}, 0, 0.7},
                          {{5, 0, 40, 30}, 0, 0.0}, {{100, 80, 140, 130}, 2, 0.25}};
    for (const auto& s : steps) {
        // The model turns the ratio into a share of 32768 for the old pixels: 0.4 becomes 13107,
        // and 0 means the previous window is not mixed in at all.
        blur.SetMixRatio(s.ratio);
        ASSERT_EQ(blur.Sample(*work, s.rect, s.radius), 1);
        const SRect cur = blur.GetCurrentRect();
        char buf[160];
        std::snprintf(buf, sizeof buf, "%d %d %d %d %d %.17g", s.rect.left, s.rect.top, s.rect.right, s.rect.bottom,
                      s.radius, s.ratio);
        lines.push_back(buf);
        (void)cur;
        std::string step;
        SRect area = s.rect;
        // Only the part inside the image has pixels to compare; the script cuts its window in the
        // same way, which keeps both texts equally long.
        area.Intersect(work->GetBounds());
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x) {
                // PixelAt takes image coordinates, not bitmap ones, and points to blue, green,
                // red, alpha. That differs from the image's own order, where alpha comes first.
                const uint16_t* p = blur.PixelAt(x, y);
                ASSERT_NE(p, nullptr);
                step += std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                        std::to_string(p[3]) + " ";
            }
        got += step + "\n";
    }
    // A window wholly outside the image is reported by 0, as there is nothing to sample.
    EXPECT_EQ(blur.Sample(*work, SRect{500, 500, 520, 520}, 3), 0);
    // The model blurs along rows, then along columns, within the cut window, so near its border
    // fewer pixels are counted. Colour is weighted by alpha, and a sum of zero alpha gives white
    // with alpha 0. The alpha sum counts as full at r * 131070 + 65535, which is (2r + 1) * 65535:
    // 458745 for radius 3. Radius 0 has its own mixing rule, with weights taken from the source
    // alpha.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys
from scipy.ndimage import correlate1d
img = load16('work', 5)
H, W = img.shape[:2]
# Bitmap pixels: blue, green, red, alpha; the image's channels: alpha, then blue, green, red, unused.
px = np.stack([img[:, :, 1], img[:, :, 2], img[:, :, 3], img[:, :, 0]], axis=2)
n = 64
R = np.zeros((n, n, 4), dtype=np.int64)
prev = None
def box(src, r, axis):
    a = src[:, :, 3]
    k = np.ones(2 * r + 1, dtype=np.int64)
    cnt = correlate1d(np.ones_like(a), k, axis=axis, mode='constant', cval=0)
    sa = correlate1d(a, k, axis=axis, mode='constant', cval=0)
    out = np.zeros_like(src)
    full = r * 131070 + 65535
    with np.errstate(all='ignore'):
        alpha = np.where(sa >= full, 65535, (sa + cnt // 2) // cnt)
        for c in range(3):
            sc = correlate1d(a * src[:, :, c], k, axis=axis, mode='constant', cval=0)
            out[:, :, c] = np.where(sa == 0, 65535, (sc + sa // 2) // np.where(sa == 0, 1, sa))
    out[:, :, 3] = np.where(sa == 0, 0, alpha)
    return out
for line in sys.stdin:
    l, t, r_, b, radius, ratio = line.split()
    l, t, r_, b, radius = int(l), int(t), int(r_), int(b), int(radius)
    c = min(max(int(float(ratio) * 32768 + 0.50000001), 0), 32768)
    ox = l - ((n + l - r_) >> 1); oy = t - ((n + t - b) >> 1)
    L, T, Rr, B = max(l, 0), max(t, 0), min(r_, W), min(b, H)
    cur = (L - ox, T - oy, Rr - ox, B - oy)
    S = px[T:B, L:Rr]
    if radius:
        blurred = box(box(S, radius, 1), radius, 0)
    else:
        blurred = S.copy()
    out = blurred.copy()
    for yy in range(B - T):
        for xx in range(Rr - L):
            bx, by = cur[0] + xx, cur[1] + yy
            inside = prev is not None and prev[0] <= bx < prev[2] and prev[1] <= by < prev[3]
            if not inside or c == 0: continue
            o = R[by, bx]
            if radius:
                An, Ao = blurred[yy, xx, 3], o[3]
                v = o.copy()
                v[3] = (c * Ao + (32768 - c) * An) >> 15
                if An != 0:
                    for ch in range(3):
                        v[ch] = (c * o[ch] + (32768 - c) * blurred[yy, xx, ch]) >> 15 if Ao != 0 else blurred[yy, xx, ch]
                out[yy, xx] = v
            else:
                s = S[yy, xx]; l_ = s[3]; Ao = o[3]
                m = (c * Ao + l_ * (32768 - c)) >> 15
                v = o.copy()
                if l_ != 0 and Ao == 0:
                    v[:3] = s[:3]
                elif l_ != 0 and m != 0:
                    w = l_ * (32768 - c) // m
                    for ch in range(3): v[ch] = (w * s[ch] + (32768 - w) * o[ch]) >> 15
                v[3] = m
                out[yy, xx] = v
    R[cur[1]:cur[3], cur[0]:cur[2]] = out
    prev = cur
    print(' '.join('%d,%d,%d,%d' % tuple(R[cur[1] + yy, cur[0] + xx]) for yy in range(B - T) for xx in range(Rr - L)) + ' ')
)PY",
                                                  lines);
    std::string want;
    for (const auto& l : out) want += l + "\n";
    // Comparing inside EXPECT_TRUE keeps a failure to one short message; EXPECT_EQ would print
    // both texts with thousands of pixels.
    EXPECT_TRUE(got == want) << "the blurred pixels differ from the model";
}

// Colour is the same everywhere and only alpha changes, at x = 20. A mean over opaque pixels must
// then return the input exactly, and any other colour can only come from the rule for empty
// windows.
TEST(BrushBlurTest, UniformAndEmptyWindows) {
    auto work = ZTVOffscreen::Create();
    work->InitKind(40, 40, 2, 33);
    Values16 v = Read16(*work);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            v.At(x, y, 0) = x < 20 ? 0xFFFF : 0;
            v.At(x, y, 1) = 1000;
            v.At(x, y, 2) = 2000;
            v.At(x, y, 3) = 3000;
        }
    Write16(*work, v);
    ZTBrushBlur blur;
    ASSERT_TRUE(blur.Allocate(32, 33));
    // Without mixing, the second sample below cannot pick up pixels of the first.
    blur.SetMixRatio(0);
    ASSERT_EQ(blur.Sample(*work, SRect{0, 0, 10, 10}, 4), 1);
    const uint16_t* p = blur.PixelAt(5, 5);
    EXPECT_EQ(p[0], 1000);
    EXPECT_EQ(p[1], 2000);
    EXPECT_EQ(p[2], 3000);
    EXPECT_EQ(p[3], 0xFFFF);
    // With radius 4 the box reaches back to x = 22 at most, still right of the opaque half, so the
    // alpha sum is 0 throughout.
    ASSERT_EQ(blur.Sample(*work, SRect{26, 0, 36, 10}, 4), 1);
    p = blur.PixelAt(30, 5);
    // The stored blue of 1000 has no weight where alpha is 0, so the result is white and not 1000.
    EXPECT_EQ(p[0], 0xFFFF);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(blur.PixelAt(300, 5), nullptr);
}

// ---- Texture ----

TEST(BrushTextureTest, SamplingAndCompositeKindsEqualTheModel) {
    brushtest::BrushFile file;
    // Sides that are unequal and not powers of two show up swapped axes and wrapping by bit mask,
    // which a square 32 by 32 texture would hide.
    const int32_t TW = 37, TH = 23;
    auto pixels = RandomAlpha8(TW, TH, 5, "texture");
    auto pattern = ZTBrushPatternImage::Create(file.owner);
    pattern->SetImage(pixels);
    std::vector<std::string> lines;
    std::vector<int32_t> got;
    uint32_t seed = 9;
    // The two scales choose the two ways of sampling: up to 1 the model takes a single texel,
    // above 1 it blends four neighbours.
    for (double scale : {1.0, 1.01}) {
        // 30 and -330 are the same angle, so the negative one tests the wrapping into 0 to 360.
        for (double rotation : {0.0, 30.0, -330.0}) {
            // Bit 0x100 takes the texel as it is instead of inverted, and bit 0x200 measures it
            // from the texture's mean; the four values cover both bits in all combinations.
            for (uint32_t flags : {0x1u, 0x101u, 0x201u, 0x301u}) {
                // Kinds 0 to 4 each have a formula in the model; 5 has none and returns the input,
                // limited to the valid range.
                for (int32_t kind = 0; kind <= 5; ++kind) {
                    SBrushTextureSetting setting;
                    setting.pattern = pattern;
                    setting.flag = flags;
                    setting.composite = kind;
                    setting.scale = scale;
                    setting.rotate = rotation;
                    // The offsets are rounded to whole pixels, halves away from zero: 2.6 becomes
                    // 3 and -3.4 becomes -3. With the origin (5, -7) the model shifts by 5 - 3 = 2
                    // and -7 + 3 = -4.
                    setting.offsetX = 2.6;
                    setting.offsetY = -3.4;
                    ZTDrawBrushTexture texture;
                    texture.Setup(setting, 5, -7);
                    // Yields 0.1, 0.5 or 0.9, which the model truncates to 102, 512 or 921 parts
                    // of 1024 when bit 0x200 is off.
                    const double density = (Next(seed) % 3) * 0.4 + 0.1;
                    const int32_t strength = int32_t(Next(seed));
                    texture.Begin(density, strength);
                    char buf[160];
                    // The mean goes to the script as an input, so GetMean must be read after Setup
                    // has taken the pattern; the script does not work it out from the texels.
                    std::snprintf(buf, sizeof buf, "%.17g %.17g %u %d %.17g %d %d", scale, rotation, flags, kind,
                                  density, strength, texture.GetMean());
                    std::string line = buf;
                    for (int32_t i = 0; i < 60; ++i) {
                        const int32_t x = int32_t(Next(seed) % 400) - 200, y = int32_t(Next(seed) % 300) - 150;
                        // Every seventh value is lifted by 0x8000 to lie beyond full coverage, so
                        // that the upper limit is reached: results above 0x7FFF become 0x8000.
                        const int32_t a = int32_t(Next(seed)) + (i % 7 == 0 ? 0x8000 : 0);
                        got.push_back(texture.Apply(a, x, y));
                        line += " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(a);
                    }
                    texture.End();
                    lines.push_back(line);
                }
            }
        }
    }
    // Positions are stepped in fixed point with 32 fraction bits, and sine and cosine come from a
    // one-degree table with linear interpolation, so an exact sine would not match to the last
    // bit. Negative positions wrap because the shift rounds down and Python's modulo is not
    // negative for a positive divisor. A texel of 255 widens to (255 * 257 + 1) >> 1 = 32768,
    // exactly full, and 0 stays 0.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys, math
tex = load_plane('texture')[:, :, 0].astype(int)
TH, TW = tex.shape
T = [math.sin(i * math.pi / 180.0) for i in range(452)]
def sincos(a):
    i = int(a); f = a - i
    return T[i] + f * (T[i + 1] - T[i]), T[i + 90] + f * (T[i + 91] - T[i + 90])
def wrap(a):
    a = math.fmod(a, 360.0)
    if a < 0: a += 360
    if a >= 360: a -= 360
    return a
def rnd(v): return int(v + 0.50000001) if v >= 0 else int(v - 0.50000001)
for line in sys.stdin:
    f = line.split()
    scale, rot, flags, kind, density, strength, mean = float(f[0]), float(f[1]), int(f[2]), int(f[3]), float(f[4]), int(f[5]), int(f[6])
    S, C = sincos(wrap(360 - wrap(rot)))
    e = scale
    m2 = int(C * 4294967296.0 / e); m1 = int(S * 4294967296.0 / e)
    ox = 5 - rnd(2.6); oy = -7 - rnd(-3.4)
    keep = flags & 0x100; meanrel = flags & 0x200
    D = int(density * 10 * 1024) if meanrel else int(density * 1024)
    out = []
    for item in f[7:]:
        x, y, a = [int(v) for v in item.split(',')]
        X, Y = x + ox, y + oy
        U = X * m2 - Y * m1; V = X * m1 + Y * m2
        c = (U >> 32) % TW; r = (V >> 32) % TH
        if scale > 1:
            fu = (U >> 24) & 0xFF; fv = (V >> 24) & 0xFF
            c1 = (c + 1) % TW; r1 = (r + 1) % TH
            t = (tex[r, c] * (256 - fu) * (256 - fv) + tex[r, c1] * fu * (256 - fv) + tex[r1, c] * (256 - fu) * fv + tex[r1, c1] * fu * fv) >> 16
        else:
            t = tex[r, c]
        if not keep: t = 255 - t
        fv_ = (t * 257 + 1) >> 1
        if meanrel: g = min(max(mean + (((fv_ - mean) * D) >> 10), 0), 32768)
        else: g = (fv_ * D) >> 10
        h = 32768 - g
        if kind == 0: res = (a * ((mean if meanrel else 0x4000) - g + 0x8000)) >> 15
        elif kind == 1: res = (a * h) >> 15
        elif kind == 2: res = a - (((g * strength) >> 15) if meanrel else g)
        elif kind == 3: res = min(a, ((h * strength) >> 15) if meanrel else h)
        elif kind == 4: res = ((((a - 0x4000) * D) >> 10) - ((g * strength) >> 15) + 0x4000) if meanrel else (((a * (D + 1024)) >> 10) - g)
        else: res = a
        res = 0 if res < 0 else (0x8000 if res > 0x7FFF else res)
        out.append(str(res))
    print(' '.join(out))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    // Runs through the results of all lines in one go, since got is a flat list in the order the
    // lines were made.
    size_t k = 0;
    int32_t failures = 0;
    for (size_t i = 0; i < out.size() && failures < 5; ++i) {
        std::istringstream s(out[i]);
        for (int32_t want; s >> want; ++k)
            if (got[k] != want && failures++ < 5) ADD_FAILURE() << lines[i].substr(0, 60) << ": " << got[k] << " vs " << want;
    }
    // Catches answers that are too few, and is also reported when the loop stopped early after
    // five mismatches.
    EXPECT_EQ(k, got.size());
}

TEST(BrushTextureTest, EdgeValues) {
    brushtest::BrushFile file;
    auto pixels = ZTVOffscreen::Create();
    pixels->InitAlpha(4, 4, 1);
    auto pattern = ZTBrushPatternImage::Create(file.owner);
    pattern->SetImage(pixels);
    SBrushTextureSetting setting;
    setting.pattern = pattern;
    // Without bit 0x100 the texel is inverted, so these empty pixels act as full texture.
    setting.flag = 1;
    setting.composite = 3;
    ZTDrawBrushTexture texture;
    texture.Setup(setting, 0, 0);
    texture.Begin(0.0, 0x8000);
    // Density 0: g = 0, and kind 3 gives min(a, 0x8000).
    EXPECT_EQ(texture.Apply(1234, 1, 1), 1234);
    texture.End();
    setting.composite = 2;
    texture.Setup(setting, 0, 0);
    texture.Begin(1.0, 0x8000);
    // A texel of 0 inverted: f = 32768, and a - g never goes below 0.
    EXPECT_EQ(texture.Apply(1234, -3, -9), 0);
    texture.End();
    // A scale, offsets and a rotation that are not numbers, and no pattern at all, give no undefined results.
    setting.scale = std::numeric_limits<double>::quiet_NaN();
    setting.rotate = std::numeric_limits<double>::infinity();
    setting.offsetX = 1e300;
    texture.Setup(setting, 0, 0);
    texture.Begin(std::numeric_limits<double>::quiet_NaN(), 0x8000);
    (void)texture.Apply(100, 2000000000, -2000000000);
    texture.End();
    // With no pattern there is no texel to fetch, and Sample has to answer 0 instead of reaching
    // for an image.
    setting.pattern.reset();
    texture.Setup(setting, 0, 0);
    texture.Begin(1.0, 0x8000);
    EXPECT_EQ(texture.Sample(3, 3), 0);
    texture.End();
}

// ---- Polygon fill ----

struct FillCase {
    // The name is also the start of the plane's name and the first word of the script's line, so
    // it must hold no blanks. The script compares with cairo's fill without anti-aliasing only for
    // names beginning with "square" or "star".
    std::string name;
    // The outline is closed by itself: the last point joins the first and is not repeated.
    std::vector<SPointD> points;
};

// All outlines stay inside the 300 by 290 mask, so that neither the fill nor the models have to
// cut them. The shapes go from whole-number edges to dense outlines with 10000 corners.
std::vector<FillCase> FillCases() {
    std::vector<FillCase> cases;
    cases.push_back({"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
    FillCase star{"star", {}};
    for (int32_t i = 0; i < 5; ++i) {
        // Steps of 144 degrees join every second corner of a pentagon. The middle is enclosed
        // twice, so the even-odd rule leaves it empty where a winding rule would fill it.
        const double a = i * 4 * 3.14159265358979 / 5 - 1.5707963;
        star.points.push_back({150.3 + 120 * std::cos(a), 140.7 + 120 * std::sin(a)});
    }
    cases.push_back(star);
    uint32_t seed = 77;
    FillCase crossing{"crossing", {}};
    // Braced values are evaluated from left to right, so x takes the first draw and y the second.
    // x stays within 5 to 294.99 and y within 3 to 272.99.
    for (int32_t i = 0; i < 12; ++i) crossing.points.push_back({5 + Next(seed) % 29000 / 100.0, 3 + Next(seed) % 27000 / 100.0});
    cases.push_back(crossing);
    FillCase many{"many", {}};
    for (int32_t i = 0; i < 10000; ++i) {
        const double a = i * 2 * 3.14159265358979 / 10000;
        // The radius jumps at random between 60 and 129.93, and the angle runs 7 times round in x
        // but 3 times in y, so the outline crosses itself all over.
        const double r = 60 + 70 * ((Next(seed) % 1000) / 1000.0);
        many.points.push_back({150 + r * std::cos(a * 7), 140 + r * std::sin(a * 3)});
    }
    cases.push_back(many);
    FillCase simple{"simple", {}};
    for (int32_t i = 0; i < 10000; ++i) {
        const double a = i * 2 * 3.14159265358979 / 10000;
        // The radius stays between 75 and 125 and there is one per angle, so this outline has as
        // many corners as the one above but does not cross itself.
        const double r = 100 + 20 * std::sin(a * 17) + 5 * std::cos(a * 131);
        simple.points.push_back({151.2 + r * std::cos(a), 139.9 + r * std::sin(a)});
    }
    cases.push_back(simple);
    return cases;
}

// Without anti-aliasing, pixel centres (x + 0.501, y + 0.501 after the shift) against a numpy even-odd
// crossing test, on every pixel whose centre lies 0.004 or more from the outline; the square and the star
// also against cairo's fill without anti-aliasing. With anti-aliasing against cairo's coverage of the
// polygon moved by (-0.001, 0.124), since the four sub-rows sample at the top of their quarter: every
// pixel away from corners and crossings within the quantum of an edge between sub-rows (1/8, and cairo's
// own rounding), and the total within 0.2%.
TEST(BrushVectorFillTest, EqualsTheEvenOddModels) {
    // The script repeats this size as W, H = 300, 290.
    const int32_t W = 300, H = 290;
    std::vector<std::string> lines;
    for (const auto& c : FillCases()) {
        for (int32_t aa : {0, 1}) {
            auto mask = Mask16(W, H);
            ZTDrawVectorFill fill;
            fill.SetTarget(mask, SRect{0, 0, W, H});
            fill.SetAntiAlias(aa);
            fill.SetPolygon(c.points);
            fill.Fill();
            Values16 v = Read16(*mask);
            // Full coverage is 0x8000, not 0xFFFF; overlapping parts must not add up beyond it.
            for (uint16_t x : v.v) ASSERT_LE(x, 0x8000);
            const std::string name = c.name + std::to_string(aa);
            testkit::WritePlane(name, ToPlane(v));
            std::string line = name + " " + std::to_string(aa);
            char buf[64];
            for (const auto& p : c.points) {
                std::snprintf(buf, sizeof buf, " %.17g,%.17g", p.x, p.y);
                line += buf;
            }
            lines.push_back(line);
        }
    }
    // An edge counts for a row when exactly one of its ends lies at or above the row's centre, so
    // a corner shared by two edges is not counted twice. With anti-aliasing a block of 4 by 4
    // pixels around a corner or crossing is left out: for (10, 10) that is 9 to 12 both ways.
    // Outlines of more than 100 points are judged by their total coverage alone.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPlanes16) + R"PY(
import sys, cairo
W, H = 300, 290
def render(pts, dx, dy, aa):
    s = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_DEFAULT if aa else cairo.ANTIALIAS_NONE)
    c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    c.move_to(pts[0][0] + dx, pts[0][1] + dy)
    for x, y in pts[1:]: c.line_to(x + dx, y + dy)
    c.close_path(); c.fill(); s.flush()
    stride = s.get_stride()
    return np.frombuffer(s.get_data(), dtype=np.uint8).reshape(H, stride)[:, :W].astype(np.int64)
def centres(pts):
    P = np.array(pts); Q = np.roll(P, -1, axis=0)
    inside = np.zeros((H, W), dtype=bool); near = np.zeros((H, W), dtype=bool)
    xc = np.arange(W) + 0.501
    for y in range(H):
        yc = y + 0.501
        m = (P[:, 1] <= yc) != (Q[:, 1] <= yc)
        xs = np.sort(P[m, 0] + (yc - P[m, 1]) * (Q[m, 0] - P[m, 0]) / (Q[m, 1] - P[m, 1]))
        inside[y] = (np.searchsorted(xs, xc) % 2) == 1
        if len(xs):
            k = np.clip(np.searchsorted(xs, xc), 1, len(xs) - 1)
            near[y] = np.minimum(np.abs(xs[k] - xc), np.abs(xs[k - 1] - xc)) < 0.004
        near[y] |= (np.abs(P[:, 1] - yc) < 0.004).any()
    return inside, near
def crossings(pts):
    out = []
    n = len(pts)
    if n > 100: return out
    for i in range(n):
        a, b = pts[i], pts[(i + 1) % n]
        for j in range(i + 2, n):
            if i == 0 and j == n - 1: continue
            c, d = pts[j], pts[(j + 1) % n]
            den = (b[0] - a[0]) * (d[1] - c[1]) - (b[1] - a[1]) * (d[0] - c[0])
            if den == 0: continue
            t = ((c[0] - a[0]) * (d[1] - c[1]) - (c[1] - a[1]) * (d[0] - c[0])) / den
            u = ((c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0])) / den
            if 0 <= t <= 1 and 0 <= u <= 1: out.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
    return out
for line in sys.stdin:
    f = line.split()
    name, aa = f[0], int(f[1])
    pts = [tuple(float(v) for v in p.split(',')) for p in f[2:]]
    got = load16(name, 1)[:, :, 0]
    if not aa:
        inside, near = centres(pts)
        want = np.where(inside, 32768, 0)
        bad = int(((got != want) & ~near).sum())
        cairo_bad = 0
        if name.startswith('square') or name.startswith('star'):
            cairo_bad = int(((got != np.where(render(pts, 0, 0, 0) > 0, 32768, 0)) & ~near).sum())
        print(name, bad, cairo_bad, int(near.sum()))
    else:
        want = render(pts, -0.001, 0.124, 1) / 255.0
        have = got / 32768.0
        skip = np.zeros_like(got, dtype=bool)
        if len(pts) <= 100:
            for x, y in pts + crossings(pts):
                x0, y0 = int(np.floor(x)), int(np.floor(y))
                skip[max(y0 - 1, 0):y0 + 3, max(x0 - 1, 0):x0 + 3] = True
        else:
            # Dense outlines: corners in every pixel; compared on the whole.
            skip[:] = True
        diff = np.abs(have - want)
        bad = int(((diff > 0.15) & ~skip).sum())
        print(name, bad, 0, '%.6f' % (abs(have.sum() - want.sum()) / max(want.sum(), 1)))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (const auto& o : out) {
        std::istringstream s(o);
        std::string name, last;
        int32_t bad = -1, cairoBad = -1;
        s >> name >> bad >> cairoBad >> last;
        EXPECT_EQ(bad, 0) << o;
        EXPECT_EQ(cairoBad, 0) << o;
        // The last field has two meanings: without anti-aliasing it is a whole count of pixels
        // near the outline, with it the relative error of the total, printed with a decimal point.
        // The point tells them apart.
        if (last.find('.') != std::string::npos) {
            EXPECT_LT(std::stod(last), 0.002) << o;
        }
    }
}

TEST(BrushVectorFillTest, PlacesAndLimits) {
    auto mask = Mask16(64, 64);
    ZTDrawVectorFill fill;
    fill.SetTarget(mask, SRect{0, 0, 64, 64});
    // The left edge at 10.501 moves to 10.5: pixel 10 gets half of each sub-row.
    fill.SetAntiAlias(1);
    // The corners carry the extra 0.001 that the fill takes off, so the edges land on 10.5, 30, 5
    // and 25. Pixel 30 therefore starts right at the edge and stays 0.
    fill.SetPolygon({{10.501, 5.001}, {30.001, 5.001}, {30.001, 25.001}, {10.501, 25.001}});
    fill.Fill();
    Values16 v = Read16(*mask);
    EXPECT_EQ(v.At(10, 10), 16384);
    EXPECT_EQ(v.At(11, 10), 32768);
    EXPECT_EQ(v.At(29, 10), 32768);
    EXPECT_EQ(v.At(30, 10), 0);
    // Left of and above the limit: nothing; a horizontal edge alone: nothing.
    auto empty = Mask16(64, 64);
    // The second argument limits drawing to x and y from 20 on, while the mask itself still starts
    // at 0.
    fill.SetTarget(empty, SRect{20, 20, 64, 64});
    fill.SetAntiAlias(0);
    fill.SetPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    fill.Fill();
    fill.SetPolygon({{0, 30}, {50, 30}});
    fill.Fill();
    // An empty outline is accepted and draws nothing.
    fill.SetPolygon({});
    fill.Fill();
    // Points that are not numbers or lie far away draw without undefined arithmetic.
    fill.SetPolygon({{std::numeric_limits<double>::quiet_NaN(), 1}, {1e300, 40}, {-1e300, 50}, {30, 1e308}});
    fill.Fill();
    Values16 e = Read16(*empty);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (x < 20 || y < 20) {
                // Only pixels outside the limit are checked, because the polygon with the extreme
                // points may well paint inside it.
                EXPECT_EQ(e.At(x, y), 0) << x << "," << y;
            }
}

// ---- Colour average and scratch images ----

TEST(BrushColorAverageTest, AveragesAndDrags) {
    ZTBrushColorAverage average;
    uint32_t a, r, g, b;
    // Without samples the call returns 0 and the four outputs are not to be read; here they do not
    // even have a value yet.
    EXPECT_EQ(average.TakeAverage(0, 33, a, r, g, b), 0);
    // Two samples of alpha 0x8000. The colour sums are weighted by alpha, so red comes back as
    // 0x8000 * 1000 * 2 / (0x8000 * 2) = 1000.
    average.sumAlpha = 0x8000 * 2;
    average.sumRed = uint64_t(0x8000) * 1000 * 2;
    average.sumGreen = uint64_t(0x8000) * 2000 * 2;
    average.sumBlue = uint64_t(0x8000) * 3000 * 2;
    average.count = 2;
    ASSERT_EQ(average.TakeAverage(0, 33, a, r, g, b), 1);
    // Multiplying by 65537 spreads 16 bits over 32, as 0xFFFF * 65537 is 0xFFFFFFFF. The mean
    // alpha of 0x8000 becomes 2147516416; the product before halving needs 64 bits.
    EXPECT_EQ(a, uint32_t(uint64_t(0x10000) * 65537 / 2));
    EXPECT_EQ(r, 1000u * 65537);
    EXPECT_EQ(g, 2000u * 65537);
    EXPECT_EQ(b, 3000u * 65537);
    // Taking the average uses up the samples, so the next dab starts counting afresh.
    EXPECT_EQ(average.count, 0u);
    // Extension 0 replaces the previous colour completely.
    average.sumAlpha = 100;
    average.sumRed = average.sumGreen = average.sumBlue = 100 * 7;
    average.count = 1;
    ASSERT_EQ(average.TakeAverage(0, 33, a, r, g, b), 1);
    EXPECT_EQ(r, 7u * 65537);
    // An alpha-only destination is white.
    ZTBrushColorAverage alphaOnly;
    alphaOnly.sumAlpha = 100;
    alphaOnly.sumGreen = 100 * 9;
    alphaOnly.count = 1;
    // Order 1 has no colour channels, so the green sum given above is passed over and the colour
    // is white.
    ASSERT_EQ(alphaOnly.TakeAverage(1.0, 1, a, r, g, b), 1);
    EXPECT_EQ(r, 0xFFFFFFFFu);
    EXPECT_EQ(g, 0xFFFFFFFFu);
    // A larger extension keeps more of the previous colour.
    alphaOnly.sumAlpha = 100;
    alphaOnly.sumRed = alphaOnly.sumGreen = alphaOnly.sumBlue = 0;
    alphaOnly.count = 1;
    // The new samples are black and the colour kept from the call before is white, so the result
    // shows the mixing directly.
    ASSERT_EQ(alphaOnly.TakeAverage(1.0, 33, a, r, g, b), 1);
    // At extension 1.0 the new colour counts for about 4.8% and the old white for the rest, which
    // makes red 4090445042.
    const double k = 0.05 / 1.05;
    EXPECT_EQ(r, uint32_t((1 - k) * 0xFFFFFFFFu));
    // Extensions from files that would divide by zero stay within range.
    average.sumAlpha = 100;
    average.count = 1;
    EXPECT_EQ(average.TakeAverage(-0.05, 33, a, r, g, b), 1);
}

TEST(BrushOffscreenSetTest, KeepsScratchImagesWhileTheyFit) {
    ZTBrushOffscreenSet set;
    auto target = ZTVOffscreen::Create();
    target->InitKind(300, 200, 1, 33);
    set.SetTarget(target);
    // The first flag asks for the work image. The other two, both on here and both off below, go
    // with its 16-bit depth and with the edge image.
    set.PrepareImages(1, 1, 1);
    auto mask = set.GetStrokeMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetChannelDepth(), 2);
    EXPECT_EQ(mask->GetChannelOrder(), 1);
    ASSERT_TRUE(set.GetWorkImage());
    EXPECT_EQ(set.GetWorkImage()->GetChannelDepth(), 2);
    ASSERT_TRUE(set.GetEdgeImage());
    EXPECT_EQ(set.GetEdgeImage()->GetChannelOrder(), 33);
    set.PrepareImages(1, 0, 0);
    // The very same mask is handed out again for an unchanged target size, while the work image
    // drops to the target's 8 bits and the edge image goes away.
    EXPECT_EQ(set.GetStrokeMask(), mask);
    EXPECT_EQ(set.GetWorkImage()->GetChannelDepth(), 1);
    EXPECT_FALSE(set.GetEdgeImage());
    ZTVOffscreen::FillRect(mask.get(), SRect{0, 0, 50, 50}, SVColorValue{}, nullptr);
    // Finishing a rectangle sets the mask back to 0 there, which lets the next stroke reuse it
    // without clearing the whole image.
    set.FinishRect(SRect{0, 0, 50, 50});
    EXPECT_EQ(Read16(*mask).At(10, 10), 0);
    set.ReleaseImages();
    EXPECT_FALSE(set.GetTarget());
    auto bigger = ZTVOffscreen::Create();
    // One pixel wider than before, so a mask made for 300 no longer fits.
    bigger->InitKind(301, 200, 1, 33);
    set.SetTarget(bigger);
    set.PrepareImages(0, 0, 0);
    // The local pointer keeps the old mask alive, so a new one cannot happen to get the same
    // address and the comparison is meaningful.
    EXPECT_NE(set.GetStrokeMask(), mask);
    EXPECT_FALSE(set.GetWorkImage());
}

} // namespace
