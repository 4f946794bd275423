// The block compositing engine against the Python model of its rules: directly on planes (every mode,
// destination and source layout, masks, colour types, colours, grouping and the inverted entry), and
// through ZTVOffscreen::CompositeBlocks on tiled images over rectangles that cross block edges.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ClipModel.h"
#include "framework/raster/tests/CompositeModel.h"
#include "framework/raster/tests/CompositeTestKit.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using compositetest::Join;
using imagetest::Make;

class BlockRenderTest : public imagetest::ImageTest {};

// Gives the colour bytes per pixel for an image order: none for order 1, one for 17, and four for
// the others used here, 33 and 65.
int32_t ValuesOf(int32_t order) { return order == 1 ? 0 : order == 17 ? 1 : 4; }

// Planes of w x h pixels with row strides wider than the rectangle, as blocks have.
struct PlaneSet {
    // The row stride counts pixels, not bytes; a colour row takes rowStride times values bytes.
    int32_t w, h, values, rowStride;
    std::vector<uint8_t> alpha, color;
    PlaneSet(int32_t w, int32_t h, int32_t values) : w(w), h(h), values(values), rowStride(w + 8) {
        alpha.resize(size_t(rowStride) * size_t(h));
        // At least one byte per pixel is kept even when the layout has no colour, so that a plane
        // can still be written and loaded under its name.
        color.resize(size_t(rowStride) * size_t(h) * size_t(std::max(values, 1)));
    }
    void Fill(compositetest::FastRandom& random) {
        for (auto& v : alpha) v = compositetest::EdgyAlpha(uint8_t(random.Next()), uint8_t(random.Next()));
        // Independent random values would hardly ever give eight equal alphas in a row. Starting
        // at every 24th entry, a run of eight is made fully opaque or fully transparent one time
        // in four, so that code handling eight pixels at once meets uniform groups. The loop bound
        // keeps the last run inside the vector.
        for (size_t g = 0; g + 8 <= alpha.size(); g += 24)
            if (random.Next() % 4 == 0) std::fill_n(alpha.begin() + long(g), 8, random.Next() % 2 ? 255 : 0);
        for (auto& v : color) v = compositetest::EdgyByte(uint8_t(random.Next()), uint8_t(random.Next()));
    }
    // Copies only the w by h pixels and drops the stride padding, so the Python side sees a dense
    // plane.
    testkit::Plane AlphaPlane() const {
        testkit::Plane p = testkit::MakePlane(h, w, 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) *p.At(y, x) = alpha[size_t(y * rowStride + x)];
        return p;
    }
    testkit::Plane ColorPlane() const {
        const int32_t n = std::max(values, 1);
        testkit::Plane p = testkit::MakePlane(h, w, n);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < n; ++k) p.At(y, x)[k] = color[size_t((y * rowStride + x) * n + k)];
        return p;
    }
    uint8_t* A() { return alpha.data(); }
    // A layout without colour is passed to the engine as a null pointer, although the vector
    // behind it is not empty.
    uint8_t* C() { return values ? color.data() : nullptr; }
};

// Replays each case from the planes saved before rendering and compares the result with the
// "_after" planes. Alpha must match everywhere. Colour is compared only where the resulting alpha
// is not zero and the destination has colour, so colour bytes under transparent pixels may differ.
// A line holds 29 integers, read by position, and at most three bad pixels are reported for a
// case.
const char* kEngineCases = R"PY(
def rows(name):
    a = load_plane(name)
    return a.astype(int).tolist()
for line in sys.stdin:
    f = [int(v) for v in line.split()]
    i, dorder, sorder, mode, o, lock, grouped, hasmask, absent, inverted = f[:10]
    usec, main, uses, sub = f[10], f[11:14], f[14], f[15:18]
    userec, rec = f[18], f[19:29]
    tag = 'e%d_' % i
    r = br_setup(dorder, sorder, o, mode, lock, 0)
    r.grouped = bool(grouped)
    if usec: br_set_color(r, main)
    if uses: br_set_sub(r, sub)
    if userec: br_set_color_type(r, rec)
    sa = None if absent else [[p[0] for p in row] for row in rows(tag + 'sa')]
    sc = rows(tag + 'sc')
    mk = [[p[0] for p in row] for row in rows(tag + 'mk')] if hasmask else None
    da = [[p[0] for p in row] for row in rows(tag + 'da')]
    dc = rows(tag + 'dc')
    h, w = len(da), len(da[0])
    P = {'sa': sa, 'sc': sc, 'mk': mk, 'da': da, 'dc': dc}
    if inverted: br_inverted(r, P, w, h)
    else: br_run(r, P, w, h)
    ga = [[p[0] for p in row] for row in rows(tag + 'da_after')]
    gc = rows(tag + 'dc_after')
    bad = []
    for y in range(h):
        for x in range(w):
            if ga[y][x] != da[y][x] or (da[y][x] != 0 and dorder != 1 and gc[y][x] != dc[y][x]):
                bad.append('(%d,%d) got %d %s model %d %s' % (x, y, ga[y][x], gc[y][x], da[y][x], dc[y][x]))
    print('ok' if not bad else 'case %d: %s' % (i, '; '.join(bad[:3])))
)PY";

TEST_F(BlockRenderTest, EngineAgreesWithTheModelOnPlanes) {
    std::mt19937 rng(4113);
    compositetest::FastRandom random(4113);
    std::uniform_int_distribution<int32_t> pick(0, 9), byte(0, 255), mode(0, 38);
    const int32_t opacities[] = {0, 1, 128, 255, 256};
    const int32_t sourceOrders[] = {1, 17, 33, 65};
    // Order 33 fills three of the five slots and so gets most of the rounds.
    const int32_t destinationOrders[] = {33, 33, 33, 17, 1};
    std::vector<std::string> lines;
    int32_t i = 0;
    for (int32_t m = 0; m <= 38; ++m)
        for (int32_t round = 0; round < 24; ++round, ++i) {
            const int32_t dorder = destinationOrders[size_t(round) % 5], sorder = sourceOrders[size_t(pick(rng)) % 4];
            const int32_t w = 24, h = 5;
            PlaneSet src(w, h, ValuesOf(sorder)), dst(w, h, ValuesOf(dorder)), mask(w, h, 0);
            src.Fill(random), dst.Fill(random), mask.Fill(random);
            const std::string tag = "e" + std::to_string(i) + "_";
            // The planes have to be written before rendering, because the engine changes the
            // destination in place and the model needs the original.
            testkit::WritePlane(tag + "sa", src.AlphaPlane());
            testkit::WritePlane(tag + "sc", src.ColorPlane());
            testkit::WritePlane(tag + "mk", mask.AlphaPlane());
            testkit::WritePlane(tag + "da", dst.AlphaPlane());
            testkit::WritePlane(tag + "dc", dst.ColorPlane());
            // These small images are only arguments for Setup; the pixels under test come from the
            // plane pointers and strides assigned after it.
            auto dImage = Make(dorder, 1, 8, 8), sImage = Make(sorder, 1, 8, 8);
            // The declarators are initialised in order, which lets absent read inverted. Missing
            // source alpha is tried only together with the inverted entry, and the extra draw is
            // made only in that case.
            const int32_t o = opacities[size_t(round + pick(rng)) % 5], lock = pick(rng) < 3, grouped = pick(rng) < 5,
                          hasMask = pick(rng) < 4, inverted = pick(rng) == 0, absent = inverted && pick(rng) < 4;
            ZTBlockRender r;
            r.Setup(dImage.get(), sImage.get(), o, m, lock);
            r.destinationAlpha = dst.A(), r.destinationColor = dst.C();
            r.destinationAlphaRowStride = dst.rowStride;
            // Alpha has one byte per pixel, so its stride serves as it is. The colour stride is in
            // bytes and must be multiplied by the values per pixel.
            r.destinationColorRowStride = dst.rowStride * std::max(dst.values, 1);
            r.destinationColorPixelStride = dst.values;
            r.sourceAlpha = absent ? nullptr : src.A(), r.sourceColor = src.C();
            r.sourceAlphaRowStride = src.rowStride;
            r.sourceColorRowStride = src.rowStride * std::max(src.values, 1);
            r.sourceColorPixelStride = src.values;
            if (hasMask) r.maskAlpha = mask.A(), r.maskAlphaRowStride = mask.rowStride;
            // The width of 24 is three whole groups of eight, so the grouped setting can be
            // switched on without leftover pixels.
            r.width = w, r.height = h, r.groupedByEight = grouped;
            const int32_t useColor = pick(rng) < 4, useSub = pick(rng) < 3, useRecord = pick(rng) < 6;
            // The colours are drawn even when they go unused. Each request then has the same
            // number of fields, and the flags tell the model which of them to apply.
            const std::vector<int64_t> main{byte(rng), byte(rng), byte(rng)}, sub{byte(rng), byte(rng), byte(rng)};
            if (useColor) r.SetColor(ZTRGBColor(uint8_t(main[0]), uint8_t(main[1]), uint8_t(main[2])));
            if (useSub) r.SetSubColor(ZTRGBColor(uint8_t(sub[0]), uint8_t(sub[1]), uint8_t(sub[2])));
            const SBlockRenderColorType record = compositetest::RandomColorType(rng, 0);
            if (useRecord) r.SetColorType(record);
            // Both calls do the compositing: SelectKernel also runs what it selects, since the
            // planes are read back straight after it.
            if (inverted)
                r.RenderInverted();
            else
                r.SelectKernel();
            testkit::WritePlane(tag + "da_after", dst.AlphaPlane());
            testkit::WritePlane(tag + "dc_after", dst.ColorPlane());
            // The order must match the indexes in the Python text: ten case fields, the colour
            // flag at 10, three colour values from 11, the second flag at 14, its values from 15,
            // the record flag at 18 and the ten record words from 19.
            std::vector<int64_t> f{i, dorder, sorder, m, o, lock, grouped, hasMask, absent, inverted, useColor};
            f.insert(f.end(), main.begin(), main.end());
            f.push_back(useSub);
            f.insert(f.end(), sub.begin(), sub.end());
            f.push_back(useRecord);
            const auto words = compositetest::Words(record);
            f.insert(f.end(), words.begin(), words.end());
            lines.push_back(Join(f));
        }
    const auto out =
        testkit::RunPythonWithPlanes(std::string(kCompositeModel) + compositetest::kImageGlue + kEngineCases, lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], "ok") << lines[k];
}

// Clips the rectangle, cuts it at block edges and runs the model on each piece whose source block
// exists. Source coordinates are the destination's minus ox and oy. A piece counts as grouped only
// if ox and both of its x edges are multiples of 8. Mode 30, and mode 37 with a colour, are
// refused for source orders 1 and 17; the answer must then be 0 and the destination unchanged. An
// empty clip result still answers 1.
const char* kTiledCases = R"PY(
for line in sys.stdin:
    f = [int(v) for v in line.split()]
    i, sorder, dx, dy, w, h, sx, sy, mode, o, lock, usec = f[:12]
    main, uses, sub, answer = f[12:15], f[15], f[16:19], f[19]
    tag = 't%d_' % i
    dst = load_image(tag + 'before'); src = load_image(tag + 'src'); got = load_image(tag + 'after')
    expect = 0 if (mode == 30 or (mode == 37 and usec)) and not (sorder & 0x60) else 1
    rr = clip(dx, dy, w, h, sx, sy, dst['w'], dst['h'], src['w'], src['h'])
    ok, D, S = rr[0], rr[1:5], rr[5:9]
    if ok and expect:
        ox, oy = D[0] - S[0], D[1] - S[1]
        for x0, x1 in cuts(D[0], D[2], ox):
            for y0, y1 in cuts(D[1], D[3], oy):
                if not has_block(src, x0 - ox, y0 - oy): continue
                r = br_setup(33, sorder, o, mode, lock, 0)
                r.grouped = ox % 8 == 0 and x0 % 8 == 0 and x1 % 8 == 0
                if usec: br_set_color(r, main)
                if uses: br_set_sub(r, sub)
                ys, xs = slice(y0, y1), slice(x0, x1)
                ss, sxs = slice(y0 - oy, y1 - oy), slice(x0 - ox, x1 - ox)
                P = {'sa': src['A'][ss, sxs].tolist(), 'sc': src['C'][ss, sxs].tolist(), 'mk': None,
                     'da': dst['A'][ys, xs].tolist(), 'dc': dst['C'][ys, xs].tolist()}
                br_run(r, P, x1 - x0, y1 - y0)
                dst['A'][ys, xs] = P['da']; dst['C'][ys, xs] = P['dc']
    diff = same(got, dst, False) if answer == expect else 'answer %d model %d' % (answer, expect)
    print('ok' if not diff else 'case %d: %s' % (i, diff))
)PY";

TEST_F(BlockRenderTest, CompositeBlocksAgreesWithTheModelOnTiledImages) {
    std::mt19937 rng(4107);
    // Coordinates from -12 to 270 with sizes up to 40 reach past the image edges on either side,
    // so clipping takes part as well as block crossings.
    std::uniform_int_distribution<int32_t> coord(-12, 270), size(1, 40), pick(0, 9), byte(0, 255), eighth(-2, 34);
    const int32_t opacities[] = {0, 1, 128, 255, 256};
    const int32_t sourceOrders[] = {1, 17, 33, 65, 33, 33};
    std::vector<std::string> lines;
    int32_t i = 0;
    for (int32_t m = 0; m <= 38; ++m)
        for (int32_t round = 0; round < 5; ++round, ++i) {
            const int32_t sorder = sourceOrders[size_t(pick(rng)) % 6];
            auto dst = Make(33, 1, 300, 280);
            auto src = Make(sorder, 1, 290, 270);
            compositetest::FillEdgy(*dst, rng, {pick(rng) < 3 ? 3 : -1});
            compositetest::FillEdgy(*src, rng, {pick(rng) < 4 ? int32_t(pick(rng) % 4) : -1});
            const std::string tag = "t" + std::to_string(i) + "_";
            // Both images are saved before the call, as the model starts from the untouched
            // destination.
            imagetest::WriteImage(*dst, tag + "before");
            imagetest::WriteImage(*src, tag + "src");
            int32_t dx = coord(rng), dy = coord(rng), w = size(rng), h = size(rng), sx = coord(rng), sy = coord(rng);
            // Three rounds in five put both x positions and the width on multiples of 8. With free
            // coordinates the grouped condition would rarely hold and that path would get little
            // testing.
            if (round % 2 == 0) dx = 8 * eighth(rng), sx = 8 * eighth(rng), w = 8 * (1 + pick(rng) % 5);
            const int32_t o = opacities[size_t(round + pick(rng)) % 5], lock = pick(rng) < 4, useColor = pick(rng) < 4,
                          useSecond = pick(rng) < 3;
            const std::vector<int64_t> main{byte(rng), byte(rng), byte(rng)}, sub{byte(rng), byte(rng), byte(rng)};
            // Multiplying by 0x01010101 repeats the byte in all four places of a 32-bit component:
            // 0x80 becomes 0x80808080. The model gets the plain byte.
            const SVColorValue c1{uint32_t(main[0]) * 0x01010101u, uint32_t(main[1]) * 0x01010101u,
                                  uint32_t(main[2]) * 0x01010101u},
                c2{uint32_t(sub[0]) * 0x01010101u, uint32_t(sub[1]) * 0x01010101u, uint32_t(sub[2]) * 0x01010101u};
            const int32_t answer =
                ZTVOffscreen::CompositeBlocks(dst.get(), dx, dy, w, h, src.get(), sx, sy, m, o, lock, useColor, c1,
                                              useSecond, c2);
            imagetest::WriteImage(*dst, tag + "after");
            std::vector<int64_t> f{i, sorder, dx, dy, w, h, sx, sy, m, o, lock, useColor};
            f.insert(f.end(), main.begin(), main.end());
            f.push_back(useSecond);
            f.insert(f.end(), sub.begin(), sub.end());
            // The return value travels with the request, so the model can check the refusal as
            // well as the pixels.
            f.push_back(answer);
            lines.push_back(Join(f));
        }
    // The clip model and the image helpers have to come before the case loop, which calls them as
    // soon as it runs.
    const auto out = testkit::RunPythonWithPlanes(
        std::string(kClipModel) + kCompositeModel + compositetest::kImageGlue + kTiledCases, lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], "ok") << lines[k];
}

// Normal and multiply, every pair of source and destination alpha, under each opacity, locked and unlocked
// alpha, grouped and ungrouped: the vector kernels leave the same planes as the plain ones, byte for byte.
TEST_F(BlockRenderTest, VectorKernelsMatchThePlainOnes) {
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here";
#else
    GTEST_SKIP() << "no vector kernel on this processor";
#endif
    // The first 256 rows and columns hold the alpha pairs. The width 259 is 32 groups of eight
    // plus 3 pixels, so code that handles leftovers runs too.
    const int32_t w = 259, h = 260;
    PlaneSet src(w, h, 4), dst(w, h, 4);
    compositetest::FastRandom random(977);
    src.Fill(random), dst.Fill(random);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            src.alpha[size_t(y * src.rowStride + x)] = uint8_t(x);
            // For a fixed x, y ^ (x & 7) takes each value from 0 to 255 exactly once as y runs, so
            // each source alpha meets each destination alpha. The low bits make neighbours differ:
            // row 0 holds 0 to 7 in its first group, so the eight pixels of a group don't share
            // one destination alpha.
            dst.alpha[size_t(y * dst.rowStride + x)] = uint8_t(y ^ (x & 7));
        }
    auto dImage = Make(33, 1, 8, 8), sImage = Make(33, 1, 8, 8);
    for (const int32_t mode : {0, 2})
        for (const int32_t opacity : {0, 1, 77, 128, 255, 256})
            for (const int32_t lock : {0, 1})
                for (const int32_t grouped : {0, 1}) {
                    // Both copies start from the same destination, so a difference can come only
                    // from the choice of kernel.
                    PlaneSet got = dst, want = dst;
                    for (PlaneSet* out : {&got, &want}) {
                        ZTBlockRender r;
                        r.Setup(dImage.get(), sImage.get(), opacity, mode, lock);
                        r.destinationAlpha = out->A(), r.destinationColor = out->C();
                        r.destinationAlphaRowStride = out->rowStride, r.destinationColorRowStride = out->rowStride * 4;
                        r.destinationColorPixelStride = 4;
                        r.sourceAlpha = src.A(), r.sourceColor = src.C();
                        r.sourceAlphaRowStride = src.rowStride, r.sourceColorRowStride = src.rowStride * 4;
                        r.sourceColorPixelStride = 4;
                        r.width = w, r.height = h, r.groupedByEight = grouped;
                        // This switch is the only setting that differs between the two runs.
                        r.vectorKernels = out == &got;
                        r.SelectKernel();
                    }
                    // Counts the pixels reported for the current combination of settings and ends
                    // the scan at five, so one broken kernel does not flood the output.
                    int32_t bad = 0;
                    for (int32_t y = 0; y < h && bad < 5; ++y)
                        for (int32_t x = 0; x < w && bad < 5; ++x) {
                            const size_t p = size_t(y * dst.rowStride + x);
                            // Colour is compared even where alpha is 0, which is stricter than the
                            // check against the model: the two kernels must also leave the same
                            // bytes under transparent pixels.
                            for (int32_t k = 0; k < 4; ++k)
                                if (got.alpha[p] != want.alpha[p] || got.color[4 * p + k] != want.color[4 * p + k]) {
                                    ADD_FAILURE()
                                        << "mode " << mode << " opacity " << opacity << " lock " << lock << " grouped "
                                        << grouped << " at (" << x << "," << y << ") source alpha " << int(src.alpha[p])
                                        << " destination alpha " << int(dst.alpha[p]) << ": got " << int(got.alpha[p])
                                        << "/" << int(got.color[4 * p + k]) << " want " << int(want.alpha[p]) << "/"
                                        << int(want.color[4 * p + k]);
                                    ++bad;
                                    // One bad channel is enough; leaving the channel loop reports
                                    // a pixel once instead of up to four times.
                                    break;
                                }
                        }
                }
}

} // namespace
