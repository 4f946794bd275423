// Glyph masks against a numpy model of the written formulas: random masks, placements, clips, scales,
// fades, opacities and colours on alpha-only, gray and colour targets that span several blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "framework/foundation/ZTColor.h"
#include "framework/raster/tests/CompositeTestKit.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/ImagePlanes.h"

namespace {

using namespace Zantor;
using imagetest::ImageTest;

// Checks mask drawing in three ways: random cases against a Python model, small cases worked by
// hand, and one-byte against two-byte colour. The random test saves the target before and after
// each draw together with the mask, then passes one parameter line per case to this script, which
// redoes the draw on the "before" planes and compares the result with "after". The model trims the
// rectangle to clip, image and scaled mask, moving source and destination together. The fade width
// comes from the trimmed width, so trimming has to come first.
constexpr const char* kMaskModel = R"PY(
import math
def rnd(v):  # half away from zero, exact
    a = abs(v); fl = math.floor(a)
    return (fl + (1 if a - fl >= 0.5 else 0)) * (1 if v >= 0 else -1)
def lum8(r, g, b):
    v = (0.298912 * r + 0.586611 * g + 0.114478 * b) / 255
    v = min(max(v, 0.0), 1.0)
    return int(v * 255.0 + 0.5)
def blend(c, a, v):
    return (c * (255 - a) + a * v) // 255
def composite(C, A, y, x, a, vals):
    if a >= 255:
        for k in range(3): C[y, x, k] = blend(C[y, x, k], a, vals[k])
        A[y, x] = 255
        return
    h = A[y, x]
    if h == 255:
        for k in range(3): C[y, x, k] = blend(C[y, x, k], a, vals[k])
        return
    if h == 0:
        for k in range(3): C[y, x, k] = vals[k]
        A[y, x] = a
        return
    r = (a * 257 + 1) >> 1
    t = (r * 255 + (32768 - r) * h) >> 15
    r = min(r * 255 // t, 32768)
    for k in range(3): C[y, x, k] = (C[y, x, k] * (32768 - r) + vals[k] * r + 16384) >> 15
    A[y, x] = t
def model(img, mask, order, X, Y, scale, SX, SY, W, H, fade, r, g, b, op, clip):
    A = img['A'].copy(); C = img['C'].copy()
    res = {'A': A, 'C': C}
    if op == 0: return res
    L, T, R, B = max(0, clip[0]), max(0, clip[1]), min(img['w'], clip[2]), min(img['h'], clip[3])
    if L >= R or T >= B: return res
    Ws = int(mask['w'] * scale); Hs = int(mask['h'] * scale)
    if R < X + W: W = R - X
    if B < Y + H: H = B - Y
    if Ws < SX + W: W = Ws - SX
    if Hs < SY + H: H = Hs - SY
    if X < L: SX = L + SX - X; W = W + X - L; X = L
    if Y < T: H = H + Y - T; SY = SY + T - Y; Y = T
    if SX < 0: X -= SX; W += SX; SX = 0
    if SY < 0: Y -= SY; H += SY; SY = 0
    if W <= 0 or H <= 0: return res
    f = min(W, 32); k = lum8(r, g, b)
    for j in range(H):
        my = rnd((SY + j) / scale)
        for i in range(W):
            mx = rnd((SX + i) / scale)
            if mx < 0 or my < 0 or mx >= mask['w'] or my >= mask['h']: continue
            m = int(mask['A'][my, mx])
            if m == 0: continue
            if fade:
                e = 255
                if SX + W < Ws and i > W - f: e = (W - i) * 255 // f
                elif SX > 0 and i < f: e = i * 255 // f
                a = (65025 - (255 - e) ** 2) * m * op // 16581375
            else:
                a = m * op // 255
            px, py = X + i, Y + j
            if order in (1, 17):
                A[py, px] = a + A[py, px] * (255 - a) // 255
                if order == 17: C[py, px, 0] = (a * k + (255 - a) * C[py, px, 0]) // 255
            elif fade:
                if a == 0: continue
                for c, v in enumerate((b, g, r)): C[py, px, c] = blend(C[py, px, c], a, v)
                A[py, px] = 255
            else:
                if a == 0: continue
                composite(C, A, py, px, a, (b, g, r))
    return res
for n, line in enumerate(sys.stdin):
    v = line.split()
    order = int(v[0]); X, Y = int(v[1]), int(v[2]); scale = float(v[3])
    SX, SY, W, H, fade, r, g, b, op = map(int, v[4:13]); clip = list(map(int, v[13:17]))
    before = load_image('b%d' % n); after = load_image('a%d' % n)
    mask = {'A': load_plane('m%d' % n)[:, :, 0].astype(np.int64)}
    mask['h'], mask['w'] = mask['A'].shape
    exp = model(before, mask, order, X, Y, scale, SX, SY, W, H, fade, r, g, b, op, clip)
    ch = 3 if order == 33 else (1 if order == 17 else 0)
    print(same(after, {'A': exp['A'], 'C': exp['C']}, True, ch) or 'ok')
)PY";

// Builds a one-byte alpha-only mask whose values steer the blend into its separate branches: about
// a third of the pixels are 0 (skipped), a sixth are 255 (full cover) and the rest lie strictly
// between.
std::shared_ptr<ZTVOffscreen> RandomMask(std::mt19937& rng, int32_t w, int32_t h) {
    auto mask = imagetest::Make(1, 1, w, h);
    testkit::Plane plane = testkit::MakePlane(h, w, 1);
    std::uniform_int_distribution<int> value(0, 5), any(1, 254);
    ZTVOffscreenAccessor acc(mask.get());
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(acc.LockAll(1));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int p = value(rng);
            const uint8_t v = p < 2 ? 0 : p == 2 ? 255 : uint8_t(any(rng));
            // SetAlpha writes to the pixel that PixelAddress last moved to, so the move must come
            // first and succeed.
            if (acc.PixelAddress(x, y)) acc.SetAlpha(v);
        }
    return mask;
}

TEST_F(ImageTest, DrawMaskMatchesTheModel) {
    // The fixed seed repeats the same cases from run to run. Each pick advances this one
    // generator, so adding or reordering a pick changes the cases that follow.
    std::mt19937 rng(1187);
    const int32_t orders[] = {1, 17, 33};
    const double scales[] = {1.0, 1.0, 0.5, 0.75, 1.5, 2.0};
    std::vector<std::string> lines;
    for (int n = 0; n < 36; ++n) {
        const int32_t order = orders[n % 3];
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Blocks are 256 pixels on a side, so these ranges give targets both within one block and
        // across a block edge.
        const int32_t tw = pick(200, 300), th = pick(40, 280);
        auto target = imagetest::Make(order, 1, tw, th);
        imagetest::FillRandom(*target, rng, {});
        const int32_t mw = pick(1, 90), mh = pick(1, 40);
        auto mask = RandomMask(rng, mw, mh);
        // 1.0 is listed twice, so about one case in three is unscaled. These scales print exactly
        // at the stream's default precision, so the model parses the same values.
        const double scale = scales[size_t(pick(0, 5))];
        // Negative and oversized values are intended, to reach the trimming. If nothing else
        // trims, sx = -10 moves the destination ten pixels right, narrows it by ten and starts the
        // source at 0.
        const int32_t x = pick(-40, tw), y = pick(-30, th), sx = pick(-10, 30), sy = pick(-5, 10);
        // The fade applies only on a side where the scaled mask is cut off. With a trimmed width
        // of 40 the ramp is 32 wide; at column 8 of a cut left side e = 8 * 255 / 32 = 63, so full
        // mask and opacity give (65025 - 192 * 192) / 255 = 110.
        const int32_t w = pick(0, 120), h = pick(0, 60), fade = pick(0, 1);
        const int r = pick(0, 255), g = pick(0, 255), b = pick(0, 255);
        // Full opacity falls on n = 0, 7, 14, 21, 28, 35 and zero on 11, 22, 33, so each of the
        // three orders gets two full cases and one that must leave the target unchanged. Case 0 is
        // full because 7 is tested first.
        const int op = n % 7 == 0 ? 255 : n % 11 == 0 ? 0 : pick(1, 255);
        // Left never exceeds right and top never exceeds bottom, but the clip may be empty or
        // reach past the image on any side.
        SRect clip{pick(-20, tw / 2), pick(-20, th / 2), pick(tw / 2, tw + 20), pick(th / 2, th + 20)};
        // Must be written before the draw, since the model starts from these planes.
        imagetest::WriteImage(*target, "b" + std::to_string(n));
        testkit::Plane mp = testkit::MakePlane(mh, mw, 1);
        {
            // The mask is read back from the image itself, so the model sees the stored values;
            // the scope ends this read access before the draw uses the mask.
            ZTVOffscreenAccessor acc(mask.get());
            ASSERT_TRUE(acc.LockAll(0));
            for (int32_t yy = 0; yy < mh; ++yy)
                for (int32_t xx = 0; xx < mw; ++xx)
                    if (acc.PixelAddress(xx, yy)) *mp.At(yy, xx) = *acc.AlphaAddress();
        }
        testkit::WritePlane("m" + std::to_string(n), mp);
        ZTVOffscreen::DrawMaskScaled(target.get(), x, y, scale, mask.get(), sx, sy, w, h, fade,
                                     ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)), ZTChannel(uint8_t(op)), clip);
        imagetest::WriteImage(*target, "a" + std::to_string(n));
        std::ostringstream s;
        // The script reads these 17 fields by position: order, x, y, scale, nine integers from sx
        // to opacity, then the clip. A field added or moved here must change there too.
        s << order << ' ' << x << ' ' << y << ' ' << scale << ' ' << sx << ' ' << sy << ' ' << w << ' ' << h << ' '
          << fade << ' ' << r << ' ' << g << ' ' << b << ' ' << op << ' ' << clip.left << ' ' << clip.top << ' '
          << clip.right << ' ' << clip.bottom;
        lines.push_back(s.str());
    }
    // One Python run serves all the cases. The script numbers its input lines from 0 and uses that
    // number in the plane names, so lines must stay in case order with none skipped.
    const auto out = testkit::RunPythonWithPlanes(std::string(compositetest::kImageGlue) + kMaskModel, lines);
    // Stops here if the script ended early or printed extra lines, because the loop below indexes
    // both vectors together.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "ok") << "case " << i << ": " << lines[i];
}

TEST_F(ImageTest, DrawMaskWrittenExamples) {
    // Alpha-only target: full coverage at full opacity gives 255 whatever was there; 128 over 0 gives 128.
    auto target = imagetest::Make(1, 1, 4, 1);
    auto mask = imagetest::Make(1, 1, 4, 1);
    {
        ZTVOffscreenAccessor m(mask.get()), t(target.get());
        ASSERT_TRUE(m.LockAll(1) && t.LockAll(1));
        for (int x = 0; x < 4; ++x) {
            m.PixelAddress(x, 0);
            m.SetAlpha(255);
            t.PixelAddress(x, 0);
            // Column 0 starts at 7 to show that full cover replaces the old alpha: 255 + 7 * (255
            // - 255) / 255 = 255.
            t.SetAlpha(x == 0 ? 7 : 0);
        }
    }
    const SRect all{0, 0, 4, 1};
    ZTVOffscreen::DrawMask(target.get(), 0, 0, mask.get(), 0, 0, 1, 1, 0, ZTRGBColor(uint8_t(0), 0, 0),
                           ZTChannel(uint8_t(255)), all);
    ZTVOffscreen::DrawMask(target.get(), 1, 0, mask.get(), 0, 0, 1, 1, 0, ZTRGBColor(uint8_t(0), 0, 0),
                           ZTChannel(uint8_t(128)), all);
    // Zero opacity over columns 2 and 3 must leave both at 0, although the mask is full there.
    ZTVOffscreen::DrawMask(target.get(), 2, 0, mask.get(), 0, 0, 2, 1, 0, ZTRGBColor(uint8_t(0), 0, 0),
                           ZTChannel(uint8_t(0)), all);
    ZTVOffscreenAccessor t(target.get());
    ASSERT_TRUE(t.LockAll(0));
    const uint8_t expected[4] = {255, 128, 0, 0};
    for (int x = 0; x < 4; ++x) {
        ASSERT_TRUE(t.PixelAddress(x, 0));
        EXPECT_EQ(*t.AlphaAddress(), expected[x]) << x;
    }
}

TEST_F(ImageTest, DrawMaskScaledSamplesWholeScaledPositions) {
    // A 4-pixel mask with one inked column, drawn at scale 2 from scaled source x 4: destination columns
    // 0..3 map to mask columns round(4/2) .. round(7/2) = 2, 3 (rounded half away), 3, 4 (outside).
    auto mask = imagetest::Make(1, 1, 4, 1);
    auto target = imagetest::Make(1, 1, 8, 1);
    {
        ZTVOffscreenAccessor m(mask.get());
        ASSERT_TRUE(m.LockAll(1));
        for (int x = 0; x < 4; ++x) {
            m.PixelAddress(x, 0);
            // Only column 2 is inked, which makes the rounding visible: destination column 1
            // samples 5 / 2 = 2.5, which goes to the empty column 3. Rounding down or half to even
            // would pick column 2 and give 200.
            m.SetAlpha(x == 2 ? 200 : 0);
        }
    }
    // The scaled mask is 4 * 2 = 8 wide, so source 4 with width 4 ends exactly at its edge and
    // nothing is trimmed beforehand.
    ZTVOffscreen::DrawMaskScaled(target.get(), 0, 0, 2.0, mask.get(), 4, 0, 4, 1, 0, ZTRGBColor(uint8_t(0), 0, 0),
                                 ZTChannel(uint8_t(255)), SRect{0, 0, 8, 1});
    ZTVOffscreenAccessor t(target.get());
    ASSERT_TRUE(t.LockAll(0));
    for (int x = 0; x < 8; ++x) {
        ASSERT_TRUE(t.PixelAddress(x, 0));
        EXPECT_EQ(*t.AlphaAddress(), x == 0 ? 200 : 0) << x;
    }
}

} // namespace

// A glyph mask drawn in colour over translucent and transparent pixels at two bytes a channel gives what it
// gives at one: source over with straight alpha at both depths, the two-byte pixel within 2 of the one-byte
// one once reduced (never opaque where the one-byte pixel is not).
TEST_F(ImageTest, AMaskDrawnAtTwoBytesAChannelAgreesWithOneByte) {
    // 300 columns cross the block edge at 256.
    constexpr int32_t kW = 300, kH = 20;
    std::mt19937 rng(4104);
    auto mask = RandomMask(rng, kW, kH);
    auto narrow = imagetest::Make(33, 1, kW, kH), wide = imagetest::Make(33, 2, kW, kH);
    std::uniform_int_distribution<uint32_t> value(0, 255);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            // Transparent, translucent and opaque backgrounds in bands.
            const uint32_t alpha = x % 3 == 0 ? 0 : x % 3 == 1 ? value(rng) : 255;
            std::vector<uint32_t> pixel{alpha, value(rng), value(rng), value(rng)};
            imagetest::WritePixel(*narrow, x, y, pixel);
            // Multiplying by 257 maps the one-byte range exactly onto the two-byte one: 0 stays 0
            // and 255 becomes 65535, so both images start from equal pixels.
            for (auto& v : pixel) v *= 257;
            imagetest::WritePixel(*wide, x, y, pixel);
        }
    const SRect all{0, 0, kW, kH};
    // The second pass draws over the result of the first, so rounding differences from the first
    // carry into it; the comparison comes after both.
    for (const int opacity : {255, 160}) {
        ZTVOffscreen::DrawMask(narrow.get(), 0, 0, mask.get(), 0, 0, kW, kH, 0, ZTRGBColor(uint8_t(30), 200, 90),
                               ZTChannel(uint8_t(opacity)), all);
        ZTVOffscreen::DrawMask(wide.get(), 0, 0, mask.get(), 0, 0, kW, kH, 0, ZTRGBColor(uint8_t(30), 200, 90),
                               ZTChannel(uint8_t(opacity)), all);
    }
    int32_t worst = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const auto a = imagetest::ReadPixel(*narrow, x, y), b = imagetest::ReadPixel(*wide, x, y);
            // The loop below indexes b by the size of a.
            ASSERT_EQ(a.size(), b.size());
            // What is seen of the pixel: its alpha and each colour by its alpha (over black).
            worst = std::max(worst, std::abs(int32_t(a[0]) - int32_t((b[0] + 128) / 257)));
            for (size_t k = 1; k < a.size(); ++k) {
                // Both values are brought to the 0..255 scale after weighting by alpha. A straight
                // colour is coarse at low alpha, where it hardly shows: at alpha 1 a colour
                // difference of 100 weighs only 100 / 255, about 0.4, and rounds to 0.
                const double seen8 = a[k] * a[0] / 255.0, seen16 = double(b[k]) * b[0] / 65535.0 / 257.0;
                worst = std::max(worst, int32_t(std::lround(std::abs(seen8 - seen16))));
            }
        }
    EXPECT_LE(worst, 2);
}
