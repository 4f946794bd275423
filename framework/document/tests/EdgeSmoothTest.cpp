/*
 * Checks edge smoothing at two levels: the steps of SEdgeSmoothWork on hand-made pixels, and
 * SmoothOffscreenEdges on whole images. The image tests build a source, smooth it into a fresh
 * target and read the target back through a bitmap as a row-major list of pixels. The expected
 * values follow from the steps: strict edges cut a line into runs, stairs between neighbouring
 * lines give blend weights, and the row and column results are combined with the original pixel.
 * Larger images make sure that working in strips leaves no trace in the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/document/vector/ZTEdgeSmooth.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// A grey-and-alpha image of 8-bit channels from a grey plane, opaque.
std::shared_ptr<ZTVOffscreen> GreyImage(int32_t w, int32_t h, const std::vector<uint8_t>& grey, int32_t bytes = 1) {
    // The pixels are written into a bitmap first and then copied over, because SEdgeSmoothWork
    // writes to bitmaps. Both the bitmap and the writer are given 17 and the same channel width,
    // so the layouts agree.
    auto image = ZTVOffscreen::Create();
    image->InitGray(w, h, bytes);
    auto b = ZTBitmap::Create();
    b->InitKind(w, h, bytes, 17);
    SEdgeSmoothWork io(17, bytes);
    // A factor of 257 spreads 8 bits over 16 exactly: 255 * 257 = 65535.
    const uint32_t scale = bytes == 1 ? 1u : 257u;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t g = grey[size_t(y) * w + x] * scale;
            io.WritePixel(*b, x, y, {g, g, g, 255u * scale});
        }
    // EXPECT is needed here, as ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_EQ(CopyBitmapToOffscreen(*image, 0, 0, w, h, *b, 0, 0), 1);
    return image;
}

// Reads r into a bitmap of r's size in the image's own layout and depth. The result is indexed
// from r's top left corner, so pixel (x, y) of r is at y * width + x, wherever r lies in the
// image.
std::vector<SEdgeSmoothPixel> Pixels(ZTVOffscreen& image, const SRect& r) {
    const int32_t kind = image.GetChannelOrder(), bytes = image.GetChannelDepth();
    auto b = ZTBitmap::Create();
    b->InitKind(r.right - r.left, r.bottom - r.top, bytes, kind);
    EXPECT_EQ(CopyOffscreenToBitmap(*b, 0, 0, r.right - r.left, r.bottom - r.top, image, r.left, r.top), 1);
    SEdgeSmoothWork io(kind, bytes);
    std::vector<SEdgeSmoothPixel> out;
    for (int32_t y = 0; y < r.bottom - r.top; ++y)
        for (int32_t x = 0; x < r.right - r.left; ++x) out.push_back(io.ReadPixel(*b, x, y));
    return out;
}

std::shared_ptr<ZTVOffscreen> Smoothed(const std::shared_ptr<ZTVOffscreen>& source, const SRect& r,
                                       bool keepAlpha = false) {
    // InitFrom leaves the target without allocated pixel blocks, as the test of empty overlaps
    // shows, so the pixels read back, unchanged ones included, have to come from the smoothing
    // call.
    auto target = ZTVOffscreen::Create();
    target->InitFrom(*source);
    SmoothOffscreenEdges(target, source, r, keepAlpha);
    return target;
}

} // namespace

TEST(EdgeSmoothTest, EdgeThresholdsPerChannelWidth) {
    struct Case {
        int32_t layout, bytes;
        SEdgeSmoothPixel p, q;
        bool strict, edge;
    };
    // Colour differences are summed over the channels: 20 + 0 + 22 = 42 is no strict edge and 43
    // is; without strict the limit is 64. Wider channels scale these limits, by 257 for two bytes
    // (42 * 257 = 10794) and by 16843009 for four. Alpha is compared on its own, with 200 as the
    // largest 8-bit difference that is no edge, and in the alpha-only layout a transparent side
    // against a covered one is an edge at any difference.
    const Case cases[] = {
        {1, 4, {0, 0, 0, 1}, {0, 0, 0, 3368615936u}, true, false},   // difference 3368615935
        {1, 4, {0, 0, 0, 1}, {0, 0, 0, 3368615937u}, true, true},    // difference 3368615936
        {1, 4, {0, 0, 0, 0}, {0, 0, 0, 5}, true, true},              // a transparent side
        {1, 1, {0, 0, 0, 7}, {0, 0, 0, 7}, true, false},
        {1, 1, {0, 0, 0, 10}, {0, 0, 0, 210}, true, false},
        {1, 1, {0, 0, 0, 10}, {0, 0, 0, 211}, true, true},
        {1, 2, {0, 0, 0, 1}, {0, 0, 0, 51401}, true, false},
        {1, 2, {0, 0, 0, 1}, {0, 0, 0, 51402}, true, true},
        {33, 1, {10, 20, 30, 255}, {30, 20, 52, 255}, true, false},  // 42
        {33, 1, {10, 20, 30, 255}, {30, 20, 53, 255}, true, true},   // 43
        {33, 1, {10, 20, 30, 255}, {30, 20, 74, 255}, false, false}, // 64
        {33, 1, {10, 20, 30, 255}, {30, 20, 75, 255}, false, true},  // 65
        {33, 1, {0, 0, 0, 0}, {255, 255, 255, 0}, true, false},      // both transparent
        {17, 2, {0, 0, 0, 65535}, {10794, 10794, 10794, 65535}, false, true},
        {17, 2, {0, 0, 0, 65535}, {3598, 3598, 3598, 65535}, true, false},  // 3 x 3598 = 10794
        {17, 2, {0, 0, 0, 65535}, {3599, 3599, 3599, 65535}, true, true},
        {33, 4, {0, 0, 0, 1}, {0, 0, 0, 3368615936u}, true, false},
        {33, 4, {0, 0, 0, 1}, {0, 0, 0, 3368615937u}, true, true},
        {33, 4, {0, 0, 707406378u, 9}, {0, 0, 0, 9}, true, false},
        {33, 4, {0, 0, 707406379u, 9}, {0, 0, 0, 9}, true, true},
    };
    for (const Case& c : cases) {
        const SEdgeSmoothWork work(c.layout, c.bytes);
        EXPECT_EQ(work.IsEdge(c.p, c.q, c.strict), c.edge)
            << "layout " << c.layout << " bytes " << c.bytes << " alpha " << c.p.alpha << "/" << c.q.alpha
            << " blue " << c.p.blue << "/" << c.q.blue;
        // The same pair is asked the other way round, which would show an unsigned difference
        // wrapping when the first value is the smaller.
        EXPECT_EQ(work.IsEdge(c.q, c.p, c.strict), c.edge) << "the test is symmetric";
    }
}

TEST(EdgeSmoothTest, BlendRoundsAndNeverLeavesZeroAlphaInColour) {
    const SEdgeSmoothWork colour(33, 1), alpha(1, 1);
    const SEdgeSmoothPixel p{0, 100, 200, 0}, q{255, 0, 100, 0};
    // The weight belongs to the second pixel: red is 255 * 0.625, and green is 100 * 0.375. The
    // blended alpha of two transparent pixels is 0 but comes back as 1, because an alpha of 0
    // marks a result that carries colour alone, as the cases of CombinePixel show.
    const SEdgeSmoothPixel r = colour.BlendPixel(p, q, 0.625, 1.0);
    EXPECT_EQ(r.red, 159u);   // 159.375
    EXPECT_EQ(r.green, 38u);  // 37.5 rounds up
    EXPECT_EQ(r.blue, 138u);  // 137.5
    EXPECT_EQ(r.alpha, 1u);
    // The alpha-only layout drops the colour channels to 0 and blends just the alpha: 200 * 0.875
    // = 175.
    const SEdgeSmoothPixel a = alpha.BlendPixel({9, 9, 9, 0}, {9, 9, 9, 200}, 0.875, 1.0);
    EXPECT_EQ(a, (SEdgeSmoothPixel{0, 0, 0, 175}));
    const SEdgeSmoothPixel z = alpha.BlendPixel({0, 0, 0, 0}, {0, 0, 0, 0}, 0.5, 1.0);
    EXPECT_EQ(z.alpha, 0u);
    // The last argument is the total weight of both pixels: the second gets 1/8 and the first the
    // remaining 0.25 - 1/8, so the result is a quarter share to be added to others.
    const SEdgeSmoothPixel quarter = colour.BlendPixel({200, 200, 200, 255}, {40, 40, 40, 255}, 1.0 / 8, 0.25);
    EXPECT_EQ(quarter.red, 30u);  // 40/8 + 200/8
}

TEST(EdgeSmoothTest, SegmentLineSplitsOnStrictEdgesAndKeepsEndMeans) {
    SEdgeSmoothWork work(17, 1);
    work.stride = 8;
    work.runTable.assign(24, {});
    work.runIndex.assign(24, 0);
    auto b = ZTBitmap::Create();
    b->InitKind(8, 1, 1, 17);
    // Steps inside a run stay under the strict limit, 3 * 10 = 30 at most, while 30 to 200 and 205
    // to 0 are far over it. Runs are half-open, so each starts where the one before ends.
    const uint32_t g[8] = {10, 20, 30, 200, 210, 205, 0, 0};
    for (int32_t x = 0; x < 8; ++x) work.WritePixel(*b, x, 0, {g[x], g[x], g[x], 255});
    work.SegmentLine(1, SEdgeSmoothLine{b.get(), false, 0, 0, 8});
    ASSERT_EQ(work.runCount[1], 3);
    const SEdgeSmoothRun* r = work.runTable.data() + 8;
    EXPECT_EQ(r[0].start, 0u);
    EXPECT_EQ(r[0].end, 3u);
    EXPECT_EQ(r[0].red, 20u);  // (10 + 30) >> 1: the ends only
    EXPECT_EQ(r[1].start, 3u);
    EXPECT_EQ(r[1].end, 6u);
    // (200 + 205) >> 1 = 202, rounded down. The mean of all three pixels would be 205, so this run
    // tells the two rules apart; the first run gives 20 either way.
    EXPECT_EQ(r[1].blue, 202u);
    EXPECT_EQ(r[2].start, 6u);
    EXPECT_EQ(r[2].end, 8u);
    const int32_t expected[8] = {0, 0, 0, 1, 1, 1, 2, 2};
    // runIndex leads from a pixel back to the run that holds it, counted from the start of its own
    // line.
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(work.runIndex[8 + x], expected[x]) << x;
}

TEST(EdgeSmoothTest, StairStepRampsUseThePartWeights) {
    struct Case {
        int32_t d;
        std::vector<double> weights;
    };
    // The weights equal the average over each pixel of a ramp that rises from 0.5 to 1 in d / 2
    // pixels and then stays at 1. For d = 4 the first two pixels average 0.625 and 0.875. For d =
    // 3 the ramp ends in the middle of the second pixel: half of it averages 11/12 and the other
    // half is 1, which makes 23/24.
    const Case cases[] = {{1, {0.875}}, {3, {2.0 / 3, 23.0 / 24}}, {4, {0.625, 0.875}}};
    for (const Case& c : cases) {
        // Row 1 turns light one pixel in; row 0 only d pixels later: one stair step of length d.
        const int32_t w = c.d + 4;
        std::vector<uint8_t> grey(size_t(2 * w), 240);
        for (int32_t x = 0; x <= c.d; ++x) grey[size_t(x)] = 0;
        grey[size_t(w)] = 0;
        const auto source = GreyImage(w, 2, grey);
        const auto target = Smoothed(source, source->GetBounds());
        const auto out = Pixels(*target, target->GetBounds());
        // Starting from the source makes the comparison cover the untouched pixels too. For d = 4,
        // row 1 gets 150 and 210 at x = 1 and 2, and row 0 gets 90 and 30 at x = 4 and 3.
        std::vector<uint32_t> want(grey.begin(), grey.end());
        for (size_t k = 0; k < c.weights.size(); ++k) {
            want[size_t(w) + 1 + k] = uint32_t(240 * c.weights[k] + 0.50000001);  // towards the row's own value
            want[size_t(c.d) - k] = uint32_t(240 * (1 - c.weights[k]) + 0.50000001);  // mirrored on row 0
        }
        for (int32_t i = 0; i < 2 * w; ++i) {
            EXPECT_EQ(out[size_t(i)].red, want[size_t(i)]) << "d " << c.d << " pixel " << i % w << "," << i / w;
            EXPECT_EQ(out[size_t(i)].alpha, 255u) << "colour-only blend keeps the alpha";
        }
    }
}

TEST(EdgeSmoothTest, UniformImagesAreUnchanged) {
    for (int32_t bytes : {1, 2, 4}) {
        auto source = ZTVOffscreen::Create();
        // Both sides are longer than 256, so strip borders fall inside the image and pixels beside
        // them are checked too.
        source->InitColor(300, 270, bytes);
        auto b = ZTBitmap::Create();
        b->InitKind(300, 270, bytes, 33);
        SEdgeSmoothWork io(33, bytes);
        const uint32_t m = io.Max();
        for (int32_t y = 0; y < 270; ++y)
            for (int32_t x = 0; x < 300; ++x) io.WritePixel(*b, x, y, {m / 3, m / 5, m / 7, m});
        ASSERT_EQ(CopyBitmapToOffscreen(*source, 0, 0, 300, 270, *b, 0, 0), 1);
        const auto target = Smoothed(source, source->GetBounds());
        const auto out = Pixels(*target, target->GetBounds());
        for (const auto& p : out) {
            // ASSERT stops at the first wrong pixel, where EXPECT could report up to 81000 of
            // them.
            ASSERT_EQ(p, (SEdgeSmoothPixel{m / 3, m / 5, m / 7, m})) << bytes << "-byte channels";
        }
    }
}

TEST(EdgeSmoothTest, StripBordersLeaveNoSeam) {
    // A field of steep and shallow stairs; smoothed once where strip borders cut it and once shifted so
    // that they fall elsewhere, the rectangle's pixels must agree.
    const int32_t w = 140, h = 540;
    std::vector<uint8_t> pattern(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pattern[size_t(y) * w + x] = ((x + 3 * y) / 29 + (5 * x - y) / 37) % 2 ? 230 : 20;
    // Puts the pattern at (dx, dy) in a larger grey image and smooths just its rectangle, so index
    // i is the same pattern pixel in all three results. The added grey lies outside the rectangle
    // and must not affect it: the unshifted image has no such margin, yet has to give the same
    // pixels.
    const auto place = [&](int32_t dx, int32_t dy) {
        std::vector<uint8_t> grey(size_t(w + dx) * (h + dy), 128);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) grey[size_t(y + dy) * (w + dx) + x + dx] = pattern[size_t(y) * w + x];
        const auto source = GreyImage(w + dx, h + dy, grey);
        const SRect r{dx, dy, dx + w, dy + h};
        return Pixels(*Smoothed(source, r), r);
    };
    const auto plain = place(0, 0);
    const auto down = place(0, 100);   // row strips now break at rect rows 156 and 412, not 256 and 512
    const auto right = place(200, 0);  // column strips break at rect column 56
    int32_t changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i].red != pattern[i]) ++changed;
        ASSERT_EQ(plain[i], down[i]) << "pixel " << i % w << "," << i / w;
        ASSERT_EQ(plain[i], right[i]) << "pixel " << i % w << "," << i / w;
    }
    // Without this, a smoothing that changed nothing would also agree with itself in all three
    // places.
    EXPECT_GT(changed, 100) << "the pattern's stairs are smoothed";
}

TEST(EdgeSmoothTest, CombinePixelCases) {
    const SEdgeSmoothWork grey(17, 1), alpha(1, 1);
    // The first argument is the original pixel, and the next two are the results to lay over it;
    // Empty marks one that has nothing to add.
    const SEdgeSmoothPixel p{100, 100, 100, 200}, empty = grey.Empty();
    EXPECT_EQ(grey.CombinePixel(p, empty, empty, false), p);
    // An alpha of 0 in a result means colour alone, so the original alpha of 200 stays.
    EXPECT_EQ(grey.CombinePixel(p, {40, 40, 40, 0}, empty, false), (SEdgeSmoothPixel{40, 40, 40, 200}));
    // With two results each brings its quarter share and the original fills the other half: 100 /
    // 2 + 40 + 30 = 120.
    EXPECT_EQ(grey.CombinePixel(p, {40, 40, 40, 0}, {30, 30, 30, 0}, false), (SEdgeSmoothPixel{120, 120, 120, 200}));
    EXPECT_EQ(grey.CombinePixel(p, {40, 40, 40, 90}, empty, false), (SEdgeSmoothPixel{40, 40, 40, 90}));
    // The alphas add up in the same way, 200 / 2 + 90 + 70 = 260, and are clamped to 255. The
    // colour here is that of the first result.
    EXPECT_EQ(grey.CombinePixel(p, {40, 40, 40, 90}, {1, 1, 1, 70}, false), (SEdgeSmoothPixel{40, 40, 40, 255}));
    // With the last argument true the original alpha is kept even though the result brings one of
    // its own.
    EXPECT_EQ(grey.CombinePixel(p, {40, 40, 40, 90}, empty, true), (SEdgeSmoothPixel{40, 40, 40, 200}));
    // In the alpha-only layout a result of 0 counts as nothing to add; otherwise two of them would
    // halve the 50.
    EXPECT_EQ(alpha.CombinePixel({0, 0, 0, 50}, {0, 0, 0, 0}, {0, 0, 0, 0}, false).alpha, 50u);
    EXPECT_EQ(alpha.CombinePixel({0, 0, 0, 50}, {0, 0, 0, 9}, {0, 0, 0, 0}, false).alpha, 9u);
    // 51 / 2 is cut to 25, then 25 + 9 + 3 = 37.
    EXPECT_EQ(alpha.CombinePixel({0, 0, 0, 51}, {0, 0, 0, 9}, {0, 0, 0, 3}, false).alpha, 37u);
}

TEST(EdgeSmoothTest, EmptyOverlapOrMismatchedImagesDoNothing) {
    std::vector<uint8_t> grey(64, 0);
    for (int32_t i = 0; i < 64; ++i) grey[size_t(i)] = (i % 8) > (i / 8) ? 250 : 0;
    const auto source = GreyImage(8, 8, grey);
    auto target = ZTVOffscreen::Create();
    target->InitFrom(*source);
    // The rectangle lies wholly outside the 8 x 8 image, and the target must not even get a block
    // allocated.
    SmoothOffscreenEdges(target, source, SRect{20, 20, 30, 30}, false);
    EXPECT_FALSE(target->IsBlockAllocated(0));
    auto colour = ZTVOffscreen::Create();
    colour->InitColor(8, 8, 1);
    SmoothOffscreenEdges(colour, source, colour->GetBounds(), false);
    EXPECT_FALSE(colour->IsBlockAllocated(0));
    // A matching call on the same source does allocate the block, which shows that the checks
    // above can fail.
    SmoothOffscreenEdges(target, source, target->GetBounds(), false);
    EXPECT_TRUE(target->IsBlockAllocated(0));
}

TEST(EdgeSmoothTest, ColumnStairsRunFromTheBottomAndSkipSinglePixelSteps) {
    // The row case turned: column 1 is the stepped line, column 0 the line before it, positions counted
    // from the bottom row upwards. Single-pixel steps are left to the row pass.
    struct Case {
        int32_t d;
        std::vector<double> weights;
    };
    // A step of 1 has no weights, so that image must come out just as it went in.
    const Case cases[] = {{1, {}}, {3, {2.0 / 3, 23.0 / 24}}, {4, {0.625, 0.875}}};
    for (const Case& c : cases) {
        const int32_t h = c.d + 4;
        std::vector<uint8_t> grey(size_t(2 * h), 240);
        // Position 0 is the bottom row. For d = 4 the image has 8 rows, so position 1 is row 6 and
        // position 4 is row 3.
        const auto at = [&](int32_t column, int32_t position) -> uint8_t& {
            return grey[size_t(h - 1 - position) * 2 + size_t(column)];
        };
        for (int32_t p = 0; p <= c.d; ++p) at(0, p) = 0;
        at(1, 0) = 0;
        const auto source = GreyImage(2, h, grey);
        const auto out = Pixels(*Smoothed(source, source->GetBounds()), source->GetBounds());
        std::vector<uint8_t> want = grey;
        const auto wantAt = [&](int32_t column, int32_t position) -> uint8_t& {
            return want[size_t(h - 1 - position) * 2 + size_t(column)];
        };
        for (size_t k = 0; k < c.weights.size(); ++k) {
            wantAt(1, 1 + int32_t(k)) = uint8_t(240 * c.weights[k] + 0.50000001);
            wantAt(0, c.d - int32_t(k)) = uint8_t(240 * (1 - c.weights[k]) + 0.50000001);
        }
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(out[i].red, want[i]) << "d " << c.d << " pixel " << i % 2 << "," << i / 2;
    }
}

TEST(EdgeSmoothTest, OneRowBumpBendsTowardsTheSideItLeans) {
    // Row 1 holds a light run [2, 6) under a dark row; below it the light starts inside the run and goes
    // on past it, so the run's far half bends towards the dark pixel after it.
    const int32_t w = 10;
    SEdgeSmoothWork work(17, 1);
    work.stride = w;
    work.runTable.assign(size_t(3 * w), {});
    work.runIndex.assign(size_t(3 * w), 0);
    auto src = ZTBitmap::Create(), res = ZTBitmap::Create(), mark = ZTBitmap::Create();
    for (auto* b : {&src, &res, &mark}) (*b)->InitKind(w, 3, 1, 17);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool light = (y == 1 && x >= 2 && x < 6) || (y == 2 && x >= 4);
            const uint32_t g = light ? 240 : 0;
            work.WritePixel(*src, x, y, {g, g, g, 255});
            // SmoothLines leaves pixels it has no result for as they were, so both outputs must
            // start as Empty for the checks below to tell a blend from an untouched pixel.
            work.WritePixel(*res, x, y, work.Empty());
            work.WritePixel(*mark, x, y, work.Empty());
        }
    work.SmoothLines(false, *src, *res, *mark, SRect{0, 0, w, 3}, 0, 3);
    // A colour blend between pixels of equal alpha is stored with alpha 0, which CombinePixel
    // takes as colour alone.
    const auto colourOnly = [](uint32_t g) { return SEdgeSmoothPixel{g, g, g, 0}; };
    // Below pixels 2 and 3 the next row is dark, a step of two. Its ramp is one pixel long, so
    // pixel 2 becomes 240 * 0.75 = 180 and pixel 3 has no result.
    EXPECT_EQ(work.ReadPixel(*res, 2, 1), colourOnly(180));  // the step below, d = 2: 0.75
    EXPECT_EQ(work.ReadPixel(*res, 3, 1), work.Empty());
    // The far half of the run is pixels 4 and 5, blended more strongly towards its end: 240 *
    // 0.8125 = 195, then 240 * 0.5625 = 135.
    EXPECT_EQ(work.ReadPixel(*res, 4, 1), colourOnly(195));  // bend, h = 2: 0.8125
    EXPECT_EQ(work.ReadPixel(*res, 5, 1), colourOnly(135));  // 0.5625
    EXPECT_EQ(work.ReadPixel(*res, 1, 1), work.Empty());
    EXPECT_EQ(work.ReadPixel(*res, 6, 1), work.Empty());
}

TEST(EdgeSmoothTest, AStairCrossingThreeStripsRampsAlikeInEach) {
    // Shallow stairs, four pixels per row, repeating every 16 rows: away from the columns' ends (where runs
    // are cut short), every row must come out as the row 128 below it, the rows at strip borders too.
    const int32_t w = 48, h = 600;
    std::vector<uint8_t> grey(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) grey[size_t(y) * w + x] = (x + 4 * y) % 64 < 32 ? 220 : 30;
    const auto source = GreyImage(w, h, grey);
    const auto out = Pixels(*Smoothed(source, source->GetBounds()), source->GetBounds());
    int32_t changed = 0;
    // y runs from 64 to 407 and its partner from 192 to 535, so the borders at 256 and 512 are
    // both compared with rows away from a border, and 64 rows at either end are left out.
    for (int32_t y = 64; y + 128 < h - 64; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (out[i].red != grey[i]) ++changed;
            ASSERT_EQ(out[i], out[i + size_t(128) * w]) << "pixel " << x << "," << y;
        }
    EXPECT_GT(changed, 300);
}
