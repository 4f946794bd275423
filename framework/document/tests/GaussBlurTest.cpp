// The separable Gaussian blur of 8-bit images: its kernel numbers, and a numpy model of its two passes
// over 64-pixel strips on images of every layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/ZTFilterGaussBlur.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

// Bit 0x20 means three colours and 0x10 one; with neither there is alpha alone. So order 33 (0x21)
// gives 3, 17 (0x11) gives 1 and 1 gives 0.
int32_t Colours(int32_t order) { return (order & 0x20) ? 3 : (order & 0x10) ? 1 : 0; }

// Channels in bitmap order: the colours (blue, green, red or gray), then alpha.
testkit::Plane ReadImage(ZTVOffscreen& image) {
    const int32_t colours = Colours(image.GetChannelOrder());
    testkit::Plane p = testkit::MakePlane(image.GetHeight(), image.GetWidth(), colours + 1);
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return p;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            if (!a.PixelAddress(x, y)) continue;
            for (int32_t c = 0; c < colours; ++c) p.At(y, x)[c] = a.ColorAddress()[c];
            p.At(y, x)[colours] = *a.AlphaAddress();
        }
    return p;
}

void WriteImage(ZTVOffscreen& image, const testkit::Plane& p) {
    const int32_t colours = Colours(image.GetChannelOrder());
    ZTVOffscreenAccessor a(&image);
    // A failed ASSERT leaves just this helper, not the test that called it, which then goes on
    // with a partly written image.
    ASSERT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            for (int32_t c = 0; c < colours; ++c) a.ColorAddress()[c] = p.At(y, x)[c];
            *a.AlphaAddress() = p.At(y, x)[colours];
        }
}

TEST(GaussBlurTest, KernelNumbers) {
    ZTFilterGaussBlur blur;
    ASSERT_TRUE(blur.BuildKernel(3));
    EXPECT_EQ(blur.GetRadius(), 3);
    // The weight at distance d fits 65535 * 255^-((d/3)^2), so it falls to 1/255 of the centre at
    // the radius: d = 1 gives 35406, d = 2 gives 5583 and d = 3 gives 65535 / 255 = 257.
    EXPECT_EQ(blur.GetWeights(), (std::vector<uint32_t>{65535, 35406, 5583, 257}));
    // A reach below one leaves just the pixel itself, and a reach of 600 is capped at radius 499.
    ASSERT_TRUE(blur.BuildKernel(0.5));
    EXPECT_EQ(blur.GetRadius(), 0);
    ASSERT_TRUE(blur.BuildKernel(600));
    EXPECT_EQ(blur.GetRadius(), 499);
    // Whole reaches whose root falls just below them with this system's log and sqrt.
    for (int32_t r : {27, 29, 41, 54}) {
        ASSERT_TRUE(blur.BuildKernel(r));
        EXPECT_EQ(blur.GetRadius(), r - 1) << r;
    }
    for (int32_t r : {2, 10, 28, 100}) {
        ASSERT_TRUE(blur.BuildKernel(r));
        EXPECT_EQ(blur.GetRadius(), r) << r;
    }
}

TEST(GaussBlurTest, SinglePixelAndTransparentColour) {
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(40, 40, 1);
    testkit::Plane p = testkit::MakePlane(40, 40, 1);
    p.At(20, 20)[0] = 255;
    WriteImage(*image, p);
    ZTFilterGaussBlur blur;
    // The one-pixel rectangle is grown by the radius, so neighbours change too. The rows pass
    // gives 255 * 65535 / 148027 = 112 at the centre and 60 beside it, 148027 being the sum of the
    // seven weights. The columns pass then gives 112 * 65535 / 148027 = 49, 60 * 65535 / 148027 =
    // 26 and, on the diagonal, 60 * 35406 / 148027 = 14. Each pass cuts its fraction off, so
    // joining the two would change some of these numbers.
    ASSERT_TRUE(blur.Apply(image, SRect{20, 20, 21, 21}, 3));
    const testkit::Plane out = ReadImage(*image);
    EXPECT_EQ(out.At(20, 20)[0], 49);
    EXPECT_EQ(out.At(20, 21)[0], 26);
    EXPECT_EQ(out.At(19, 20)[0], 26);
    EXPECT_EQ(out.At(21, 21)[0], 14);
    EXPECT_EQ(out.At(19, 19)[0], 14);

    // Along one row: ... 0, 9, 60, 112, 60, 9, 0 ...
    std::vector<uint8_t> line(15, 0), result(15, 0);
    line[7] = 255;
    blur.BuildKernel(3);
    blur.BlurRows1(line.data(), result.data(), 15, SRect{0, 0, 15, 1});
    // The slice covers pixels 3 to 11 with the lit pixel 7 in its middle. Distance 3 contributes
    // 255 * 257 / 148027, which is below one, so pixels 4 and 10 stay 0.
    EXPECT_EQ(std::vector<uint8_t>(result.begin() + 3, result.begin() + 12),
              (std::vector<uint8_t>{0, 0, 9, 60, 112, 60, 9, 0, 0}));

    // Colour pixels: a transparent pixel beside opaque red takes red and a blurred alpha; a window of only
    // transparent pixels gives white and alpha 0.
    std::vector<uint8_t> colour(4 * 12, 0), colourOut(4 * 12, 0);
    for (int32_t i = 0; i < 3; ++i) {
        colour[i * 4 + 2] = 255;
        colour[i * 4 + 3] = 255;
    }
    blur.BlurRows4(colour.data(), colourOut.data(), 48, SRect{0, 0, 12, 1});
    // Colours are weighted by alpha, so the black of the transparent pixels does not darken the
    // red. Pixel 3 sees the red ones at distances 1 to 3, whose weights sum to 41246 of 148027, an
    // alpha of about 71.
    EXPECT_EQ(colourOut[3 * 4 + 2], 255);
    EXPECT_EQ(colourOut[3 * 4 + 0], 0);
    EXPECT_GT(colourOut[3 * 4 + 3], 0);
    EXPECT_LT(colourOut[3 * 4 + 3], 255);
    // With radius 3, pixel 7 sees pixels 4 to 10, none of them opaque.
    EXPECT_EQ(colourOut[7 * 4 + 3], 0);

    // Images of 16-bit channels are left alone.
    auto deep = ZTVOffscreen::Create();
    deep->InitAlpha(16, 16, 2);
    EXPECT_FALSE(blur.Apply(deep, SRect{0, 0, 16, 16}, 3));
}

TEST(GaussBlurTest, EqualsTheSeparableModel) {
    const int32_t W = 150, H = 140;
    std::vector<std::string> lines;
    uint32_t seed = 31;
    auto next = [&] {
        // Unsigned overflow wraps by definition, so the noise is the same on every run.
        seed = seed * 1103515245u + 1234567u;
        return (seed >> 16) & 0x7FFF;
    };
    int32_t n = 0;
    struct Case {
        SRect rect;
        double reach;
    };
    // The last rectangle is one pixel at the corner of a 64-pixel strip. Its reach of 27 gives
    // radius 26, so columns 38 to 90 are written, from a span widened to [0, 128).
    const Case cases[] = {{{3, 100, 60, 139}, 5.5}, {{70, 20, 140, 90}, 12}, {{0, 0, 150, 140}, 3}, {{64, 64, 65, 65}, 27}};
    for (int32_t order : {1, 17, 33}) {
        for (const auto& c : cases) {
            auto image = ZTVOffscreen::Create();
            image->InitKind(W, H, 1, order);
            const int32_t channels = Colours(order) + 1;
            testkit::Plane p = testkit::MakePlane(H, W, channels);
            // Patches of equal pixels (some transparent with differing colours) among noise.
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const bool patch = ((x / 9) + (y / 7)) % 3 == 0;
                    for (int32_t k = 0; k < channels; ++k)
                        p.At(y, x)[k] = patch ? uint8_t(((x / 9) * 37 + k * 11) & 0xFF) : uint8_t(next() & 0xFF);
                    // Alpha becomes 0 in one of four 5 by 4 cells while the colours stay, so a
                    // blur that let transparent colours through would show up.
                    if (channels > 1 && ((x / 5 + y / 4) % 4 == 0)) p.At(y, x)[channels - 1] = 0;
                }
            WriteImage(*image, p);
            const std::string before = "gb" + std::to_string(n), after = "ga" + std::to_string(n);
            ++n;
            testkit::WritePlane(before, p);
            ZTFilterGaussBlur blur;
            ASSERT_TRUE(blur.Apply(image, c.rect, c.reach));
            testkit::WritePlane(after, ReadImage(*image));
            char buf[160];
            // The script splits the line by position: two plane names, channel count, rectangle,
            // radius, then the weights appended below.
            std::snprintf(buf, sizeof buf, "%s %s %d %d %d %d %d %d", before.c_str(), after.c_str(), channels, c.rect.left,
                          c.rect.top, c.rect.right, c.rect.bottom, blur.GetRadius());
            std::string line = buf;
            for (uint32_t w : blur.GetWeights()) line += " " + std::to_string(w);
            lines.push_back(line);
        }
    }
    // The model blurs rows first, then columns on that result. Each pass sums within a span
    // widened to multiples of 64 and clipped to the image, divides by the weights that fell inside
    // it and rounds down. Only the rectangle grown by the radius is written, so the columns pass
    // reads rows beyond it unblurred. Colours are weighted by alpha and become 255 where the alpha
    // sum is 0; they are compared only where the final alpha is not 0. Each output line is the
    // count of differing pixels.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
import numpy as np
def down(v): return (v // 64) * 64
def up(v): return -((-v) // 64) * 64
def blur(img, n, w, lo, hi, axis, rows, cols):
    # One pass along axis over the span [lo, hi), written at rows x cols.
    out = img.copy()
    ch = img.shape[2]
    a = img[:, :, ch - 1].astype(np.int64)
    vals = img.astype(np.int64)
    L = img.shape[axis]
    sw = np.zeros(img.shape[:2], dtype=np.int64)
    sa = np.zeros_like(sw)
    sc = np.zeros(img.shape[:2] + (max(ch - 1, 1),), dtype=np.int64)
    idx = np.arange(L)
    for j in range(-n, n + 1):
        src = idx + j
        ok = (src >= lo) & (src < hi) & (idx >= lo) & (idx < hi)
        srcc = np.clip(src, 0, L - 1)
        wt = w[abs(j)]
        if axis == 1:
            m = ok[None, :]
            sw += np.where(m, wt, 0)
            if ch == 1:
                sa += np.where(m, wt * vals[:, srcc, 0], 0)
            else:
                sa += np.where(m, wt * a[:, srcc], 0)
                for c in range(ch - 1): sc[:, :, c] += np.where(m, wt * a[:, srcc] * vals[:, srcc, c], 0)
        else:
            m = ok[:, None]
            sw += np.where(m, wt, 0)
            if ch == 1:
                sa += np.where(m, wt * vals[srcc, :, 0], 0)
            else:
                sa += np.where(m, wt * a[srcc, :], 0)
                for c in range(ch - 1): sc[:, :, c] += np.where(m, wt * a[srcc, :] * vals[srcc, :, c], 0)
    with np.errstate(all='ignore'):
        res = np.zeros_like(vals)
        res[:, :, ch - 1] = sa // np.maximum(sw, 1)
        for c in range(ch - 1): res[:, :, c] = np.where(sa == 0, 255, sc[:, :, c] // np.maximum(sa, 1))
    r0, r1 = rows; c0, c1 = cols
    out[r0:r1, c0:c1] = res[r0:r1, c0:c1]
    return out
for line in sys.stdin:
    f = line.split()
    before, after, ch = f[0], f[1], int(f[2])
    l, t, r, b, n = [int(v) for v in f[3:8]]
    w = [int(v) for v in f[8:]]
    img = load_plane(before).astype(np.int64)
    got = load_plane(after).astype(np.int64)
    H, W = img.shape[:2]
    Ll, Lt, Lr, Lb = max(l - n, 0), max(t - n, 0), min(r + n, W), min(b + n, H)
    A, B = max(down(l - n), 0), min(up(r + n), W)
    T, U = max(down(t - n), 0), min(up(b + n), H)
    h = blur(img, n, w, A, B, 1, (Lt, Lb), (Ll, Lr))
    v = blur(h, n, w, T, U, 0, (Lt, Lb), (Ll, Lr))
    alpha = v[:, :, ch - 1]
    bad = (got[:, :, ch - 1] != alpha)
    for c in range(ch - 1): bad |= (got[:, :, c] != v[:, :, c]) & (alpha != 0)
    print(int(bad.sum()))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "0") << lines[i].substr(0, 40);
}

} // namespace
