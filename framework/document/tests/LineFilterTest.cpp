// Line extraction by directional kernels against scipy's correlation, the piece planning and its
// parallel run, and thickening and thinning.
#include <algorithm>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/document/render/ZT2DLT.h"
#include "framework/document/vector/ZTEdgeSmooth.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "RenderTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Builds the same image for the same seed on each platform: the standard fixes the output of
// mt19937, and plain remainders are used instead of library distributions, whose results may
// differ. Changing the number or order of the random calls changes the picture in each test that
// uses it.
std::shared_ptr<ZTVOffscreen> Coverage(int32_t w, int32_t h, uint32_t seed) {
    auto image = rendertest::MakeImage(w, h, 1, 1);
    std::mt19937 random(seed);
    ZTVOffscreenAccessor a(image.get());
    // EXPECT and not ASSERT, since a fatal gtest assertion can only stand in a function returning
    // void.
    EXPECT_EQ(1, a.Lock(1, SRect{0, 0, w, h}));
    // Discs of full and partial coverage over a faint noise.
    std::vector<std::array<int32_t, 4>> discs;
    // Radii run from 5 to 34. About half of the discs have full coverage 255, the others 90 to
    // 189, so edges of different strength occur.
    for (int32_t i = 0; i < 12; ++i)
        discs.push_back({int32_t(random() % w), int32_t(random() % h), int32_t(5 + random() % 30),
                         int32_t(random() % 2 ? 255 : 90 + random() % 100)});
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // About one pixel in eight gets noise from 0 to 39. A disc drawn over it replaces the
            // value, and where discs overlap the last one in the list wins; nothing is added up.
            uint32_t v = random() % 8 == 0 ? random() % 40 : 0;
            for (const auto& d : discs)
                if ((x - d[0]) * (x - d[0]) + (y - d[1]) * (y - d[1]) <= d[2] * d[2]) v = uint32_t(d[3]);
            // SetAlpha takes no coordinates: PixelAddress selects the pixel it writes to, so it
            // has to be called first, and a null answer means there is nothing to write.
            if (v && a.PixelAddress(x, y)) a.SetAlpha(v);
        }
    return image;
}

// Reads row by row with right and bottom exclusive. This is the order in which the Python models
// reshape their input and print their output, so the lists compare directly.
std::vector<uint32_t> Alphas(ZTVOffscreen& image, const SRect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) out.push_back(rendertest::ReadPixel(image, x, y).alpha);
    return out;
}

// Every number is followed by a space, the last one too. The models print no trailing space, which
// is why the comparisons add ' ' to their answer.
std::string Join(const std::vector<uint32_t>& v) {
    std::ostringstream out;
    for (uint32_t x : v) out << x << ' ';
    return out.str();
}

// Each input line is one job: width, height, threshold, nine weights, then the pixels. Pixels
// beyond the border repeat the nearest one. The sum is clipped to 0..255 before the test against
// the threshold, and only values strictly above it survive, with their value kept: at threshold 60
// a sum of 60 gives 0 and 61 gives 61. The 64-bit type keeps negative sums from wrapping.
const char* const kCorrelateOracle = R"(
import sys
import numpy as np
from scipy import ndimage
for line in sys.stdin:
    f = line.split()
    w, h, t = int(f[0]), int(f[1]), int(f[2])
    k = np.array([int(x) for x in f[3:12]]).reshape(3, 3)
    img = np.array([int(x) for x in f[12:]], dtype=np.int64).reshape(h, w)
    v = np.clip(ndimage.correlate(img, k, mode='nearest'), 0, 255)
    print(' '.join(str(int(x)) for x in np.where(v > t, v, 0).ravel()))
)";

} // namespace

TEST(RenderLineFilterTest, EachKernelEqualsScipyCorrelation) {
    const int32_t w = 200, h = 180;
    const auto source = Coverage(w, h, 3);
    const auto pixels = Alphas(*source, SRect{0, 0, w, h});
    // Flag f switches on pass 3, 1, 4, 2; each run has one flag on.
    const int32_t passOfFlag[4] = {3, 1, 4, 2};
    // Paired with the flags by index. As the test is "greater than", 0 keeps any positive sum,
    // while 254 keeps only sums that clip to 255.
    const int32_t thresholds[4] = {0, 60, 254, 10};
    std::vector<std::string> lines;
    for (int32_t f = 0; f < 4; ++f) {
        std::ostringstream line;
        line << w << ' ' << h << ' ' << thresholds[f] << ' ';
        // The weights come from the filter's own table, so this test proves how a kernel is
        // applied and which flag selects which pass, not that the weights themselves are right.
        for (int32_t weight : ZT2DLT::Kernel(passOfFlag[f]).weights) line << weight << ' ';
        lines.push_back(line.str() + Join(pixels));
    }
    const auto answers = testkit::RunPython(kCorrelateOracle, lines);
    ASSERT_EQ(4u, answers.size());
    // One filter serves all four runs, so anything it kept from an earlier flag would show as a
    // difference in a later one.
    ZT2DLT filter;
    for (int32_t f = 0; f < 4; ++f) {
        auto target = rendertest::MakeImage(w, h, 1, 1);
        SLineKernelSettings s;
        s.target = target;
        s.source = source;
        s.rect = SRect{0, 0, w, h};
        s.enable[f] = 1;
        s.threshold = thresholds[f];
        ASSERT_EQ(1, filter.ExtractLinesByKernels(s));
        EXPECT_EQ(answers[size_t(f)] + ' ', Join(Alphas(*target, s.rect))) << "flag " << f;
    }
}

// The reference is a single direct piece over the whole rectangle. The planned run must give the
// same pixels however the work is divided, so no seam may show between pieces.
TEST(RenderLineFilterTest, ParallelPiecesEqualOnePieceForAnyWorkerCount) {
    const auto source = Coverage(512, 512, 5);
    const SRect rect{0, 0, 256, 256};
    const int32_t enable[4] = {1, 1, 1, 1};
    ZT2DLT filter;
    auto direct = rendertest::MakeImage(512, 512, 1, 1);
    // The trailing arguments are threshold, area flag, area level and thickness. They must stay
    // equal to the settings in the loop below, or the two results differ for a reason other than
    // the pieces.
    ASSERT_EQ(1, filter.RunKernelPiece(direct, source, rect, 0, enable, 20, 1, 0xC0000000u, 2));
    // The compared area reaches four pixels past the rectangle on the right and at the bottom, so
    // it also covers anything thickening or a piece's margin might write outside.
    const auto want = Alphas(*direct, SRect{0, 0, 260, 260});
    for (int32_t workers : {1, 2, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        auto target = rendertest::MakeImage(512, 512, 1, 1);
        SLineKernelSettings s;
        s.target = target, s.source = source, s.rect = rect;
        for (int32_t& e : s.enable) e = 1;
        s.threshold = 20, s.areaFlag = 1, s.areaLevel = 0xC0000000u, s.thickness = 2;
        ASSERT_EQ(1, filter.ExtractLinesByKernels(s));
        EXPECT_TRUE(want == Alphas(*target, SRect{0, 0, 260, 260})) << workers << " workers";
    }
    // The worker count is set through a static call and outlives this test, so it is set back to 0
    // for the tests that follow.
    ZTParallelLoop::SetWorkerCount(0);
    // Two blocks whose grown rectangle also spans two are refused; no data gives no change.
    auto target = rendertest::MakeImage(512, 512, 1, 1);
    SLineKernelSettings s;
    s.target = target, s.source = source, s.rect = SRect{200, 10, 300, 60};
    s.enable[0] = 1;
    EXPECT_EQ(1, filter.ExtractLinesByKernels(s));
    s.source = rendertest::MakeImage(512, 512, 1, 1);
    s.rect = SRect{0, 0, 100, 100};
    EXPECT_EQ(1, filter.ExtractLinesByKernels(s));
    SRect bounds;
    // Both calls above share this target, so one check covers them both. They return 1 although
    // nothing was drawn: the return value does not tell whether lines were found.
    EXPECT_FALSE(target->GetDataBounds(bounds));
}

TEST(RenderLineFilterTest, ThicknessOneDirectionPerPass) {
    // Pixel 6 is watched. Thickness 1 spreads the lit pixel 5 onto it, giving 255. Thickness -1
    // takes it away from the lit pair 5 and 6, giving 0. With reduction 1 the spread arrives at
    // half strength, 128. Thickness 0 changes nothing, so it stays 0.
    struct Case {
        int32_t thickness, reduction;
        std::vector<int32_t> lit;  // x of the lit pixels on row 5 before
        uint32_t at6;              // alpha of (6, 5) after
    } cases[] = {{1, 0, {5}, 255}, {-1, 0, {5, 6}, 0}, {1, 1, {5}, 128}, {0, 0, {5}, 0}};
    for (const auto& c : cases) {
        auto image = rendertest::MakeImage(16, 16, 1, 1);
        {
            // The inner block ends the accessor's life before ApplyThickness works on the same
            // image.
            ZTVOffscreenAccessor a(image.get());
            ASSERT_EQ(1, a.Lock(1, SRect{0, 0, 16, 16}));
            for (int32_t x : c.lit)
                if (a.PixelAddress(x, 5)) a.SetAlpha(255);
        }
        ZT2DLT::ApplyThickness(image, c.thickness, c.reduction);
        // A tolerance of 1 leaves room for how half of 255 is rounded.
        EXPECT_NEAR(double(c.at6), double(rendertest::ReadPixel(*image, 6, 5).alpha), 1.0) << c.thickness << '/' << c.reduction;
        EXPECT_EQ(0u, rendertest::ReadPixel(*image, 5, 6).alpha) << "one direction per pass";
    }
}

namespace {

// Models the edge method step by step: inverted coverage, central differences, rounded gradient
// length, thinning to the ridge by interpolating neighbours along the gradient, then two
// thresholds. The high one is the first length at which the running count of candidates reaches
// the high ratio of their total; with 10 candidates and 0.8 that is the 8th. The low one is its
// rounded share: 50 at 0.3 gives 15. Weaker pixels survive only if joined, diagonals included, to
// one at or above the high threshold. The outer rim is not printed.
const char* const kEdgeOracle = R"(
import sys, math
import numpy as np
from scipy import ndimage
for line in sys.stdin:
    f = line.split()
    w, h, rl, rh = int(f[0]), int(f[1]), float(f[2]), float(f[3])
    i0 = np.array([int(x) for x in f[4:]], dtype=np.int64).reshape(h, w)
    p = 255 - np.pad(i0, 1, mode='edge')
    gx = (p[1:-1, 2:] - p[1:-1, :-2])
    gy = (p[2:, 1:-1] - p[:-2, 1:-1])
    m = np.floor(np.sqrt(gx.astype(float) ** 2 + gy.astype(float) ** 2) + 0.5).astype(np.int64)
    cand = i0.copy()
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            c = float(m[y, x]); ix = int(gx[y, x]); iy = int(gy[y, x])
            if m[y, x] == 0:
                cand[y, x] = 0; continue
            a = -ix / c; b = iy / c
            L, R, Up, Dn = float(m[y, x-1]), float(m[y, x+1]), float(m[y-1, x]), float(m[y+1, x])
            UL, UR, DL, DR = float(m[y-1, x-1]), float(m[y-1, x+1]), float(m[y+1, x-1]), float(m[y+1, x+1])
            if ix < 0 and iy < 0:
                if abs(iy) < abs(ix): d1 = a*(R-c) + b*(R-DR); d2 = b*(L-UL) + a*(L-c)
                else: d1 = a*(DR-Dn) + b*(c-Dn); d2 = a*(UL-Up) + b*(c-Up)
            elif ix < 0:
                if abs(ix) < iy: d1 = b*(Up-c) + a*(UR-Up); d2 = a*(DL-Dn) + b*(Dn-c)
                else: d1 = a*(R-c) + b*(UR-R); d2 = b*(DL-L) + a*(L-c)
            elif iy < 0:
                if ix < abs(iy): d1 = a*(Dn-DL) + b*(c-Dn); d2 = a*(Up-UR) + b*(c-Up)
                else: d1 = a*(c-L) + b*(L-DL); d2 = b*(R-UR) + a*(c-R)
            else:
                if ix < iy: d1 = a*(Up-UL) + b*(Up-c); d2 = a*(Dn-DR) + b*(Dn-c)
                else: d1 = a*(c-L) + b*(UL-L); d2 = b*(DR-R) + a*(c-R)
            cand[y, x] = 0 if (d1 > 0 or d2 > 0 or d2 == 0) else 128
    is_c = cand == 128
    hist = np.bincount(m[is_c], minlength=32768)
    total = int(hist[1:].sum()); nz = np.nonzero(hist[1:])[0]
    top = int(nz[-1]) + 1 if len(nz) else 0
    high = 1
    if top - 1 > 1:
        goal = int(rh * total + 0.5); r = 1; cnt = int(hist[1])
        while cnt < goal:
            r += 1; cnt += int(hist[r])
            if r >= top - 1: break
        high = r
    low = int(high * rl + 0.5)
    mask = is_c & ((m > low) | (m >= high))
    lab, n = ndimage.label(mask, structure=np.ones((3, 3)))
    seeds = np.unique(lab[is_c & (m >= high)])
    acc = np.isin(lab, seeds[seeds > 0])
    print(' '.join(str(int(v)) for v in np.where(acc, 255, 0)[1:-1, 1:-1].ravel()))
)";

} // namespace

TEST(RenderLineFilterTest, EdgeMethodEqualsNumpyModel) {
    const int32_t w = 120, h = 100;
    const auto source = Coverage(w, h, 9);
    // The working area has one pixel of margin beyond the image, which reads as no coverage.
    std::vector<uint32_t> padded(size_t(w + 2) * (h + 2), 0);
    const auto inner = Alphas(*source, SRect{0, 0, w, h});
    // Shifts the image one row down and one column right into the larger area: pixel (0, 0) lands
    // at index 1 * 122 + 1 = 123.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) padded[size_t(y + 1) * (w + 2) + x + 1] = inner[size_t(y) * w + x];
    // The model gets the padded size, 122 by 102, and drops the rim again, so its answer has the
    // image's own size. The ratios written into this text must match those set on the filter
    // below.
    const auto answers =
        testkit::RunPython(kEdgeOracle, {std::to_string(w + 2) + ' ' + std::to_string(h + 2) + " 0.3 0.8 " + Join(padded)});
    ASSERT_EQ(1u, answers.size());
    ZT2DLT filter;
    auto target = rendertest::MakeImage(w, h, 1, 1);
    SLineEdgeSettings s;
    s.target = target, s.source = source, s.rect = SRect{0, 0, w, h};
    s.lowRatio = 0.3, s.highRatio = 0.8;
    ASSERT_EQ(1, filter.ExtractEdges(s));
    const auto got = Alphas(*target, s.rect);
    EXPECT_EQ(answers[0] + ' ', Join(got));
    // Two blank images would compare equal as well, so this makes sure that the comparison covered
    // real lines.
    EXPECT_NE(std::string::npos, Join(got).find("255")) << "the fixture draws lines";
    // A flat image has no gradients and no lines.
    auto flat = rendertest::MakeImage(w, h, 1, 1);
    const ZTChannel full(uint8_t(200));
    ZTVOffscreen::FillRect(flat.get(), SRect{0, 0, w, h}, ZTRGBColor(), &full);
    // A new filter, so that no histogram gathered from the first source can decide the thresholds
    // for the flat one.
    ZT2DLT fresh;
    auto empty = rendertest::MakeImage(w, h, 1, 1);
    s.target = empty, s.source = flat;
    ASSERT_EQ(1, fresh.ExtractEdges(s));
    // Shows that the fill reached the source; without it an empty source would pass the next check
    // for the wrong reason.
    EXPECT_EQ(200u, rendertest::ReadPixel(*flat, 60, 50).alpha);
    // The outermost pixels are left out: coverage drops from 200 to nothing at the image border,
    // which is a genuine gradient there.
    EXPECT_EQ(std::string::npos, Join(Alphas(*empty, SRect{1, 1, w - 1, h - 1})).find("255"));
}

TEST(RenderLineFilterTest, HistogramByStripsEqualsTheOnePieceCount) {
    const auto source = Coverage(300, 600, 13);
    ZT2DLT strips, whole;
    ASSERT_EQ(1, strips.PrepareEdgeHistogram(source, 0.5, 0.5, 0));
    // With 1 as first argument and no target the piece only counts gradient lengths and draws
    // nothing. It covers the whole bounds at once, as the reference for the count gathered in
    // strips.
    ASSERT_EQ(1, whole.RunEdgePiece(1, nullptr, source, source->GetBounds(), 0, source->GetBounds(), 0.5, 0.5, 0, 0, 0,
                                    0, 0));
    ASSERT_TRUE(strips.IsHistogramValid() && whole.IsHistogramValid());
    EXPECT_TRUE(strips.GetHistogram() == whole.GetHistogram());
    uint64_t counted = 0;
    for (uint32_t c : whole.GetHistogram()) counted += c;
    // Guards against two empty histograms being equal.
    EXPECT_GT(counted, 100u);
    // No source is not an error: the call still answers 1.
    EXPECT_EQ(1, strips.PrepareEdgeHistogram(nullptr, 0, 0, 0));
}

// There is no outside model here: the result with one worker becomes the reference for two and
// eight. It proves independence from the division of work, while the numpy comparison covers the
// values.
TEST(RenderLineFilterTest, EdgePiecesGiveTheSamePixelsForAnyWorkerCount) {
    const auto source = Coverage(512, 512, 21);
    ZT2DLT filter;
    // The histogram is taken from the whole source once, before any piece runs, and the same
    // filter is then used for every worker count. The ratios are the ones repeated in the settings
    // below.
    ASSERT_EQ(1, filter.PrepareEdgeHistogram(source, 0.4, 0.7, 0));
    std::vector<uint32_t> first;
    for (int32_t workers : {1, 2, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        auto target = rendertest::MakeImage(512, 512, 1, 1);
        SLineEdgeSettings s;
        s.target = target, s.source = source, s.rect = SRect{0, 0, 256, 256};
        s.lowRatio = 0.4, s.highRatio = 0.7, s.thickness = 1, s.areaFlag = 1, s.areaLevel = 0xFF000000u;
        ASSERT_EQ(1, filter.ExtractEdges(s));
        const auto got = Alphas(*target, SRect{0, 0, 256, 256});
        // Only the first round stores its result; a 256 by 256 area is never empty, so the later
        // rounds compare and don't overwrite.
        if (first.empty()) first = got;
        EXPECT_TRUE(first == got) << workers << " workers";
    }
    ZTParallelLoop::SetWorkerCount(0);
    EXPECT_NE(std::string::npos, Join(first).find("255"));
}

TEST(RenderLineFilterTest, ComposedLinesAreWhiteWithTheLineCoverage) {
    auto target = rendertest::MakeImage(300, 40, 1, 17);
    auto lines = rendertest::MakeImage(300, 40, 1, 1);
    {
        ZTVOffscreenAccessor a(lines.get());
        ASSERT_EQ(1, a.Lock(1, SRect{0, 0, 300, 40}));
        for (int32_t x : {10, 270, 290})
            if (a.PixelAddress(x, 5)) a.SetAlpha(200);
    }
    // The rectangle ends before x = 280, so the line pixels at 10 and 270 are composed and the one
    // at 290 is not.
    ComposeLineImage(target, nullptr, lines, SRect{0, 0, 280, 40});
    const auto lit = rendertest::ReadPixel(*target, 10, 5), beyond = rendertest::ReadPixel(*target, 290, 5);
    EXPECT_EQ(200u, lit.alpha);
    // The colour is full white even though the coverage is 200: coverage goes into alpha alone and
    // does not darken the colour.
    EXPECT_EQ(255u, lit.c[0]);
    EXPECT_EQ(200u, rendertest::ReadPixel(*target, 270, 5).alpha);
    EXPECT_EQ(0u, beyond.alpha);  // outside the rectangle
    // An unlit pixel inside the rectangle stays transparent, so white is not laid over the whole
    // rectangle.
    EXPECT_EQ(0u, rendertest::ReadPixel(*target, 11, 5).alpha);
}

TEST(RenderLineFilterTest, ColourSourcesCountTheirDarknessAsCoverage) {
    auto source = rendertest::MakeImage(16, 16, 1, 33);
    {
        ZTVOffscreenAccessor a(source.get());
        ASSERT_EQ(1, a.Lock(1, SRect{0, 0, 16, 16}));
        // Opaque black, white and middle grey, whose darkness counts as 255, 0 and 127.
        const uint32_t grey[3] = {0, 255, 128};
        for (int32_t i = 0; i < 3; ++i)
            if (a.PixelAddress(5 + i, 5)) a.SetPixel(255, grey[i], grey[i], grey[i]);
    }
    const int32_t off[4] = {0, 0, 0, 0};
    // At level 0 any darkness is enough, so black and grey become full coverage and white stays
    // empty. At the highest level only complete darkness passes: 127 falls short and the grey
    // pixel drops out.
    struct Case {
        uint32_t level;
        uint32_t want[3];
    } cases[] = {{0, {255, 0, 255}}, {0xFF000000u, {255, 0, 0}}};
    for (const auto& c : cases) {
        auto target = rendertest::MakeImage(16, 16, 1, 1);
        ZT2DLT filter;
        // All four kernels are off and the thickness is 0, so the area step alone produces what is
        // read back.
        ASSERT_EQ(1, filter.RunKernelPiece(target, source, SRect{0, 0, 16, 16}, 0, off, 0, 1, c.level, 0));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(c.want[i], rendertest::ReadPixel(*target, 5 + i, 5).alpha) << c.level << " pixel " << i;
        // This source pixel was never set. Its colour must not be taken for black: a transparent
        // pixel has no darkness to count.
        EXPECT_EQ(0u, rendertest::ReadPixel(*target, 4, 5).alpha);
    }
}

TEST(RenderLineFilterTest, PostPassSmoothsTheLineImageOfThePiece) {
    // One piece over the whole image: its margin lies beyond the image and is empty, so the pass over the
    // piece's line image gives what smoothing the finished line image gives.
    const int32_t w = 230, h = 210;
    const auto source = Coverage(w, h, 31);
    // Both runs use a new filter and equal settings apart from postPass, so the pass is the only
    // thing that can make their results differ.
    const auto run = [&](int32_t postPass) {
        ZT2DLT filter;
        auto target = rendertest::MakeImage(w, h, 1, 1);
        SLineEdgeSettings s;
        s.target = target, s.source = source, s.rect = SRect{0, 0, w, h};
        s.lowRatio = 0.3, s.highRatio = 0.8, s.postPass = postPass;
        EXPECT_EQ(1, filter.ExtractEdges(s));
        return target;
    };
    const auto plain = run(0), smoothed = run(1);
    auto expected = rendertest::MakeImage(w, h, 1, 1);
    ZTVOffscreen::CopyRect(expected.get(), 0, 0, w, h, plain.get(), 0, 0, 0);
    // Smoothing reads from a separate clone while it writes to the copy, so pixels already changed
    // can't feed into their neighbours.
    SmoothOffscreenEdges(expected, ZTVOffscreen::Clone(plain), SRect{0, 0, w, h}, false);
    const auto want = Alphas(*expected, SRect{0, 0, w, h}), got = Alphas(*smoothed, SRect{0, 0, w, h});
    EXPECT_TRUE(want == got);
    // Runs only to explain a failure: it lists at most 12 differing pixels with their positions
    // and stays silent when the images agree.
    for (size_t i = 0, shown = 0; i < want.size() && shown < 12; ++i)
        if (want[i] != got[i]) ++shown, ADD_FAILURE() << "at " << i % w << "," << i / w << " want " << want[i] << " got " << got[i];
    // The pass did something: the stairs of the plain lines gained values between 0 and 255.
    const auto before = Alphas(*plain, SRect{0, 0, w, h});
    EXPECT_FALSE(before == got);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](uint32_t v) { return v != 0 && v != 255; }));
    // The lines before the pass are strictly 0 or 255, which is what ties the values in between to
    // the smoothing.
    EXPECT_TRUE(std::none_of(before.begin(), before.end(), [](uint32_t v) { return v != 0 && v != 255; }));
}
