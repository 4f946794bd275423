/*
 * Checks the edge drawn around text: the dilation that spreads a glyph's coverage into a disc, and
 * the layout decorator that uses it. The dilation tests run DilateEdgeBlock on small gray images
 * and compare the alpha plane with worked numbers or with StampedEdge, a slow model that stamps
 * one disc per pixel. The decorator tests wrap a real layout in a recorder, so the order and
 * ranges of its draws show which characters were skipped, built anew or reused. The last test goes
 * through the layout factory and looks at coloured pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTextLayoutWithEdge.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/StoredSizes.h"

namespace Zantor {
namespace {

using namespace layouttest;

std::shared_ptr<placementtest::TestTypeface> Face() { return placementtest::Face(); }

// Passes everything to a real layout and records the ranges it is asked to draw.
class RecordingLayout final : public ZTTextLayout {
public:
    explicit RecordingLayout(std::shared_ptr<ZTTextLayout> inner) : m_inner(std::move(inner)) {}
    std::vector<SRange> draws;
    // Kept here and not handed to the real layout, so a test reads exactly what the decorator set.
    SRect drawRect{0, 0, 0, 0};
    // When filled, replaces the bounds alone; cells, range rectangles and drawing still come from
    // the real layout. Ranges asked for have to lie within this list, as they are not cut.
    std::vector<SRect> fixedBounds;

    ZTEncyclopedia GetParameters() const override { return m_inner->GetParameters(); }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override { m_inner->SetAttributedString(std::move(s)); }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_inner->GetAttributedString(); }
    void SetDrawRect(const SRect& r) override { drawRect = r; }
    SRect GetDrawRect() const override { return drawRect; }
    std::vector<SRect> GetCharacterBounds(SRange range) override {
        if (fixedBounds.empty()) return m_inner->GetCharacterBounds(range);
        return std::vector<SRect>(fixedBounds.begin() + range.start, fixedBounds.begin() + range.start + range.length);
    }
    std::vector<SRect> GetCharacterCells(SRange range) override { return m_inner->GetCharacterCells(range); }
    std::vector<SRect> GetRangeRects(SRange range) override { return m_inner->GetRangeRects(range); }
    SRect GetCaretRect(int32_t i, std::shared_ptr<ZTAttributedString> c) override { return m_inner->GetCaretRect(i, std::move(c)); }
    std::vector<SRange> GetLineRanges() override { return m_inner->GetLineRanges(); }
    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override {
        // Recorded in call order, which lets a test tell the draws of single characters from the
        // runs that follow.
        draws.push_back(range);
        m_inner->Draw(context, origin, range);
    }

private:
    std::shared_ptr<ZTTextLayout> m_inner;
};

std::vector<uint8_t> Alpha(ZTVOffscreen& image) {
    std::vector<uint8_t> out(size_t(image.GetWidth()) * size_t(image.GetHeight()), 0);
    ZTVOffscreenAccessor a(&image);
    // If the image cannot be locked the plane stays zero, so a test that expects coverage fails on
    // the values.
    if (!a.LockAll(0)) return out;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            if (a.PixelAddress(x, y)) out[size_t(y) * size_t(image.GetWidth()) + size_t(x)] = *a.AlphaAddress();
    return out;
}

std::string Strs(const std::vector<SRect>& rects) {
    std::string out;
    for (const SRect& r : rects) out += Str(r);
    return out;
}

TEST(TextLayoutEdgeTest, MarginsOfWidths) {
    EXPECT_EQ(TextEdgeMargin(0), 1);
    EXPECT_EQ(TextEdgeMargin(2), 3);
    EXPECT_EQ(TextEdgeMargin(2.5), 3);
    // A hair over 2.5 does not push the margin on to 4.
    EXPECT_EQ(TextEdgeMargin(2.50000001), 3);
}

TEST(TextLayoutEdgeTest, ALonePixelDilatesIntoTheWorkedNumbers) {
    struct Case {
        double width;
        uint8_t covered;
        std::vector<std::pair<SPoint, int>> expected;
    };
    // Weights run to 65535 and are divided by 256: 32767 gives 127 and 5622 gives 21. Coverage 128
    // then scales them to 127 * 128 / 255 = 63 and 21 * 128 / 255 = 10. Width 0 has a radius of
    // 0.5, so a neighbour at distance 1 gets 1 - 0.5, half the weight.
    const Case cases[] = {
        // Width 0: the centre, its four neighbours (outer weight 32767), the four diagonals (5622).
        {0, 255, {{{5, 5}, 255}, {{4, 5}, 127}, {{6, 5}, 127}, {{5, 4}, 127}, {{5, 6}, 127}, {{4, 4}, 21},
                  {{6, 6}, 21}, {{3, 5}, 0}, {{7, 7}, 0}}},
        // Half covered: halfway to the inner disc, which width 0 does not have.
        {0, 128, {{{5, 5}, 128}, {{4, 5}, 63}, {{4, 4}, 10}}},
        // Width 2: the disc of radius 2.5 reaches 2 pixels fully, 3 pixels at half.
        {2, 255, {{{5, 5}, 255}, {{3, 5}, 255}, {{7, 5}, 255}, {{2, 5}, 127}, {{8, 5}, 127}, {{1, 5}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.covered));
        auto source = ZTVOffscreen::Create(), edge = ZTVOffscreen::Create();
        source->InitGray(11, 11, 1);
        edge->InitGray(11, 11, 1);
        {
            ZTVOffscreenAccessor a(source.get());
            ASSERT_TRUE(a.Lock(1, source->GetBounds()));
            // PixelAddress selects the pixel that SetAlpha then writes, so the order matters. The
            // block ends the accessor before the dilation reads the image.
            ASSERT_TRUE(a.PixelAddress(5, 5));
            a.SetAlpha(c.covered);
        }
        DilateEdgeBlock(edge->GetBounds(), *edge, *source, 1.0, c.width);
        const auto alpha = Alpha(*edge);
        for (const auto& [p, v] : c.expected) EXPECT_EQ(int(alpha[size_t(p.y) * 11 + size_t(p.x)]), v) << p.x << "," << p.y;
        // The disc is symmetric.
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                // Left-right mirroring and swapping x with y together give the remaining
                // symmetries of a square. This works because the image is square and the pixel
                // stands at its centre.
                EXPECT_EQ(alpha[size_t(y) * 11 + size_t(x)], alpha[size_t(y) * 11 + size_t(10 - x)]);
                EXPECT_EQ(alpha[size_t(y) * 11 + size_t(x)], alpha[size_t(x) * 11 + size_t(y)]);
            }
    }
    // Widths that are not usable dilate nothing.
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto source = ZTVOffscreen::Create(), edge = ZTVOffscreen::Create();
        source->InitGray(5, 5, 1);
        edge->InitGray(5, 5, 1);
        {
            ZTVOffscreenAccessor a(source.get());
            ASSERT_TRUE(a.Lock(1, source->GetBounds()));
            ASSERT_TRUE(a.PixelAddress(2, 2));
            a.SetAlpha(255);
        }
        // Infinity counts as unusable and leaves the image black, while a huge finite width is
        // capped and still draws.
        DilateEdgeBlock(edge->GetBounds(), *edge, *source, 1.0, bad);
        for (uint8_t v : Alpha(*edge)) EXPECT_EQ(v, 0);
    }
}

// The stamped drawing, step by step: every covered source pixel that is not opaque inside the shape stamps
// the mixed disc over the rows and columns of the midpoint-circle table, and an opaque inside pixel sets
// only itself. Images as plain planes; the result is the edge plane inside the destination.
std::vector<uint8_t> StampedEdge(const std::vector<uint8_t>& source, int32_t sw, int32_t sh, std::vector<uint8_t> edge,
                                 int32_t ew, int32_t eh, SRect d, double scale, double width) {
    // The half pixel is added before scaling: width 3 at scale 2.5 gives 3.5 * 2.5 = 8.75, and f
    // becomes 9.
    const double radius = (std::min(width, kMaxTextEdgeWidth) + 0.5) * scale;
    const int32_t f = int32_t(std::ceil(radius));
    std::vector<int32_t> half(size_t(2 * f + 1), 0);
    // half[k] is how far row k - f of the stamp reaches to each side. The walk covers one eighth
    // of the circle and fills two rows per step, taking the larger reach when a row is met twice.
    // For f = 1 the table ends as 1, 1, 1, so the diagonal neighbours are visited as well.
    for (int32_t x = f, y = 0, e = f; !(x < y);) {
        half[size_t(f - y)] = std::max(half[size_t(f - y)], x);
        half[size_t(f - x)] = std::max(half[size_t(f - x)], y);
        e += 1 - 2 * y++;
        if (e < 0) e += 2 * x-- - 2;
    }
    // The walk fills rows 0 to f; the lower half of the disc repeats them in reverse.
    for (int32_t k = 0; k < f; ++k) half[size_t(2 * f - k)] = half[size_t(k)];
    // Two weights by distance from the stamped pixel. The outer one is full up to the radius and
    // falls to 0 over the next pixel: with radius 2.5, distance 3 gets half.
    auto weights = [&](int32_t dx, int32_t dy) {
        const double r = std::sqrt(double(dx * dx + dy * dy)), g = radius - 1;
        int32_t wo = r <= radius ? 65535 : r - radius < 1 ? int32_t((1 - (r - radius)) * 65535) : 0, wi = 0;
        if (g > 0) {
            // The inner disc is one pixel smaller. When less than one pixel of it is left, its
            // peak drops too: radius 1.1 leaves 0.1, so the inner weight starts at about a tenth.
            const double m = std::min(g, 1.0);
            wi = r <= g ? int32_t(m * 65535) : r - g < 1 ? int32_t(m * 65535 * (1 - (r - g))) : 0;
        }
        return std::pair<int32_t, int32_t>(wo / 256, wi / 256);
    };
    d.Intersect(SRect{0, 0, ew, eh});
    auto a = [&](int32_t x, int32_t y) { return source[size_t(y) * size_t(sw) + size_t(x)]; };
    // Positions outside the image do not count as opaque, so a pixel on the image's border always
    // stamps its disc.
    auto opaque = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < sw && y < sh && a(x, y) == 255; };
    // Source pixels up to f outside the destination can still reach into it, so the scan is
    // widened by f and then cut to the source.
    for (int32_t y = std::max(d.top - f, 0); y < std::min(d.bottom + f, sh); ++y)
        for (int32_t x = std::max(d.left - f, 0); x < std::min(d.right + f, sw); ++x) {
            const int32_t v0 = a(x, y);
            if (v0 == 0) continue;
            if (v0 == 255 && opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1)) {
                // The scan also visits pixels outside the destination, so this write needs its own
                // check.
                if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) edge[size_t(y) * size_t(ew) + size_t(x)] = 255;
                continue;
            }
            for (int32_t yy = std::max(y - f, d.top); yy <= std::min(y + f, d.bottom - 1); ++yy) {
                const int32_t h = half[size_t(yy - y + f)];
                for (int32_t xx = std::max(x - h, d.left); xx <= std::min(x + h, d.right - 1); ++xx) {
                    const auto [wo, wi] = weights(xx - x, yy - y);
                    uint8_t& e = edge[size_t(yy) * size_t(ew) + size_t(xx)];
                    // Coverage mixes the two discs. At width 2 and distance 2 the outer weight is
                    // 255 and the inner 127, so coverage 128 gives (255 * 128 + 127 * 127) / 255 =
                    // 191. Keeping the larger value makes the order of the stamps irrelevant.
                    e = uint8_t(std::max<int32_t>(e, (wo * v0 + wi * (255 - v0)) / 255));
                }
            }
        }
    return edge;
}

// alpha holds w * h values row by row. If the lock fails the image comes back unfilled.
std::shared_ptr<ZTVOffscreen> GrayImage(int32_t w, int32_t h, const std::vector<uint8_t>& alpha) {
    auto image = ZTVOffscreen::Create();
    image->InitGray(w, h, 1);
    ZTVOffscreenAccessor a(image.get());
    if (!a.Lock(1, image->GetBounds())) return image;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (a.PixelAddress(x, y)) a.SetAlpha(alpha[size_t(y) * size_t(w) + size_t(x)]);
    return image;
}

TEST(TextLayoutEdgeTest, TheDilationDrawsTheStampedDiscOnEveryRadiusAndShape) {
    constexpr int32_t kW = 36, kH = 30;
    uint32_t seed = 12345;
    // A fixed seed repeats the sequence on each run. Shapes and prefilled images draw from the
    // same sequence, so adding or reordering cases changes the noise in the later ones.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    auto shape = [&](int kind) {
        std::vector<uint8_t> p(size_t(kW) * kH, 0);
        auto at = [&](int32_t x, int32_t y) -> uint8_t& { return p[size_t(y) * kW + size_t(x)]; };
        switch (kind) {
        case 0: at(17, 14) = 255; break;                          // a lone opaque pixel
        case 1: at(17, 14) = 90; break;                           // a lone partly covered one
        case 2:                                                   // an anti-aliased disc
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    // The centre lies between pixels, so the rim has many coverages: at distance 6
                    // it is 0.5 * 255, cut to 127.
                    const double r = std::hypot(x - 17.3, y - 14.6);
                    at(x, y) = uint8_t(std::clamp(6.5 - r, 0.0, 1.0) * 255);
                }
            break;
        case 3:                                                   // a ring with a soft inner rim
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    const double r = std::hypot(x - 18, y - 15);
                    // Opaque between 5 and 9, half covered from 4 to 5, empty elsewhere, so the
                    // dilation also has to grow into the hole.
                    at(x, y) = r < 9 && r > 5 ? 255 : r >= 4 && r <= 5 ? 128 : 0;
                }
            break;
        case 4:                                                   // sparse noise of every coverage
            for (int32_t k = 0; k < 40; ++k) at(int32_t(next() % kW), int32_t(next() % kH)) = uint8_t(1 + next() % 255);
            break;
        case 5:                                                   // a block on the image's corner and edge
            // The ramp runs from 70 at x = 10 to 245 at x = 35 and does not wrap around.
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < kW; ++x) at(x, y) = x < 10 ? 255 : uint8_t(x * 7);
            break;
        case 6:                                                   // a thin faint diagonal
            for (int32_t k = 3; k < 27; ++k) at(k + 4, k) = 40, at(k + 5, k) = 200;
            break;
        default:                                                  // a dense field of mixed coverage
            // Roughly two pixels in three are opaque, which mixes pixels that set only themselves
            // with ones that stamp.
            for (auto& v : p) v = next() % 3 == 0 ? uint8_t(next() % 256) : 255;
            break;
        }
        return p;
    };
    struct Radius {
        double width, scale;
    };
    // The pairs reach radii from 0.5 to 19.9, some below 1 where there is no inner disc, and
    // scales on both sides of 1.
    const Radius radii[] = {{0, 1},  {0.2, 1}, {0.6, 1},  {1, 1},    {1.4, 1}, {2, 1},    {2.5, 1},
                            {3.7, 1}, {6, 1},  {12.5, 1}, {13, 1},   {2, 0.3}, {3, 2.5},  {19.4, 1}};
    // Destinations: the whole edge image, a block inside it, one across its border.
    const SRect destinations[] = {SRect{0, 0, kW + 8, kH + 6}, SRect{5, 7, 21, 19}, SRect{-4, 20, 30, 60}};
    for (int kind = 0; kind < 8; ++kind) {
        const auto source = shape(kind);
        const auto sourceImage = GrayImage(kW, kH, source);
        for (const Radius& r : radii) {
            // The dense field is stamped at every pixel: the model's cost keeps it to the smaller radii.
            if (kind == 7 && r.width * r.scale > 6) continue;
            // The comparison below covers the full edge image, so it also proves that pixels
            // outside the destination keep their old value.
            for (const SRect& d : destinations)
                for (const bool prefilled : {false, true}) {
                    SCOPED_TRACE("shape " + std::to_string(kind) + " width " + std::to_string(r.width) + " scale " +
                                 std::to_string(r.scale) + " destination " + Str(d) + (prefilled ? " prefilled" : ""));
                    // The edge image is larger than the source; a filled one keeps what is brighter.
                    const int32_t ew = kW + 8, eh = kH + 6;
                    std::vector<uint8_t> before(size_t(ew) * eh, 0);
                    // Values stay below 200, so strong edges have to overwrite them while weaker
                    // ones must leave them alone.
                    if (prefilled)
                        for (auto& v : before) v = uint8_t(next() % 200);
                    const auto edge = GrayImage(ew, eh, before);
                    DilateEdgeBlock(d, *edge, *sourceImage, r.scale, r.width);
                    const auto expected = StampedEdge(source, kW, kH, before, ew, eh, d, r.scale, r.width);
                    const auto got = Alpha(*edge);
                    size_t differ = 0, first = 0;
                    // differ++ runs only on a mismatch and is 0 just once, so first keeps the
                    // earliest position.
                    for (size_t k = 0; k < got.size(); ++k)
                        if (got[k] != expected[k] && differ++ == 0) first = k;
                    ASSERT_EQ(differ, 0u) << "first at " << first % size_t(ew) << "," << first / size_t(ew) << ": "
                                          << int(got[first]) << " for " << int(expected[first]);
                }
        }
    }
}

TEST(TextLayoutEdgeTest, ATallImageDrawsTheStampedDiscAcrossItsBands) {
    // An image many radii tall is dilated band by band: pixels by the bands' borders read sources of both.
    constexpr int32_t kW = 24, kH = 300;
    std::vector<uint8_t> source(size_t(kW) * kH, 0);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            // A column of soft blobs, and lone pixels of every coverage between them.
            const double r = std::hypot(x - 12.0, double((y % 50) - 25));
            // Blobs repeat every 50 rows, centred on rows 25, 75 and so on, and fade out at 5.5
            // pixels.
            const uint8_t blob = uint8_t(std::clamp(5.5 - r, 0.0, 1.0) * 255);
            // Outside the blobs about one pixel in 97 takes the top byte of the seed, which can
            // itself be 0.
            source[size_t(y) * kW + size_t(x)] = blob ? blob : (seed >> 16) % 97 == 0 ? uint8_t(seed >> 24) : 0;
        }
    const auto sourceImage = GrayImage(kW, kH, source);
    // Width 20 has a radius of 20.5, so the 300 rows are still more than fourteen radii tall.
    for (const double width : {2.0, 12.4, 20.0}) {
        SCOPED_TRACE(std::to_string(width));
        const auto edge = GrayImage(kW, kH, std::vector<uint8_t>(size_t(kW) * kH, 0));
        DilateEdgeBlock(edge->GetBounds(), *edge, *sourceImage, 1.0, width);
        const auto expected = StampedEdge(source, kW, kH, std::vector<uint8_t>(size_t(kW) * kH, 0), kW, kH,
                                          edge->GetBounds(), 1.0, width);
        // Comparing inside EXPECT_TRUE reports just the width and not the 7200 values of each
        // plane.
        EXPECT_TRUE(Alpha(*edge) == expected);
    }
}

TEST(TextLayoutEdgeTest, TheWidestEdgeDrawsTheStampedDisc) {
    // Past the cap: the disc of radius 256.5 around three pixels at the corners of a small image.
    constexpr int32_t kW = 12, kH = 9;
    std::vector<uint8_t> source(size_t(kW) * kH, 0);
    // Three pixels at (0, 0), (11, 8) and (6, 4), the second partly covered, so both weights of
    // the largest disc take part.
    source[0] = 255;
    source[size_t(kH - 1) * kW + kW - 1] = 130;
    source[size_t(4) * kW + 6] = 255;
    const auto sourceImage = GrayImage(kW, kH, source);
    // A radius of 256.5 makes f = 257. A margin of 258 on each side holds the whole disc, so
    // nothing is cut at the image's border.
    const int32_t ew = 2 * 258 + kW, eh = 2 * 258 + kH;
    // The source sits in the middle of the edge image, as a character sits inside its margin.
    std::vector<uint8_t> placed(size_t(ew) * eh, 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) placed[size_t(y + 258) * ew + size_t(x + 258)] = source[size_t(y) * kW + x];
    const auto placedImage = GrayImage(ew, eh, placed);
    const auto edge = GrayImage(ew, eh, std::vector<uint8_t>(size_t(ew) * eh, 0));
    // The model applies the same cap to 1e9, so both sides work with the largest permitted width.
    DilateEdgeBlock(edge->GetBounds(), *edge, *placedImage, 1.0, 1e9);
    const auto expected = StampedEdge(placed, ew, eh, std::vector<uint8_t>(size_t(ew) * eh, 0), ew, eh,
                                      edge->GetBounds(), 1.0, 1e9);
    EXPECT_TRUE(Alpha(*edge) == expected);
}

TEST(TextLayoutEdgeTest, GeometryGrowsByTheMargin) {
    EnsureRegistry();
    auto recording = std::make_shared<RecordingLayout>(Layout(P::Horizontal(), Text(u"A", Face(), 10)));
    recording->fixedBounds = {SRect{10, 5, 20, 25}};
    const auto edged = CreateTextLayoutWithEdge(recording, 2, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    edged->SetDrawRect(SRect{0, 0, 100, 50});
    // Width 2 has a margin of 3. The inner layout gets the rectangle shrunk by it, which leaves
    // room for the edge inside the one the caller set.
    EXPECT_EQ(Str(recording->drawRect), "{3, 3, 97, 47}");
    EXPECT_EQ(Str(edged->GetDrawRect()), "{0, 0, 100, 50}");
    // The inner bounds {10, 5, 20, 25} grow by 3 on each side.
    EXPECT_EQ(Str(edged->GetCharacterBounds({0, 1})[0]), "{7, 2, 23, 28}");
    // Cells are passed on as they are; unlike the bounds they do not grow with the edge.
    EXPECT_EQ(Strs(edged->GetCharacterCells({0, 1})), Strs(recording->GetCharacterCells({0, 1})));
    // A width from a document that is not usable adds nothing; a huge one is capped.
    EXPECT_EQ(Str(CreateTextLayoutWithEdge(recording, std::nan(""), {})->GetCharacterBounds({0, 1})[0]), "{10, 5, 20, 25}");
    // An unusable width adds no margin at all, which is not the same as width 0, whose margin is
    // 1.
    EXPECT_EQ(Str(CreateTextLayoutWithEdge(recording, -3, {})->GetCharacterBounds({0, 1})[0]), "{10, 5, 20, 25}");
    const int32_t cap = TextEdgeMargin(kMaxTextEdgeWidth);
    EXPECT_EQ(CreateTextLayoutWithEdge(recording, 1e12, {})->GetCharacterBounds({0, 1})[0].left, 10 - cap);
    // A heavy user's largest edge at a page's resolution is not one the cap takes.
    for (const testkit::PageLength& length : testkit::LargestPageLengths())
        EXPECT_EQ(CreateTextLayoutWithEdge(recording, length.Pixels(), {})->GetCharacterBounds({0, 1})[0].left,
                  10 - TextEdgeMargin(length.Pixels()))
            << length.what;
}

// Writes each range as start and length, so {3,2} stands for characters 3 and 4.
std::string Ranges(const std::vector<SRange>& ranges) {
    std::string out;
    for (const SRange& r : ranges) out += "{" + std::to_string(r.start) + "," + std::to_string(r.length) + "}";
    return out;
}

TEST(TextLayoutEdgeTest, CharactersOutsideTheClipAreSkippedAndEdgesAreKept) {
    EnsureRegistry();
    auto recording = std::make_shared<RecordingLayout>(Layout(P::Horizontal(), Text(u"AAAAA", Face(), 20)));
    const auto edged = CreateTextLayoutWithEdge(recording, 1.5, ZTRGBColor(uint8_t(200), uint8_t(0), uint8_t(0)));
    const auto cells = recording->GetCharacterBounds({0, 5});
    ASSERT_EQ(cells.size(), 5u);
    // A clip that leaves out the middle character's grown rectangle only.
    Canvas canvas(300, 100);
    const SPoint at{10, 60};
    const int32_t m = TextEdgeMargin(1.5);
    // Columns: the middle character's grown rectangle lies inside [gapLeft, gapRight).
    const int32_t gapLeft = at.x + cells[2].left - m, gapRight = at.x + cells[2].right + m;
    // Precondition of the expected ranges: if the grown rectangles touched, a clip ending at
    // gapLeft could cut through character 1.
    ASSERT_GE(cells[2].left - m, cells[1].right + m) << "the characters' grown rectangles must not touch";
    // Then the whole width twice: the kept edges are reused.
    canvas.gc.SetClipRect(SRect{0, 0, gapLeft, 100});
    edged->Draw(canvas.gc, at, {0, 5});
    // Characters 0 and 1 are each drawn alone to build their edges, and then the visible text is
    // drawn as one run.
    EXPECT_EQ(Ranges(recording->draws), "{0,1}{1,1}{0,2}");
    recording->draws.clear();
    canvas.gc.SetClipRect(SRect{0, 0, 300, 100});
    edged->Draw(canvas.gc, at, {0, 5});
    // The edges of 0 and 1 are reused, so just the three newly visible characters are drawn alone
    // before the run.
    EXPECT_EQ(Ranges(recording->draws), "{2,1}{3,1}{4,1}{0,5}");
    recording->draws.clear();
    edged->Draw(canvas.gc, at, {0, 5});
    // With the edges of all five characters kept, what remains is the draw of the text itself.
    EXPECT_EQ(Ranges(recording->draws), "{0,5}");
    recording->draws.clear();
    // A clip right of the middle character.
    canvas.gc.SetClipRect(SRect{gapRight, 0, 300, 100});
    edged->Draw(canvas.gc, at, {0, 5});
    // Characters left of the clip are skipped and the kept edges serve again, so one run of two is
    // left.
    EXPECT_EQ(Ranges(recording->draws), "{3,2}");
    // A new string drops the kept edges.
    recording->draws.clear();
    edged->SetAttributedString(Text(u"AA", Face(), 20));
    canvas.gc.SetClipRect(SRect{0, 0, 300, 100});
    edged->Draw(canvas.gc, at, {0, 2});
    // The letters and their size are the same as before, yet both are drawn alone again: edges
    // belong to the string that was set, not to the glyph.
    EXPECT_EQ(Ranges(recording->draws), "{0,1}{1,1}{0,2}");
}

TEST(TextLayoutEdgeTest, ACharacterOutsideTheClipSplitsTheRuns) {
    EnsureRegistry();
    auto recording = std::make_shared<RecordingLayout>(Layout(P::Horizontal(), Text(u"AAAAA", Face(), 8)));
    // The middle character stands far below the others.
    recording->fixedBounds = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 50, 30, 60}, {30, 0, 40, 10}, {40, 0, 50, 10}};
    const auto edged = CreateTextLayoutWithEdge(recording, 0, ZTRGBColor());
    Canvas canvas(100, 100);
    canvas.gc.SetClipRect(SRect{0, 0, 100, 30});
    edged->Draw(canvas.gc, SPoint{0, 0}, {0, 5});
    // One range from 0 to 4 would include the hidden character, so the text is drawn in two runs
    // once the four edges are built.
    EXPECT_EQ(Ranges(recording->draws), "{0,1}{1,1}{3,1}{4,1}{0,2}{3,2}");
}

TEST(TextLayoutEdgeTest, TheEdgeLiesAroundTheTextInItsColour) {
    EnsureRegistry();
    auto p = Parameters(P::Horizontal());
    P::SetEdgeWidth(p, 2.0);
    const ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0));
    P::SetEdgeColor(p, red);
    const auto edged = CreateTextLayout(p);
    edged->SetAttributedString(Text(u"A", Face(), 20));
    auto plainParameters = Parameters(P::Horizontal());
    // A colour without a width leaves this layout unedged, which makes it the baseline for bounds
    // and pixels.
    P::SetEdgeColor(plainParameters, red);
    const auto plain = CreateTextLayout(plainParameters);
    plain->SetAttributedString(Text(u"A", Face(), 20));
    // The factory edges main text only with both a width and a colour.
    const SRect grown = GetTextLayoutBounds(edged), bare = GetTextLayoutBounds(plain);
    // The difference of 3 is the margin of width 2.
    EXPECT_EQ(grown.left, bare.left - 3);
    EXPECT_EQ(grown.bottom, bare.bottom + 3);
    Canvas a(100, 60), b(100, 60);
    DrawTextLayout(plain, a.gc, SPoint{20, 40});
    DrawTextLayout(edged, b.gc, SPoint{20, 40});
    const auto pa = a.Pixels(), pb = b.Pixels();
    int32_t redOnly = 0, changedOutsideGrown = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const uint8_t* q = &pb[(size_t(y) * 100 + size_t(x)) * 4];
            const uint8_t* o = &pa[(size_t(y) * 100 + size_t(x)) * 4];
            const bool same = q[0] == o[0] && q[1] == o[1] && q[2] == o[2];
            // Takes off the drawing origin (20, 40) to get back to layout coordinates. Right and
            // bottom are exclusive.
            const bool inside = x - 20 >= grown.left && x - 20 < grown.right && y - 40 >= grown.top && y - 40 < grown.bottom;
            if (!same && !inside) ++changedOutsideGrown;
            // Pure edge colour where the plain drawing left the background.
            if (o[0] == a.background.GetBlue8() && q[2] == 255 && q[1] == 0 && q[0] == 0) ++redOnly;
        }
    // Without this count the test would also pass if no edge were drawn, as two equal drawings
    // have no change outside the bounds.
    EXPECT_GT(redOnly, 0);
    EXPECT_EQ(changedOutsideGrown, 0);
}

} // namespace
} // namespace Zantor
