/*
 * Checks what finished layouts compute and draw: underline and strike-out bands, character cells,
 * range and caret rectangles, image requests, and the sub-layouts for rubies and horizontal runs
 * in columns. Text made with the kit's face goes into a layout, and the results are read through
 * the public calls or, for lines and sub-layouts, from the layout inside the cache. Drawing is
 * judged from recorded calls or from the pixels written to a canvas. The face has round metrics,
 * so the expected numbers can be worked out by hand from the font sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTextLayoutCache.h"
#include "framework/document/text/ZTTextLayoutWithLine.h"
#include "framework/foundation/ZTMath.h"
#include "testkit/RecordingGraphicContext.h"

namespace Zantor {
namespace {

using namespace layouttest;
using Line = ZTTextLayoutWithLine::Line;

// Main text layouts arrive wrapped in a cache, which a direct cast to the inner class would miss.
// The result is null when the layout found is not a T.
template <class T>
std::shared_ptr<T> Inner(const std::shared_ptr<ZTTextLayout>& layout) {
    if (auto cache = std::dynamic_pointer_cast<ZTTextLayoutCache>(layout))
        return std::dynamic_pointer_cast<T>(cache->GetLayout());
    return std::dynamic_pointer_cast<T>(layout);
}

// A face of the test kit: 1000 units per em, ascent 800, descent -200, underline at -100 and strike-out at
// 300, both 50 thick; 'h' is half an em wide and 'z' has no advance.
std::shared_ptr<placementtest::TestTypeface> KitFace() {
    auto face = placementtest::Face();
    placementtest::SGlyphMetrics half, none;
    half.advance = {500, 0};
    none.advance = {0, 0};
    // The vertical advance is cleared as well because 'z' is also laid out in a column, where it
    // has to leave the pen in place too.
    none.verticalAdvance = {0, 0};
    face->glyphOf[u'h'] = 2;
    face->metrics[2] = half;
    face->glyphOf[u'z'] = 3;
    face->metrics[3] = none;
    return face;
}

// The expected values are in the order x0, y0, x1, y1, thickness, outline width, and all six must
// be given because the loop indexes them unchecked. The glyph number just labels failures.
void ExpectLine(const Line& l, std::vector<double> expected, int32_t g) {
    const std::vector<double> got = {l.x0, l.y0, l.x1, l.y1, l.thickness, l.outlineWidth};
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], expected[k], 1e-9) << "glyph " << g << " field " << k;
}

// The first four numbers of a kept entry are left, top, right and bottom of the filled band, in
// the order of drawing.
std::vector<std::string> Fills(const testkit::RecordingGraphicContext& gc) {
    std::vector<std::string> out;
    for (const auto& c : gc.calls)
        if (c[0] == 'F') out.push_back(c);
    return out;
}

TEST(TextLayoutLinesTest, UnderlinesShareTheLinesLowestPositionAndStrikeOutsKeepTheirOwn) {
    auto text = Text(u"AABB", KitFace());
    text->size = {40, 80, 40, 80};
    text->underline = {{0, 2}};
    text->strikeout = {{2, 2}};
    text->outline = {0, 1, 0, 2};
    const auto layout = Inner<ZTTextLayoutWithLine>(Layout(P::Horizontal(), text));
    ASSERT_NE(layout, nullptr);
    // Each list has one record per glyph, so a glyph's index in the text is also its index here.
    const auto under = *layout->GetUnderlines(), strike = *layout->GetStrikeouts();
    ASSERT_EQ(under.size(), 4u);
    ASSERT_EQ(strike.size(), 4u);
    // Baseline 80; the lowest underline 8 below it, the widest 4 thick.
    ExpectLine(under[0], {0, 88, 40, 88, 4, 0}, 0);
    // The glyph of size 40 alone would have its underline 4 below the baseline and 2 thick; the
    // one of size 80 gives 8 and 4, and both glyphs take these larger values. The outline width is
    // still each glyph's own.
    ExpectLine(under[1], {40, 88, 120, 88, 4, 1}, 1);
    // A glyph outside the runs keeps an all-zero record, so that the indices of later glyphs do
    // not shift.
    ExpectLine(under[2], {0, 0, 0, 0, 0, 0}, 2);
    ExpectLine(strike[1], {0, 0, 0, 0, 0, 0}, 1);
    // Strike-outs follow the size of their own glyph. At size 40 the line lies 12 above the
    // baseline, 80 - 12 = 68, and is 2 thick; at size 80 it lies 24 above, at 56, and is 4 thick.
    ExpectLine(strike[2], {120, 68, 160, 68, 2, 0}, 2);
    ExpectLine(strike[3], {160, 56, 240, 56, 4, 2}, 3);
}

TEST(TextLayoutLinesTest, RunsAcrossLinesTakeEachLinesValuesAndThinLinesOnePixel) {
    auto text = Text(u"AB\nCD", KitFace());
    text->size = {40, 40, 40, 80, 10};
    // The run starts at 'B' and covers the line break at index 2 as well as both glyphs of the
    // second line.
    text->underline = {{1, 4}};
    const auto layout = Inner<ZTTextLayoutWithLine>(Layout(P::Horizontal(), text));
    const auto under = *layout->GetUnderlines();
    ASSERT_EQ(under.size(), 5u);
    ExpectLine(under[0], {0, 0, 0, 0, 0, 0}, 0);
    ExpectLine(under[1], {40, 44, 80, 44, 2, 0}, 1);
    EXPECT_NEAR(under[2].y0, 44, 1e-9);
    // The second line's baseline is 40 + 80 = 120, and its size 80 puts the underline 8 lower at
    // 128. The 'D' of size 10 shares this position and the thickness of 4, though it spans just 10
    // pixels.
    ExpectLine(under[3], {0, 128, 80, 128, 4, 0}, 3);
    ExpectLine(under[4], {80, 128, 90, 128, 4, 0}, 4);
    // No runs: one zero record per glyph.
    const auto plain = Inner<ZTTextLayoutWithLine>(Layout(P::Horizontal(), Text(u"AB", KitFace(), 10)));
    EXPECT_EQ(plain->GetUnderlines()->size(), 2u);
    for (const Line& l : *plain->GetUnderlines()) EXPECT_EQ(l.thickness, 0);
    // Half a pixel thick at size 10: one pixel.
    auto thin = Text(u"AB", KitFace(), 10);
    thin->underline = {{0, 2}};
    EXPECT_EQ(Inner<ZTTextLayoutWithLine>(Layout(P::Horizontal(), thin))->GetUnderlines()->at(1).thickness, 1.0);
}

TEST(TextLayoutLinesTest, LinesAreBandsOfWholeRowsSolidOrHollow) {
    // A 4-thick line at y 20 spanning x 10..50, once drawn at (10, -68).
    struct Case {
        double outline;
        std::vector<std::string> fills;
    };
    // An outline of 0 fills the whole band. Any other width in the table fills two strips, one
    // from the top edge and one from the bottom edge: width 1 gives rows 18 to 19 and 21 to 22. At
    // 3 the strips overlap, and at 5 both are cut to the full band of 18 to 22.
    const Case cases[] = {
        {0, {"F 10 18 50 22 20 30 40 255"}},
        {1, {"F 10 18 50 19 20 30 40 255", "F 10 21 50 22 20 30 40 255"}},
        {2, {"F 10 18 50 20 20 30 40 255", "F 10 20 50 22 20 30 40 255"}},
        // Edges wider than the band stay inside it.
        {3, {"F 10 18 50 21 20 30 40 255", "F 10 19 50 22 20 30 40 255"}},
        {5, {"F 10 18 50 22 20 30 40 255", "F 10 18 50 22 20 30 40 255"}},
    };
    for (const Case& c : cases) {
        // At size 80 an 'h' is 40 wide and its underline lies at 80 + 8 = 88, so drawing at (10,
        // -68) moves it to x 10..50 and y 20.
        auto text = Text(u"h", KitFace(), 80);
        text->underline = {{0, 1}};
        text->outline = {c.outline};
        const auto layout = Layout(P::Horizontal(), text);
        testkit::RecordingGraphicContext gc;
        // The clip is much larger than the text, so that no expected band is lost to clipping.
        gc.SetClipRect(SRect{-1000, -1000, 1000, 1000});
        DrawTextLayout(layout, gc, SPoint{10, -68});
        EXPECT_EQ(Fills(gc), c.fills) << c.outline;
        // Character bounds have to take in the underline too: it reaches down to 88 + 2 = 90,
        // below the glyph's own descent, and across the full advance of 40.
        const SRect bounds = layout->GetCharacterBounds(SRange{0, 1})[0];
        EXPECT_LE(bounds.left, 0);
        EXPECT_GE(bounds.right, 40);
        EXPECT_GE(bounds.bottom, 90);
    }
}

TEST(TextLayoutOperationsTest, CellsOfGlyphsAndOfEmptyAdvances) {
    // 'z' does not move the pen, so the third glyph also starts at x 10 and its cell overlaps the
    // cell of 'z'. The widened cell extends one pixel in both directions, hence its bottom is 13
    // where its neighbours have 12.
    const auto layout = Layout(P::Horizontal(), Text(u"AzA", KitFace(), 10));
    // Baseline 10; ascent 8 up, descent 2 down; the zero advance keeps a one-pixel column.
    EXPECT_EQ(layout->GetCharacterCells(SRange{0, 3}),
              (std::vector<SRect>{{0, 2, 10, 12}, {10, 2, 11, 13}, {10, 2, 20, 12}}));
    EXPECT_TRUE(layout->GetCharacterCells(SRange{1, 0}).empty());
    EXPECT_TRUE(layout->GetRangeRects(SRange{1, 0}).empty());
    const auto column = Layout(P::Vertical(), Text(u"AzA", KitFace(), 10));
    // Columns centred on x = -5; the zero advance keeps a one-pixel row.
    EXPECT_EQ(column->GetCharacterCells(SRange{0, 3}),
              (std::vector<SRect>{{-10, 0, 0, 10}, {-10, 10, 1, 11}, {-10, 10, 0, 20}}));
}

// Rounding the pen after adding the drawing origin would give 240 - 9.5 = 230.5 and so 231, which
// is -9 from the origin, while measuring gives -10. The origin of 240 is chosen so that this
// difference of one pixel would show.
TEST(TextLayoutOperationsTest, HalfPixelPensDrawWhereTheyWereMeasured) {
    // A column of size 19 is centred on x = -9.5, which rounds away from zero to -10 but to 231 at 240.
    for (int32_t quality = 0; quality < 4; ++quality) {
        auto p = Parameters(P::Vertical());
        P::SetDrawQuality(p, ZTGlyphImageDrawQuality(quality));
        auto layout = CreateTextLayout(p);
        layout->SetAttributedString(Text(u"AB", KitFace(), 19));
        const SRect bounds = GetTextLayoutBounds(layout);
        Canvas canvas(300, 100);
        DrawTextLayout(layout, canvas.gc, SPoint{240, 20});
        const auto written = canvas.Written();
        ASSERT_FALSE(written.empty());
        SRect drawn{0, 0, 0, 0};
        // Written pixels are moved back by the drawing origin, so that they can be compared with
        // bounds measured in the layout's own coordinates.
        for (const SPoint& px : written) drawn.AddPoint(SPoint{px.x - 240, px.y - 20});
        SRect inside = drawn;
        // Intersect cuts the copy down to the shared area, so the copy still equals drawn just
        // when every drawn pixel lies within the bounds.
        EXPECT_TRUE(inside.Intersect(bounds) && inside == drawn) << quality << " drew " << Str(drawn) << " in " << Str(bounds);
    }
}

TEST(TextLayoutOperationsTest, RangeRectanglesFollowTheWrappedLines) {
    auto p = Parameters(P::Horizontal());
    // Wrapping has to be set before the layout is created, because the factory decides then
    // whether the chain gets a wrapping step.
    P::SetWrapping(p, 1);
    auto layout = CreateTextLayout(p);
    layout->SetAttributedString(Text(u"AAhAh", KitFace(), 10));
    layout->SetDrawRect(SRect{0, 0, 25, 100});
    ASSERT_EQ(layout->GetLineRanges(), (std::vector<SRange>{{0, 3}, {3, 2}}));
    EXPECT_EQ(layout->GetRangeRects(SRange{1, 3}), (std::vector<SRect>{{10, 2, 25, 12}, {0, 12, 10, 22}}));
    // A range running past the end of the text is cut at the end: from index 3 there are two
    // glyphs left, 15 wide together.
    EXPECT_EQ(layout->GetRangeRects(SRange{3, 9}), (std::vector<SRect>{{0, 12, 15, 22}}));
    // Index 3 is the start of the second line, and the caret stands there, not at the end of the
    // first line.
    EXPECT_EQ(layout->GetCaretRect(3, nullptr), (SRect{0, 12, 2, 22}));
}

TEST(TextLayoutOperationsTest, OutlineWidthAndQualityChooseTheImages) {
    struct Case {
        double outline;
        bool quality;
        RecordingStorage::Request request;
    };
    // Outline widths within a tiny distance of zero, on either side, ask for a plain image with
    // pen width 0. Without a quality in the parameters, the request carries quality 0.
    const Case cases[] = {{1e-9, false, {0, 0}}, {-1e-9, false, {0, 0}}, {1.0, false, {0, 1.0}}, {2.0, true, {2, 2.0}},
                          {0, true, {2, 0}}};
    for (const Case& c : cases) {
        auto storage = std::make_shared<RecordingStorage>();
        auto p = Parameters(P::Horizontal(), storage);
        if (c.quality) P::SetDrawQuality(p, kGlyphImageDrawQualityGrayOversampling);
        auto layout = CreateTextLayout(p);
        auto text = Text(u"A", KitFace(), 10);
        text->outline = {c.outline};
        layout->SetAttributedString(text);
        // Measuring is what makes the layout ask the storage for an image. One glyph leads to one
        // request, and its quality and pen width are then compared.
        layout->GetCharacterBounds(SRange{0, 1});
        ASSERT_EQ(storage->requests.size(), 1u) << c.outline;
        EXPECT_EQ(storage->requests[0].quality, c.request.quality) << c.outline;
        EXPECT_EQ(storage->requests[0].penWidth, c.request.penWidth) << c.outline;
    }
}

TEST(TextLayoutOperationsTest, WithoutAnImageStorageImagesAreMadeForEachUse) {
    auto text = Text(u"AhA", KitFace(), 14);
    text->outline = {0, 1.5, 0};
    const auto kept = Layout(P::Horizontal(), text);
    const auto layout = CreateTextLayout(Parameters(P::Horizontal(), nullptr, false));
    layout->SetAttributedString(text);
    // Images made for each use must measure and draw the same as stored ones, including the
    // outlined middle glyph.
    EXPECT_EQ(layout->GetCharacterBounds(SRange{0, 3}), kept->GetCharacterBounds(SRange{0, 3}));
    Canvas a(80, 40), b(80, 40);
    DrawTextLayout(kept, a.gc, SPoint{5, 5});
    DrawTextLayout(layout, b.gc, SPoint{5, 5});
    EXPECT_EQ(a.Pixels(), b.Pixels());
    // Two blank canvases would also be equal, so this makes sure that something was drawn.
    EXPECT_FALSE(b.Written().empty());
}

// The range counts characters of the base text. The base has size 10 and the ruby size 5, and the
// shift of 1.5 and offset of 2 return in the expected origins below.
std::shared_ptr<LayoutString> WithRuby(std::u16string_view base, SRange range, std::u16string_view ruby) {
    auto text = Text(base, KitFace(), 10);
    text->rubyShift = 1.5;
    text->rubyOffset = 2;
    text->rubies.push_back({range, Text(ruby, KitFace(), 5)});
    return text;
}

TEST(TextLayoutSubLayoutTest, RubiesStandOverTheirBaseCells) {
    const auto layout = Layout(P::Horizontal(), WithRuby(u"ABCD", {0, 3}, u"xy"));
    const auto inner = Inner<ZTTextLayoutPrivate>(layout);
    const auto rubies = *inner->GetRubyLayouts();
    ASSERT_EQ(rubies.size(), 1u);
    EXPECT_EQ(rubies[0].first, (SRange{0, 3}));
    // Spans the width of the three cells, however wide the ruby itself is.
    EXPECT_EQ(rubies[0].second->GetDrawRect(), (SRect{0, 0, 30, 2147483647}));
    P::WritingMode mode;
    ASSERT_TRUE(P::GetWritingMode(rubies[0].second->GetParameters(), mode));
    EXPECT_EQ(mode, P::RubyHorizontal());
    EXPECT_EQ(std::dynamic_pointer_cast<ZTTextLayoutCache>(rubies[0].second), nullptr);
    // Box top 2; 0.12 of the ruby's em of 5 and the offset of 2 above it; shifted by 1.5.
    ASSERT_EQ(inner->GetRubyOrigins()->size(), 1u);
    EXPECT_NEAR(inner->GetRubyOrigins()->at(0).x, 1.5, 1e-9);
    EXPECT_NEAR(inner->GetRubyOrigins()->at(0).y, 2 - 0.6 - 2, 1e-9);

    const auto column = Inner<ZTTextLayoutPrivate>(Layout(P::Vertical(), WithRuby(u"ABCD", {1, 2}, u"xy")));
    const auto vertical = *column->GetRubyLayouts();
    ASSERT_EQ(vertical.size(), 1u);
    ASSERT_TRUE(P::GetWritingMode(vertical[0].second->GetParameters(), mode));
    EXPECT_EQ(mode, P::RubyVertical());
    // In a column the roles of the sides swap: the width is left open and the height is that of
    // the two base cells, 2 x 10. The rectangle itself starts at 0, and the start of the range at
    // y 10 appears in the origin.
    EXPECT_EQ(vertical[0].second->GetDrawRect(), (SRect{0, 0, 2147483647, 20}));
    // Right of the column (x 0), half the ruby's em out plus the offset; down by the shift from the top.
    EXPECT_NEAR(column->GetRubyOrigins()->at(0).x, 0 + 2.5 + 2, 1e-9);
    EXPECT_NEAR(column->GetRubyOrigins()->at(0).y, 10 + 1.5, 1e-9);
}

TEST(TextLayoutSubLayoutTest, EmptyAdjacentAndModelessRubies) {
    // The ranges touch at index 2 but must remain two separate sub-layouts, the first of them with
    // an empty ruby text.
    auto text = WithRuby(u"ABCD", {0, 2}, u"");
    text->rubies.push_back({SRange{2, 1}, Text(u"q", KitFace(), 5)});
    const auto inner = Inner<ZTTextLayoutPrivate>(Layout(P::Horizontal(), text));
    const auto rubies = *inner->GetRubyLayouts();
    ASSERT_EQ(rubies.size(), 2u);
    EXPECT_EQ(rubies[0].first, (SRange{0, 2}));
    EXPECT_EQ(rubies[1].first, (SRange{2, 1}));
    // An empty ruby has no em: only the shift and the offset move it.
    EXPECT_NEAR(inner->GetRubyOrigins()->at(0).x, 1.5, 1e-9);
    // The box top of 2 minus the offset of 2 gives 0. A ruby with text would stand higher by 0.12
    // of its em.
    EXPECT_NEAR(inner->GetRubyOrigins()->at(0).y, 0, 1e-9);
    EXPECT_NEAR(inner->GetRubyOrigins()->at(1).x, 21.5, 1e-9);

    // A parent without a known mode counts as vertical.
    auto p = CreateTextLayout(Parameters(P::Vertical()))->GetParameters();
    P::SetWritingMode(p, std::make_shared<const ZTString>("vert"));
    // CreateTextLayout returns null for a mode it does not know, so this layout is made directly
    // from complete parameters in which the mode was replaced.
    auto modeless = CreateTextLayoutPrivate(p);
    modeless->SetAttributedString(WithRuby(u"AB", {0, 1}, u"x"));
    P::WritingMode mode;
    ASSERT_TRUE(P::GetWritingMode(modeless->GetRubyLayouts()->at(0).second->GetParameters(), mode));
    EXPECT_EQ(mode, P::RubyVertical());
}

TEST(TextLayoutSubLayoutTest, HorizontalRunsAreCentredOnTheirColumn) {
    auto text = Text(u"A12B3C", KitFace(), 10);
    text->tateChuYoko = {{1, 2}, {4, 1}};
    const auto layout = Layout(P::Vertical(), text);
    const auto inner = Inner<ZTTextLayoutPrivate>(layout);
    const auto runs = *inner->GetTateChuYokoLayouts();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, (SRange{1, 2}));
    EXPECT_EQ(runs[1].first, (SRange{4, 1}));
    P::WritingMode mode;
    ASSERT_TRUE(P::GetWritingMode(runs[0].second->GetParameters(), mode));
    EXPECT_EQ(mode, P::TateChuYoko());
    EXPECT_EQ(Ascii(runs[0].second->GetAttributedString()->GetText()), "12");
    // The column's centre is x = -5; "12" is 20 wide; its baseline 0.88 em below the glyph's top.
    const SPointD o = inner->GetTateChuYokoOrigins()->at(0);
    EXPECT_NEAR(o.x, -5 - 10, 1e-9);
    EXPECT_NEAR(o.y, 10 + 8.8, 1e-9);
    // Cells: the run's characters where the sub-layout puts them, at the origin floored; its glyphs in the
    // column add nothing.
    const auto cells = layout->GetCharacterCells(SRange{0, 6});
    // The origin (-15, 18.8) is floored to (-15, 18). With 8 up and 2 down that gives rows 10 to
    // 20, and the second digit begins 10 further right at -5.
    EXPECT_EQ(cells[1], (SRect{-15, 10, -5, 20}));
    EXPECT_EQ(cells[2], (SRect{-5, 10, 5, 20}));
    // Range rectangles: a run of two gets its own; a run of one is like any character.
    const auto rects = layout->GetRangeRects(SRange{0, 6});
    // The run of two splits the column into the part before it, the run and the part after it. The
    // run of one at index 4 causes no split and falls into the last rectangle.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], cells[0]);
    EXPECT_EQ(rects[1], (SRect{-15, 10, 5, 20}));
    SRect rest = cells[3];
    rest.Union(cells[4]);
    rest.Union(cells[5]);
    EXPECT_EQ(rects[2], rest);
    // A line that ends with such a run ends with an empty rectangle.
    auto ending = Text(u"A12", KitFace(), 10);
    ending->tateChuYoko = {{1, 2}};
    const auto endRects = Layout(P::Vertical(), ending)->GetRangeRects(SRange{0, 3});
    // The run closes the rectangle before it and a new one is begun after it. With no characters
    // left that one stays empty, but it is still returned.
    ASSERT_EQ(endRects.size(), 3u);
    EXPECT_TRUE(endRects[2].IsEmpty());
}

TEST(TextLayoutOperationsTest, RubyBeforeTheRangeIsNeitherMeasuredNorDrawnButHighlighted) {
    const auto layout = Layout(P::Horizontal(), WithRuby(u"ABCD", {0, 2}, u"xy"));
    const auto whole = layout->GetCharacterBounds(SRange{0, 4});
    const auto part = layout->GetCharacterBounds(SRange{1, 3});
    // The ruby stands above the line: it raises the first base character's top only.
    EXPECT_LT(whole[0].top, whole[1].top);
    // The ruby belongs to the base character at index 0, which lies outside the range, so it adds
    // nothing to the bounds of the characters that remain.
    EXPECT_EQ(part[0], whole[1]);
    const auto rects = layout->GetRangeRects(SRange{1, 3});
    ASSERT_EQ(rects.size(), 2u);
    const auto inner = Inner<ZTTextLayoutPrivate>(layout);
    // The sub-layout measures in its own coordinates, so its cells are moved by the origin floored
    // to whole pixels: (1.5, -0.6) becomes (1, -1).
    SRect ruby = GetTextLayoutCellBounds(inner->GetRubyLayouts()->at(0).second);
    const SPointD o = inner->GetRubyOrigins()->at(0);
    ruby.Offset(FloorWithTolerance(o.x), FloorWithTolerance(o.y));
    EXPECT_EQ(rects[1], ruby);
    EXPECT_LT(ruby.bottom, whole[1].top);
    // This range starts after the ruby's base characters, so no ruby rectangle is added.
    EXPECT_TRUE(layout->GetRangeRects(SRange{2, 2}).size() == 1u);
    auto masks = [&](SRange range) {
        testkit::RecordingGraphicContext gc;
        gc.SetClipRect(SRect{-100, -100, 100, 100});
        layout->Draw(gc, SPoint{0, 0}, range);
        return std::count_if(gc.calls.begin(), gc.calls.end(), [](const std::string& c) { return c[0] == 'M'; });
    };
    // Four base glyphs and two ruby glyphs are drawn for the whole text. From index 1 the ruby is
    // skipped altogether and three base glyphs are left.
    EXPECT_EQ(masks(SRange{0, 4}), 6);
    EXPECT_EQ(masks(SRange{1, 3}), 3);
}

TEST(TextLayoutOperationsTest, CaretRectangles) {
    auto caretOf = [](double size) { return Text(u"A", KitFace(), size); };
    auto twelve = Text(u"A12", KitFace(), 10);
    twelve->tateChuYoko = {{1, 2}};
    struct Case {
        const char* name;
        const P::WritingMode* mode;
        std::shared_ptr<ZTAttributedString> text;
        int32_t index;
        std::shared_ptr<ZTAttributedString> caret;
        SRect expected;
    };
    // Carets are 2 pixels thick: upright in a line, lying across a column. In the middle of a line
    // a caret font of 20 keeps the baseline of 10 and gives 10 - 16 = -6 to 10 + 4 = 14. At the
    // end, or in empty text, the baseline moves to 20, which gives 4 to 24. Empty text without a
    // caret font, and an index outside the text, give an empty rectangle. Within a horizontal run
    // the caret stands upright at the digit's left edge, -15 or -5.
    const Case cases[] = {
        {"middle", &P::Horizontal(), Text(u"AB", KitFace()), 1, nullptr, {10, 2, 12, 12}},
        {"middle, caret font", &P::Horizontal(), Text(u"AB", KitFace()), 1, caretOf(20), {10, -6, 12, 14}},
        {"end", &P::Horizontal(), Text(u"AB", KitFace()), 2, nullptr, {20, 2, 22, 12}},
        {"end, empty caret", &P::Horizontal(), Text(u"AB", KitFace()), 2, Text(u"", KitFace()), {20, 2, 22, 12}},
        {"end, caret font", &P::Horizontal(), Text(u"AB", KitFace()), 2, caretOf(20), {20, 4, 22, 24}},
        {"empty", &P::Horizontal(), Text(u"", KitFace()), 0, nullptr, {0, 0, 0, 0}},
        {"empty, caret font", &P::Horizontal(), Text(u"", KitFace()), 0, caretOf(20), {0, 4, 2, 24}},
        {"outside", &P::Horizontal(), Text(u"AB", KitFace()), 5, nullptr, {0, 0, 0, 0}},
        {"column", &P::Vertical(), Text(u"AB", KitFace()), 1, nullptr, {-10, 10, 0, 12}},
        {"column end", &P::Vertical(), Text(u"AB", KitFace()), 2, nullptr, {-10, 20, 0, 22}},
        {"column end, caret", &P::Vertical(), Text(u"AB", KitFace()), 2, caretOf(10), {-10, 20, 0, 22}},
        {"run start", &P::Vertical(), twelve, 1, nullptr, {-15, 11, -13, 21}},
        {"inside run", &P::Vertical(), twelve, 2, nullptr, {-5, 11, -3, 21}},
    };
    for (const Case& c : cases) {
        const auto layout = Layout(*c.mode, c.text);
        // Comparing the rectangles as text lets a failure print both of them in readable form
        // beside the case name.
        EXPECT_EQ(Str(layout->GetCaretRect(c.index, c.caret)), Str(c.expected)) << c.name;
    }
}

} // namespace
} // namespace Zantor
