#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTextLayoutWithEdge.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {
namespace {

using namespace layouttest;

std::shared_ptr<placementtest::TestTypeface> Face() { return placementtest::Face(); }

// Passes everything to a real layout and records the ranges it is asked to draw.
class RecordingLayout final : public ZTTextLayout {
public:
    explicit RecordingLayout(std::shared_ptr<ZTTextLayout> inner) : m_inner(std::move(inner)) {}
    std::vector<SRange> draws;
    SRect drawRect{0, 0, 0, 0};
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
        draws.push_back(range);
        m_inner->Draw(context, origin, range);
    }

private:
    std::shared_ptr<ZTTextLayout> m_inner;
};

std::vector<uint8_t> Alpha(ZTVOffscreen& image) {
    std::vector<uint8_t> out(size_t(image.GetWidth()) * size_t(image.GetHeight()), 0);
    ZTVOffscreenAccessor a(&image);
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
    EXPECT_EQ(TextEdgeMargin(2.50000001), 3);
}

TEST(TextLayoutEdgeTest, ALonePixelDilatesIntoTheWorkedNumbers) {
    struct Case {
        double width;
        uint8_t covered;
        std::vector<std::pair<SPoint, int>> expected;
    };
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
            ASSERT_TRUE(a.PixelAddress(5, 5));
            a.SetAlpha(c.covered);
        }
        DilateEdgeBlock(edge->GetBounds(), *edge, *source, 1.0, c.width);
        const auto alpha = Alpha(*edge);
        for (const auto& [p, v] : c.expected) EXPECT_EQ(int(alpha[size_t(p.y) * 11 + size_t(p.x)]), v) << p.x << "," << p.y;
        // The disc is symmetric.
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 11; ++x) {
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
        DilateEdgeBlock(edge->GetBounds(), *edge, *source, 1.0, bad);
        for (uint8_t v : Alpha(*edge)) EXPECT_EQ(v, 0);
    }
}

TEST(TextLayoutEdgeTest, GeometryGrowsByTheMargin) {
    EnsureRegistry();
    auto recording = std::make_shared<RecordingLayout>(Layout(P::Horizontal(), Text(u"A", Face(), 10)));
    recording->fixedBounds = {SRect{10, 5, 20, 25}};
    const auto edged = CreateTextLayoutWithEdge(recording, 2, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)));
    edged->SetDrawRect(SRect{0, 0, 100, 50});
    EXPECT_EQ(Str(recording->drawRect), "{3, 3, 97, 47}");
    EXPECT_EQ(Str(edged->GetDrawRect()), "{0, 0, 100, 50}");
    EXPECT_EQ(Str(edged->GetCharacterBounds({0, 1})[0]), "{7, 2, 23, 28}");
    EXPECT_EQ(Strs(edged->GetCharacterCells({0, 1})), Strs(recording->GetCharacterCells({0, 1})));
    // A width from a document that is not usable adds nothing; a huge one is capped.
    EXPECT_EQ(Str(CreateTextLayoutWithEdge(recording, std::nan(""), {})->GetCharacterBounds({0, 1})[0]), "{10, 5, 20, 25}");
    EXPECT_EQ(Str(CreateTextLayoutWithEdge(recording, -3, {})->GetCharacterBounds({0, 1})[0]), "{10, 5, 20, 25}");
    const int32_t cap = TextEdgeMargin(kMaxTextEdgeWidth);
    EXPECT_EQ(CreateTextLayoutWithEdge(recording, 1e12, {})->GetCharacterBounds({0, 1})[0].left, 10 - cap);
}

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
    ASSERT_GE(cells[2].left - m, cells[1].right + m) << "the characters' grown rectangles must not touch";
    // Then the whole width twice: the kept edges are reused.
    canvas.gc.SetClipRect(SRect{0, 0, gapLeft, 100});
    edged->Draw(canvas.gc, at, {0, 5});
    EXPECT_EQ(Ranges(recording->draws), "{0,1}{1,1}{0,2}");
    recording->draws.clear();
    canvas.gc.SetClipRect(SRect{0, 0, 300, 100});
    edged->Draw(canvas.gc, at, {0, 5});
    EXPECT_EQ(Ranges(recording->draws), "{2,1}{3,1}{4,1}{0,5}");
    recording->draws.clear();
    edged->Draw(canvas.gc, at, {0, 5});
    EXPECT_EQ(Ranges(recording->draws), "{0,5}");
    recording->draws.clear();
    // A clip right of the middle character.
    canvas.gc.SetClipRect(SRect{gapRight, 0, 300, 100});
    edged->Draw(canvas.gc, at, {0, 5});
    EXPECT_EQ(Ranges(recording->draws), "{3,2}");
    // A new string drops the kept edges.
    recording->draws.clear();
    edged->SetAttributedString(Text(u"AA", Face(), 20));
    canvas.gc.SetClipRect(SRect{0, 0, 300, 100});
    edged->Draw(canvas.gc, at, {0, 2});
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
    P::SetEdgeColor(plainParameters, red);
    const auto plain = CreateTextLayout(plainParameters);
    plain->SetAttributedString(Text(u"A", Face(), 20));
    // The factory edges main text only with both a width and a colour.
    const SRect grown = GetTextLayoutBounds(edged), bare = GetTextLayoutBounds(plain);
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
            const bool inside = x - 20 >= grown.left && x - 20 < grown.right && y - 40 >= grown.top && y - 40 < grown.bottom;
            if (!same && !inside) ++changedOutsideGrown;
            // Pure edge colour where the plain drawing left the background.
            if (o[0] == a.background.GetBlue8() && q[2] == 255 && q[1] == 0 && q[0] == 0) ++redOnly;
        }
    EXPECT_GT(redOnly, 0);
    EXPECT_EQ(changedOutsideGrown, 0);
}

} // namespace
} // namespace Zantor
