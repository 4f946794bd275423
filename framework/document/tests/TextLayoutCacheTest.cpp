/*
 * Checks that a layout cache passes on just the draws and measurements that are needed. Most tests
 * wrap a spy layout, whose character rectangles are given by hand, in a cache and then compare the
 * ranges the spy was asked to draw or measure. Visibility is decided by the characters'
 * rectangles, moved by the draw point, against the context's clip. The last test leaves the spy
 * aside and compares the pixels of a real layout drawn under two context origins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTextLayoutCache.h"

namespace Zantor {
namespace {

using namespace layouttest;

// Pairs a spy with the cache around it. The text gets one character for each given rectangle, so
// ranges index the rectangles directly.
struct Spied {
    std::shared_ptr<SpyLayout> spy = std::make_shared<SpyLayout>();
    std::shared_ptr<ZTTextLayoutCache> cache;

    explicit Spied(std::vector<SRect> bounds) {
        spy->bounds = std::move(bounds);
        spy->string = Text(std::u16string(spy->bounds.size(), u'A'), placementtest::Face());
        cache = CreateTextLayoutCache(spy);
    }
    // Returns the ranges of this call alone, since the spy's record is cleared first. The record
    // of measurements is not cleared and grows over a test. The small canvas does not matter, as
    // clips larger than it are set on purpose.
    std::vector<SRange> Draw(SRange range, SRect clip, SPoint at = {0, 0}, SPoint contextOrigin = {0, 0}) {
        Canvas canvas(8, 8);
        canvas.gc.SetOrigin(contextOrigin);
        canvas.gc.SetClipRect(clip);
        spy->draws.clear();
        cache->Draw(canvas.gc, at, range);
        return spy->draws;
    }
};

TEST(TextLayoutCacheTest, DrawsEachRunOfVisibleCharactersOnce) {
    const std::vector<SRect> row = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {30, 0, 40, 10}, {40, 0, 50, 10}};
    struct Case {
        SRange range;
        SRect clip;
        SPoint at;
        std::vector<SRange> calls;
    };
    // In the third case the point moves everything left by 10, so characters 3 and 4 show at 20 to
    // 30 and 30 to 40 and meet the clip from 25 to 35, while character 2 ends at 20. A range of -2
    // with length 4 covers -2 to 1 and is cut to characters 0 and 1.
    const Case cases[] = {
        {{0, 5}, {60, 0, 90, 10}, {0, 0}, {}},
        {{0, 5}, {0, 0, 50, 10}, {0, 0}, {{0, 5}}},
        // Clip given in layout space, shifted only by the point.
        {{0, 5}, {25, 0, 35, 10}, {-10, 0}, {{3, 2}}},
        {{0, 3}, {5, 2, 38, 4}, {0, 0}, {{0, 3}}},
        // Edges touching do not overlap.
        {{0, 5}, {10, 0, 20, 10}, {0, 0}, {{1, 1}}},
        // Beyond the text the range is cut.
        {{3, 10}, {0, 0, 100, 10}, {0, 0}, {{3, 2}}},
        {{-2, 4}, {0, 0, 100, 10}, {0, 0}, {{0, 2}}},
        {{2, 0}, {0, 0, 100, 10}, {0, 0}, {}},
        {{2, -3}, {0, 0, 100, 10}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        Spied s(row);
        EXPECT_EQ(s.Draw(c.range, c.clip, c.at), c.calls) << c.range.start << "," << c.range.length;
    }
    // A gap in the clip splits the run: the first and third of {1, 3}.
    Spied gap({{0, 0, 10, 10}, {0, 0, 10, 10}, {50, 50, 60, 60}, {0, 0, 10, 10}, {0, 0, 10, 10}});
    EXPECT_EQ(gap.Draw(SRange{1, 3}, SRect{0, 0, 20, 20}), (std::vector<SRange>{{1, 1}, {3, 1}}));
}

TEST(TextLayoutCacheTest, AllZeroRectanglesPassOnlyAroundTheOrigin) {
    Spied s({{0, 0, 10, 10}, {0, 0, 0, 0}, {20, 0, 30, 10}});
    EXPECT_EQ(s.Draw(SRange{0, 3}, SRect{-5, -5, 40, 40}), (std::vector<SRange>{{0, 3}}));
    // An empty rectangle at the origin counts as visible when the clip has the origin strictly
    // inside on both axes. A clip starting at 0 in x or y merely touches it, and the run is split
    // around character 1.
    EXPECT_EQ(s.Draw(SRange{0, 3}, SRect{0, 0, 40, 40}), (std::vector<SRange>{{0, 1}, {2, 1}}));
    EXPECT_EQ(s.Draw(SRange{0, 3}, SRect{-5, 0, 40, 40}), (std::vector<SRange>{{0, 1}, {2, 1}}));
}

TEST(TextLayoutCacheTest, ContextOriginDoesNotMoveTheClipAgain) {
    // A child view's context: its origin set, its clip in its own coordinates.
    Spied s({{0, 0, 4, 4}, {6, 0, 8, 4}, {20, 20, 24, 24}});
    // Moved by (5, 5), the first character covers 5 to 9 and is inside the clip, while the second
    // starts at x = 11. If the context's origin were added as well, the first would start at x =
    // 42 and nothing would be drawn.
    EXPECT_EQ(s.Draw(SRange{0, 3}, SRect{0, 0, 10, 10}, SPoint{5, 5}, SPoint{37, -11}),
              (std::vector<SRange>{{0, 1}}));
    EXPECT_EQ(s.Draw(SRange{0, 3}, SRect{0, 0, 30, 30}, SPoint{0, 0}, SPoint{37, -11}),
              (std::vector<SRange>{{0, 3}}));
}

TEST(TextLayoutCacheTest, MeasuresTheWholeTextOnceAndAgainAfterAChange) {
    std::vector<SRect> rects;
    for (int32_t i = 0; i < 10; ++i) rects.push_back(SRect{i, 0, i + 1, 1});
    Spied s(rects);
    EXPECT_EQ(s.cache->GetCharacterBounds(SRange{0, 10}), rects);
    EXPECT_EQ(s.cache->GetCharacterBounds(SRange{2, 3}), (std::vector<SRect>(rects.begin() + 2, rects.begin() + 5)));
    EXPECT_EQ(s.cache->GetCharacterBounds(SRange{8, 5}), (std::vector<SRect>(rects.begin() + 8, rects.end())));
    EXPECT_TRUE(s.cache->GetCharacterBounds(SRange{12, 3}).empty());
    // Four queries, one of them wholly past the end, cost a single measurement of the full text;
    // the answers are slices of it, cut at the last character.
    EXPECT_EQ(s.spy->boundsAsked, (std::vector<SRange>{{0, 10}}));
    s.cache->SetDrawRect(SRect{0, 0, 5, 5});
    s.cache->GetCharacterBounds(SRange{2, 3});
    EXPECT_EQ(s.spy->boundsAsked, (std::vector<SRange>{{0, 10}, {0, 10}}));
    // Cells are kept on their own.
    s.cache->GetCharacterCells(SRange{0, 1});
    s.cache->GetCharacterCells(SRange{4, 1});
    // Two queries for different cells add one measurement to the two made for the bounds.
    EXPECT_EQ(s.spy->boundsAsked.size(), 3u);
    // A new text drops the kept cells, so the next query measures again, over the new length of 2.
    s.cache->SetAttributedString(Text(u"AB", placementtest::Face()));
    EXPECT_EQ(s.cache->GetCharacterCells(SRange{0, 2}).size(), 2u);
    EXPECT_EQ(s.spy->boundsAsked.back(), (SRange{0, 2}));
}

TEST(TextLayoutCacheTest, ContextOriginShiftsTheSamePixels) {
    auto face = placementtest::Face();
    const auto layout = Layout(P::Horizontal(), Text(u"ABCDEFGHIJKLMN", face, 12));
    const SRect bounds = GetTextLayoutBounds(layout);
    ASSERT_GT(bounds.right - bounds.left, 160);
    Canvas plain(220, 100), child(220, 100);
    plain.gc.SetClipRect(SRect{0, 0, 220, 100});
    DrawTextLayout(layout, plain.gc, SPoint{10, 40});
    // The same surface area seen through a context moved by (37, -11).
    child.gc.SetOrigin(SPoint{37, -11});
    // The clip is in the context's own coordinates: moved by (37, -11), it covers the surface from
    // (0, 0) to (220, 100), the same area as the plain one.
    child.gc.SetClipRect(SRect{-37, 11, 183, 111});
    DrawTextLayout(layout, child.gc, SPoint{10, 40});
    const auto a = plain.Pixels(), b = child.Pixels();
    int32_t written = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 220; ++x) {
            // Surface pixel (x, y) of the moved drawing must equal (x - 37, y + 11) of the plain
            // one. Pixels whose source lies outside the surface have nothing to be compared with
            // and are skipped.
            const int32_t sx = x - 37, sy = y + 11;
            const bool inside = sx >= 0 && sy >= 0 && sx < 220 && sy < 100;
            const size_t at = (size_t(y) * 220 + size_t(x)) * 4;
            if (!inside) continue;
            const size_t from = (size_t(sy) * 220 + size_t(sx)) * 4;
            for (int k = 0; k < 4; ++k) ASSERT_EQ(b[at + k], a[from + k]) << x << "," << y;
            // Counts compared pixels whose blue differs from the background, so that the test
            // cannot pass on two images without text.
            if (a[from] != plain.background.GetBlue8()) ++written;
        }
    EXPECT_GT(written, 500);
}

} // namespace
} // namespace Zantor
