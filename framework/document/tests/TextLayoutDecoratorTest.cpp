/*
 * Checks the decorators that turn, clip, scale and mirror a text layout, both by the rectangles
 * they answer and by the pixels they draw. The geometry tests wrap a layout with fixed rectangles,
 * whose recorded draws and clips show what a decorator passed on. The pixel tests wrap a real
 * layout and compare its canvas with a reference, with the plain drawing or with the rectangles
 * the decorator answers. Turned and mirrored text is also drawn one clip after another, and the
 * blocks have to join into the same pixels as one drawing over the full clip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTextLayoutDecorators.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTAffine.h"

namespace Zantor {
namespace {

using namespace layouttest;

// Answers fixed rectangles for every query and records what reaches it.
class FixedLayout final : public ZTTextLayout {
public:
    // One entry per character, in the layout's own pixels. The same list answers bounds, cells and
    // range queries, and its size is the length of the single line, so a test sets them together.
    std::vector<SRect> rects;
    SRect caret{0, 0, 0, 0};
    SRect drawRect{0, 0, 0, 0};
    std::shared_ptr<ZTAttributedString> string;
    ZTEncyclopedia parameters;
    int32_t draws = 0;
    // The clip found in the context on entry to each Draw. It shows how much of the layout a
    // decorator asked for without looking at pixels.
    std::vector<SRect> drawnClips;

    ZTEncyclopedia GetParameters() const override { return parameters; }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override { string = std::move(s); }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return string; }
    void SetDrawRect(const SRect& r) override { drawRect = r; }
    SRect GetDrawRect() const override { return drawRect; }
    std::vector<SRect> GetCharacterBounds(SRange range) override { return Cut(range); }
    std::vector<SRect> GetCharacterCells(SRange range) override { return Cut(range); }
    // The range is ignored and the full list returned, so a decorator that answers with no
    // rectangles has dropped them itself.
    std::vector<SRect> GetRangeRects(SRange) override { return rects; }
    SRect GetCaretRect(int32_t, std::shared_ptr<ZTAttributedString>) override { return caret; }
    std::vector<SRange> GetLineRanges() override { return {SRange{0, int32_t(rects.size())}}; }
    // Paints nothing: tests built on this class look at the count and the clips, not at the
    // canvas.
    void Draw(ZTGraphicContext& context, SPoint, SRange) override {
        ++draws;
        drawnClips.push_back(context.GetClipRect());
    }

private:
    // Cuts the range to the characters that exist, since the iterators below would otherwise run
    // past the end. With three rectangles, {2, 5} becomes {2, 1} and gives the last one; a range
    // with nothing in common gives an empty list.
    std::vector<SRect> Cut(SRange range) const {
        SRange r = range;
        if (!r.Intersect(SRange{0, int32_t(rects.size())})) return {};
        return std::vector<SRect>(rects.begin() + r.start, rects.begin() + r.start + r.length);
    }
};

// Returns the concrete type, so a test can still set the string and read the recorded draws after
// wrapping the layout. The string stays null until a test sets it.
std::shared_ptr<FixedLayout> Fixed(std::vector<SRect> rects, SRect caret = {0, 0, 0, 0}) {
    // The scalings read the edge width from the parameters: the identifiers need their registry.
    EnsureRegistry();
    auto f = std::make_shared<FixedLayout>();
    f->rects = std::move(rects);
    f->caret = caret;
    return f;
}

// One joined string lets a single comparison check number, order and values.
std::string Strs(const std::vector<SRect>& rects) {
    std::string out;
    for (const SRect& r : rects) out += Str(r);
    return out;
}

std::shared_ptr<placementtest::TestTypeface> Face() { return placementtest::Face(); }

TEST(TextLayoutRotationTest, TurnedRectangles) {
    const auto inner = Fixed({{0, 0, 20, 10}, {0, 0, 0, 0}, {-3, 2, 5, 7}}, {10, 0, 12, 20});
    const auto straight = CreateRotatedLayout(inner, 0);
    EXPECT_EQ(Strs(straight->GetCharacterBounds({0, 3})), Strs(inner->rects));
    EXPECT_EQ(Str(straight->GetCaretRect(0, nullptr)), "{10, 0, 12, 20}");
    // A quarter turn sends the corners (0, 0) and (20, 10) of the first cell to (0, 0) and (-10,
    // 20), which gives {-10, 0, 0, 20}.
    const auto turned = CreateRotatedLayout(inner, 90);
    const auto cells = turned->GetCharacterCells({0, 3});
    ASSERT_EQ(cells.size(), 3u);
    // (x, y) to (-y, x): a wide cell becomes high, left of the vertical axis through the origin.
    EXPECT_EQ(cells[0].left, -10);
    EXPECT_EQ(cells[0].top, 0);
    EXPECT_EQ(cells[0].bottom, 20);
    // On paper this is 0, but 20 times the tiny positive cosine that floating point gives for 90
    // degrees lies just above it, and rounding outwards makes 1. The bottom edge needs no such
    // slack, because so small a remainder is lost beside 20.
    EXPECT_LE(cells[0].right, 1);
    // An empty rectangle stays at zero and keeps its place, so the index still matches the
    // character.
    EXPECT_EQ(Str(cells[1]), "{0, 0, 0, 0}");
    EXPECT_EQ(turned->GetRangeRects({0, 3}).size(), 3u);
    // {10, 0, 12, 20} turns into {-20, 10, 0, 12}.
    const SRect caret = turned->GetCaretRect(0, nullptr);
    EXPECT_EQ(caret.left, -20);
    EXPECT_EQ(caret.top, 10);
    // Corners through cos 90 and sin 180, which are not exactly 0, may round one pixel outwards.
    EXPECT_GE(caret.bottom, 12);
    EXPECT_LE(caret.bottom, 13);
    // 180 degrees: both axes reversed.
    const auto half = CreateRotatedLayout(inner, 180)->GetCharacterBounds({2, 1});
    // The range {2, 1} picks {-3, 2, 5, 7}, which a half turn makes {-5, -7, 3, -2}. Left and top
    // may each lie one pixel further out.
    EXPECT_GE(half[0].left, -6);
    EXPECT_LE(half[0].left, -5);
    EXPECT_GE(half[0].top, -8);
    EXPECT_LE(half[0].top, -7);
    EXPECT_GE(half[0].right, 3);
    EXPECT_GE(half[0].bottom, -2);
    // Forwarded operations.
    turned->SetDrawRect({1, 2, 3, 4});
    // The draw rectangle goes through unturned, in the inner layout's own axes.
    EXPECT_EQ(Str(inner->drawRect), "{1, 2, 3, 4}");
    EXPECT_EQ(turned->GetLineRanges().size(), 1u);
}

TEST(TextLayoutClippingTest, BoundsAreClippedCellsAndCaretsAreNot) {
    const auto inner = Fixed({{0, 0, 10, 10}, {20, 0, 30, 10}, {5, -5, 15, 5}}, {20, 0, 22, 10});
    const auto clipped = CreateClippedLayout(inner, {0, 0, 12, 8});
    // The clip ends at x = 12 and y = 8. The second rectangle starts at 20 and becomes empty but
    // keeps its slot; the third, {5, -5, 15, 5}, loses its top five rows and its last three
    // columns.
    EXPECT_EQ(Strs(clipped->GetCharacterBounds({0, 3})), "{0, 0, 10, 8}{0, 0, 0, 0}{5, 0, 12, 5}");
    EXPECT_EQ(Strs(clipped->GetCharacterCells({0, 3})), Strs(inner->rects));
    EXPECT_EQ(Str(clipped->GetCaretRect(1, nullptr)), "{20, 0, 22, 10}");
}

TEST(TextLayoutClippingTest, DrawingStaysInsideBothClipsAndRestoresTheContext) {
    const auto layout = Layout(P::Horizontal(), Text(u"AAAA", Face(), 20));
    const SRect bounds = GetTextLayoutBounds(layout);
    ASSERT_FALSE(bounds.IsEmpty());
    // This clip is in the layout's own coordinates, 35 pixels wide over the full height, so it has
    // to move with the origin passed to the draw.
    const auto clipped = CreateClippedLayout(layout, {bounds.left + 10, bounds.top, bounds.left + 45, bounds.bottom});
    Canvas canvas(200, 100);
    canvas.gc.SetOrigin(SPoint{3, 4});
    // With the context's origin at (3, 4), the edges -3 and 60 are surface columns 0 and 63. If
    // bounds.left is 0, the layout's clip ends at 20 + 45 = 65, so on the right it is the
    // context's clip that cuts.
    canvas.gc.SetClipRect(SRect{-3, -4, 60, 96});
    DrawTextLayout(clipped, canvas.gc, SPoint{20, 30});
    EXPECT_EQ(canvas.gc.GetOrigin().x, 3);
    EXPECT_EQ(canvas.gc.GetOrigin().y, 4);
    // A clip left narrowed would cut whatever the caller draws next with the same context.
    EXPECT_EQ(Str(canvas.gc.GetClipRect()), "{-3, -4, 60, 96}");
    const auto written = canvas.Written();
    ASSERT_FALSE(written.empty());
    for (const SPoint& p : written) {
        // Surface pixels: the context's origin, then the layout origin.
        const int32_t x = p.x - 3 - 20;
        EXPECT_GE(x, bounds.left + 10);
        EXPECT_LT(x, bounds.left + 45);
        EXPECT_LT(p.x - 3, 60);
    }
}

TEST(TextLayoutRotationTest, TurnedDrawingsStayInsideTheTurnedBounds) {
    // For one seed mt19937 yields the same numbers with every standard library, and plain
    // remainders keep it so, where the library's distributions may differ. A text has 2 to 6
    // letters and an angle is a whole number from 0 to 359.
    std::mt19937 random(142);
    const std::u16string letters = u"AhBA hA";
    for (int round = 0; round < 6; ++round) {
        std::u16string text;
        for (int k = 2 + int(random() % 5); k > 0; --k) text += letters[random() % letters.size()];
        const double angle = double(int(random() % 360));
        SCOPED_TRACE(angle);
        const auto turned = CreateRotatedLayout(Layout(P::Horizontal(), Text(text, Face(), 14)), angle);
        SRect expected{0, 0, 0, 0};
        for (const SRect& r : turned->GetCharacterBounds({0, int32_t(text.size())})) expected.Union(r);
        Canvas canvas(300, 300);
        DrawTextLayout(turned, canvas.gc, SPoint{150, 150});
        const auto written = canvas.Written();
        EXPECT_FALSE(written.empty());
        for (const SPoint& p : written) {
            // One pixel of resampling at the edges.
            EXPECT_GE(p.x - 150, expected.left - 1);
            // Right and bottom are exclusive, so a pixel standing on them is already the one
            // extra, as left - 1 is on the other side.
            EXPECT_LE(p.x - 150, expected.right);
            EXPECT_GE(p.y - 150, expected.top - 1);
            EXPECT_LE(p.y - 150, expected.bottom);
        }
    }
}

// A 360 x 360 canvas with its origin at (2, 3) drawn one clip of the side after another, as a layer draws.
void DrawBlockByBlock(const std::shared_ptr<ZTTextLayout>& layout, Canvas& canvas, SPoint origin, int32_t side) {
    // (-2, -3) is surface pixel (0, 0) under an origin of (2, 3). The caller has to set that
    // origin first, or the blocks do not line up with the canvas.
    for (int32_t y = -3; y < 357; y += side)
        for (int32_t x = -2; x < 358; x += side) {
            // The last block of a row or column is cut at the canvas edge: with a side of 64 the
            // sixth starts at 318 and ends at 358, not 382. Its clip stays set on return.
            canvas.gc.SetClipRect(SRect{x, y, std::min(x + side, 358), std::min(y + side, 357)});
            DrawTextLayout(layout, canvas.gc, origin);
        }
}

void ExpectSamePixels(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& expected) {
    // A failed size check leaves this helper only, not the calling test, and keeps the loop from
    // reading past the shorter vector.
    ASSERT_EQ(drawn.size(), expected.size());
    // first starts past the end, so min replaces it at the first mismatch. It counts bytes, four
    // to a pixel: byte 402 is reported as pixel 100.
    size_t differing = 0, first = drawn.size();
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i] != expected[i]) ++differing, first = std::min(first, i);
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4;
}

// The matrix is two rows: x' = m[0]x + m[1]y + m[2] and y' = m[3]x + m[4]y + m[5]. The result
// encloses the turned corners in whole pixels, so at a slanted angle it is larger than the turned
// shape.
SRect TurnedBy(const SRect& r, const double m[6]) {
    SRectD turned{};
    TransformedBounds(turned, SRectD{double(r.left), double(r.top), double(r.right), double(r.bottom)}, m);
    return turned.ToEnclosingRect();
}

// The turned drawing as it was first built: the whole layout drawn, turned into an image of the turned bounds
// and laid over the context.
void DrawTurnedWhole(const std::shared_ptr<ZTTextLayout>& inner, double degrees, ZTGraphicContext& context,
                     SPoint origin) {
    double turn[6] = {1, 0, 0, 0, 1, 0};
    RotateAffine(turn, degrees);
    const auto string = inner->GetAttributedString();
    const SRange range{0, string ? string->GetLength() : 0};
    const SRect b = GetTextLayoutBounds(inner);
    if (b.IsEmpty()) return;
    auto source = ZTVOffscreen::Create();
    source->InitColor(b.right - b.left, b.bottom - b.top, 1);
    {
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(source);
        gc.BeginDraw();
        gc.SetOrigin(SPoint{0, 0});
        gc.SetClipRect(source->GetBounds());
        // Puts the top left of the bounds on pixel (0, 0): bounds starting at (2, -20) are drawn
        // with the origin at (-2, 20), which keeps ink above and left of the layout's origin.
        inner->Draw(gc, SPoint{-b.left, -b.top}, range);
        gc.EndDraw();
    }
    // The point where the layout's origin lands once the source image is turned about its own
    // corner. The final copy subtracts it, so the origin falls on the requested one.
    const double x0 = turn[0] * -b.left + turn[1] * -b.top, y0 = turn[3] * -b.left + turn[4] * -b.top;
    const SRect t = TurnedBy(source->GetBounds(), turn);
    double placed[6];
    std::copy(turn, turn + 6, placed);
    // Moves the turned image to start at (0, 0), since a turn can put it at negative coordinates,
    // which an image does not have.
    placed[2] = -t.left;
    placed[5] = -t.top;
    auto destination = ZTVOffscreen::Create();
    destination->InitColor(t.right - t.left, t.bottom - t.top, 1);
    SRect area{0, 0, 0, 0};
    for (SRect r : inner->GetCharacterBounds(range)) {
        r.Offset(-b.left, -b.top);
        area.Union(TurnedBy(r, placed));
    }
    SVOffscreenAffineParam param;
    param.dst = destination;
    param.src = source;
    param.srcRect = source->GetBounds();
    std::copy(placed, placed + 6, param.matrix);
    // The matrix moves pixel edges while the copy works on pixel centres, hence half a pixel in
    // and half out. For an exact half turn of 10 columns the shift is 10 - 0.5 - 0.5 = 9, so
    // column 0 goes to 9 and column 9 to 0.
    param.matrix[2] += 0.5 * (placed[0] + placed[1]) - 0.5;
    param.matrix[5] += 0.5 * (placed[3] + placed[4]) - 0.5;
    param.dstRect = area;
    param.filter = 1;
    ZTVOffscreen::AffineCopy(param);
    // The offset within the image is rounded once to whole pixels. A decorator that rounds
    // differently is off by a pixel and fails the exact comparison.
    context.DrawOffscreen(origin.x - RoundToNearest(x0 - t.left), origin.y - RoundToNearest(y0 - t.top), *destination,
                          0, 0, destination->GetWidth(), destination->GetHeight(), ZTChannel(uint8_t(255)), 2);
}

TEST(TextLayoutRotationTest, ABlockDrawsOnlyThePartOfTheLayoutUnderIt) {
    struct Case {
        double angle;
        SRect block;
        int32_t draws;
    };
    // The blocks lie inside the turned layout or wholly outside it, whichever way the angle turns.
    const Case cases[] = {
        {30, {600, 600, 664, 664}, 1},   {30, {1000, 200, 1256, 456}, 1}, {90, {0, 0, 256, 256}, 1},
        {200, {-600, -600, -344, -344}, 1}, {30, {-3000, -3000, -2744, -2744}, 0}, {135, {5000, 100, 5256, 356}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SCOPED_TRACE(Str(c.block));
        // Three bands stacked to 2000 x 900, much larger than the blocks, so drawing more than
        // needed shows in the recorded clip.
        const auto inner = Fixed({{0, 0, 2000, 300}, {0, 300, 2000, 600}, {0, 600, 2000, 900}});
        inner->string = Text(u"AAA", Face(), 10);
        const auto turned = CreateRotatedLayout(inner, c.angle);
        Canvas canvas(64, 64);
        canvas.gc.SetClipRect(c.block);
        turned->Draw(canvas.gc, SPoint{100, 100}, SRange{0, 3});
        // A block that misses the turned layout has to stop before the inner draw; one that meets
        // it costs a single draw.
        EXPECT_EQ(inner->draws, c.draws);
        if (inner->draws == 0) continue;
        // The block turned back, with a few pixels for the resampling.
        const double side = double(c.block.right - c.block.left);
        // The bounding size of a turned square. A side of 64 at 30 degrees gives 64 * (0.866 +
        // 0.5) = 87.4, so 87 + 12 = 99 pixels are allowed.
        const double reach = side * (std::fabs(std::cos(c.angle * M_PI / 180)) + std::fabs(std::sin(c.angle * M_PI / 180)));
        SRect asked = inner->drawnClips.front();
        EXPECT_LE(asked.right - asked.left, int32_t(reach) + 12);
        EXPECT_LE(asked.bottom - asked.top, int32_t(reach) + 12);
    }
}

TEST(TextLayoutRotationTest, BlockByBlockDrawingMatchesTheWholeDrawing) {
    struct Case {
        double angle;
        int32_t block;
        SPoint origin;
    };
    const Case cases[] = {
        {7, 64, {150, 120}},  {30, 50, {151, 119}}, {45, 256, {149, 150}}, {90, 64, {160, 40}},
        {135, 37, {200, 200}}, {180, 64, {300, 150}}, {200.5, 90, {180, 160}}, {270, 41, {100, 300}},
        {333.25, 128, {120, 170}}, {-60, 73, {90, 260}},
    };
    const auto plain = Layout(P::Horizontal(), Text(u"AhBA hAAhB", Face(), 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SCOPED_TRACE(c.block);
        const auto turned = CreateRotatedLayout(plain, c.angle);
        Canvas reference(360, 360), whole(360, 360), blocks(360, 360);
        // An origin away from zero makes context and surface coordinates differ, so code that
        // mixes them moves the drawing and fails.
        for (Canvas* canvas : {&reference, &whole, &blocks}) canvas->gc.SetOrigin(SPoint{2, 3});
        reference.gc.SetClipRect(SRect{-2, -3, 358, 357});
        DrawTurnedWhole(plain, c.angle, reference.gc, c.origin);
        whole.gc.SetClipRect(SRect{-2, -3, 358, 357});
        DrawTextLayout(turned, whole.gc, c.origin);
        DrawBlockByBlock(turned, blocks, c.origin, c.block);
        const auto expected = reference.Pixels();
        // Blank canvases would match each other too, so the reference has to hold ink.
        ASSERT_FALSE(reference.Written().empty());
        for (Canvas* canvas : {&whole, &blocks}) {
            SCOPED_TRACE(canvas == &whole ? "whole" : "block by block");
            ExpectSamePixels(canvas->Pixels(), expected);
        }
    }
}

TEST(TextLayoutRotationTest, AngleZeroDrawsWhereThePlainLayoutDraws) {
    const auto plain = Layout(P::Horizontal(), Text(u"AhA", Face(), 16));
    Canvas a(120, 60), b(120, 60);
    DrawTextLayout(plain, a.gc, SPoint{10, 40});
    DrawTextLayout(CreateRotatedLayout(plain, 0), b.gc, SPoint{10, 40});
    const auto pa = a.Pixels(), pb = b.Pixels();
    int32_t worst = 0;
    for (size_t i = 0; i < pa.size(); ++i) worst = std::max(worst, std::abs(int(pa[i]) - int(pb[i])));
    // Two levels per byte leave room for rounding in the blending.
    EXPECT_LE(worst, 2);
    EXPECT_FALSE(a.Written().empty());
}

TEST(TextLayoutScaleTest, TheFactorsChooseTheDecorators) {
    struct Case {
        double sx, sy;
        SRect cell;
        const char* expected;
    };
    // The fixed rectangles do not grow with the string, so the expected values show the raster
    // remainder alone: a factor of 3 gives 100 * 0.75 = 75, not 300. In these cases the parametric
    // step is the power of two strictly above the larger factor, so 2 becomes 4 and then 0.5.
    // Raster results round outwards: 0.5 turns {3, -9, 11, 2} into {1, -5, 6, 1}.
    const Case cases[] = {
        {1e-9, 3, {0, 0, 10, 10}, "{0, 0, 0, 0}"},
        {std::nan(""), 1, {0, 0, 10, 10}, "{0, 0, 0, 0}"},
        {std::numeric_limits<double>::infinity(), 1, {0, 0, 10, 10}, "{0, 0, 0, 0}"},
        {0.5, 0.5, {3, -9, 11, 2}, "{1, -5, 6, 1}"},
        // 1.5 and 0.8: parametric by 2, raster by 0.75 and 0.4.
        {1.5, 0.8, {0, 0, 100, 100}, "{0, 0, 75, 40}"},
        // 3: by 4, then 0.75; 4 and 1: by 8, then 0.5 and 0.125.
        {3, 3, {0, 0, 100, 100}, "{0, 0, 75, 75}"},
        {4, 1, {0, 0, 100, 100}, "{0, 0, 50, 13}"},
        {-0.5, 0.5, {3, -9, 11, 2}, "{-6, -5, -1, 1}"},
        {-2, -2, {0, 0, 100, 100}, "{-50, -50, 0, 0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sx) + " " + std::to_string(c.sy));
        const auto inner = Fixed({c.cell, c.cell, c.cell, c.cell, c.cell});
        const auto scaled = CreateScaledLayout(inner, c.sx, c.sy);
        const auto cells = scaled->GetCharacterCells({0, 5});
        // Even a layout scaled to nothing answers with one cell per character, so callers can
        // index the result.
        ASSERT_EQ(cells.size(), 5u);
        EXPECT_EQ(Str(cells[4]), c.expected);
    }
    // Scaled to nothing: no range rectangles, an empty caret, nothing drawn.
    const auto inner = Fixed({{0, 0, 10, 10}}, {1, 2, 3, 4});
    inner->string = Text(u"A", Face(), 10);
    const auto zero = CreateScaledLayout(inner, 1e-9, 3);
    EXPECT_TRUE(zero->GetRangeRects({0, 1}).empty());
    EXPECT_EQ(Str(zero->GetCaretRect(0, nullptr)), "{0, 0, 0, 0}");
    Canvas canvas(10, 10);
    zero->Draw(canvas.gc, SPoint{0, 0}, {0, 1});
    EXPECT_EQ(inner->draws, 0);
    // Factors that are not finite count as zero: nothing reaches the inner layout's drawing either.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        CreateScaledLayout(inner, bad, 2)->Draw(canvas.gc, SPoint{0, 0}, {0, 1});
        // One bad factor is enough, on either axis and whatever the other one is.
        CreateScaledLayout(inner, 0.5, bad)->Draw(canvas.gc, SPoint{0, 0}, {0, 1});
    }
    EXPECT_EQ(inner->draws, 0);
    CreateScaledLayout(inner, 0.5, 0.5)->Draw(canvas.gc, SPoint{0, 0}, {0, 1});
    // The counter does move for usable factors, which gives the zeros above their meaning.
    EXPECT_EQ(inner->draws, 1);
}

TEST(TextLayoutScaleTest, ParametricLayoutsScaleTheStringAndTheRectangle) {
    auto layout = Layout(P::Horizontal(), Text(u"AA", Face(), 10), SRect{0, 0, 101, 50});
    // Has to be measured first: wrapping the layout below changes the layout itself.
    const SRect plain = GetTextLayoutBounds(layout);
    const auto parametric = CreateParametricScaledLayout(layout, 2, 2);
    EXPECT_EQ(Str(layout->GetDrawRect()), "{0, 0, 202, 100}");
    EXPECT_EQ(Str(parametric->GetDrawRect()), "{0, 0, 101, 50}");
    // The decorator hides the scaling. It reports the size it was given, 10, while the inner
    // layout holds 20.
    EXPECT_EQ(parametric->GetAttributedString()->GetSize(0), 10.0);
    EXPECT_EQ(layout->GetAttributedString()->GetSize(0), 20.0);
    const SRect twice = GetTextLayoutBounds(parametric);
    EXPECT_NEAR(twice.right - twice.left, 2.0 * (plain.right - plain.left), 2.0);
    parametric->SetDrawRect(SRect{-3, 0, 2147483647, 2147483647});
    // c + 0.50000001 cut toward zero: -6 gives -5.
    EXPECT_EQ(layout->GetDrawRect().left, -5);
    // Twice this edge does not fit into 32 bits, so it has to stay at the largest value and not
    // wrap to a negative one.
    EXPECT_EQ(layout->GetDrawRect().right, 2147483647);
}

TEST(TextLayoutScaleTest, AnEdgedLayoutGrownIsRebuiltWithAWiderEdge) {
    auto p = Parameters(P::Horizontal());
    P::SetEdgeWidth(p, 2.0);
    auto layout = CreateTextLayout(p);
    layout->SetAttributedString(Text(u"A", Face(), 10));
    layout->SetDrawRect(SRect{0, 0, 300, 100});
    // Growing by 3 goes through a parametric step of 4, so the edge becomes 2 * 4 = 8 and not 6.
    const auto grown = CreateScaledLayout(layout, 3, 3);
    double edge = 0;
    ASSERT_TRUE(P::GetEdgeWidth(grown->GetParameters(), edge));
    EXPECT_EQ(edge, 8.0);
    // The caller's layout keeps its own edge.
    ASSERT_TRUE(P::GetEdgeWidth(layout->GetParameters(), edge));
    EXPECT_EQ(edge, 2.0);
    EXPECT_EQ(grown->GetAttributedString()->GetText().GetView(), u"A");
}

TEST(TextLayoutScaleTest, AMirroredBlockDrawsOnlyThePartOfTheLayoutUnderIt) {
    struct Case {
        int32_t mirrorX, mirrorY;
        SRect block;
        SRect asked;  // in the inner layout's own pixels; empty: not drawn
    };
    // The inner layout covers 0..2000 across and 0..900 down; the origin stands at (100, 100).
    const Case cases[] = {
        {1, 0, {-600, 200, -344, 456}, {444, 100, 700, 356}},
        {0, 1, {600, -500, 856, -244}, {500, 344, 756, 600}},
        {1, 1, {-1000, -300, -744, -44}, {844, 144, 1100, 400}},
        {1, 0, {500, 100, 756, 356}, {0, 0, 0, 0}},
        {0, 1, {100, 200, 356, 456}, {0, 0, 0, 0}},
    };
    // First case: the block spans x from -600 to -344. Minus the origin's 100 that is -700 to
    // -444, and mirrored 444 to 700. In the fourth case x becomes -656 to -400, left of the
    // layout, so nothing is drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.block));
        const auto inner = Fixed({{0, 0, 2000, 300}, {0, 300, 2000, 600}, {0, 600, 2000, 900}});
        inner->string = Text(u"AAA", Face(), 10);
        Canvas canvas(64, 64);
        canvas.gc.SetClipRect(c.block);
        CreateReversedLayout(inner, c.mirrorX, c.mirrorY)->Draw(canvas.gc, SPoint{100, 100}, SRange{0, 3});
        EXPECT_EQ(inner->draws, c.asked.IsEmpty() ? 0 : 1);
        if (inner->draws == 0 || c.asked.IsEmpty()) continue;
        SRect asked = inner->drawnClips.front();
        // One pixel of room each way.
        EXPECT_LE(asked.left, c.asked.left);
        EXPECT_GE(asked.left, c.asked.left - 1);
        EXPECT_LE(asked.top, c.asked.top);
        EXPECT_GE(asked.top, c.asked.top - 1);
        EXPECT_GE(asked.right, c.asked.right);
        EXPECT_LE(asked.right, c.asked.right + 1);
        EXPECT_GE(asked.bottom, c.asked.bottom);
        EXPECT_LE(asked.bottom, c.asked.bottom + 1);
    }
}

TEST(TextLayoutScaleTest, MirroredBlockByBlockDrawingMatchesTheWholeDrawing) {
    struct Case {
        int32_t mirrorX, mirrorY, block;
        SPoint origin;
    };
    const Case cases[] = {
        {1, 0, 64, {250, 120}}, {0, 1, 50, {40, 250}}, {1, 1, 37, {300, 300}}, {1, 0, 256, {301, 99}}, {0, 0, 41, {20, 90}},
    };
    const auto plain = Layout(P::Horizontal(), Text(u"AhBA hAAhB", Face(), 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirrorX * 10 + c.mirrorY);
        SCOPED_TRACE(c.block);
        const auto mirrored = CreateReversedLayout(plain, c.mirrorX, c.mirrorY);
        // Both canvases come from the same decorator, so this proves that blocks and whole agree,
        // not that the mirrored position is right.
        Canvas whole(360, 360), blocks(360, 360);
        for (Canvas* canvas : {&whole, &blocks}) canvas->gc.SetOrigin(SPoint{2, 3});
        whole.gc.SetClipRect(SRect{-2, -3, 358, 357});
        DrawTextLayout(mirrored, whole.gc, c.origin);
        DrawBlockByBlock(mirrored, blocks, c.origin, c.block);
        ASSERT_FALSE(whole.Written().empty());
        ExpectSamePixels(blocks.Pixels(), whole.Pixels());
    }
}

TEST(TextLayoutScaleTest, MirroredRectanglesAndDrawing) {
    const auto inner = Fixed({{10, 0, 12, 20}}, {10, 0, 12, 20});
    // The edges change sign and swap: 10 to 12 becomes -12 to -10, so left stays below right.
    EXPECT_EQ(Str(CreateReversedLayout(inner, 1, 0)->GetCaretRect(0, nullptr)), "{-12, 0, -10, 20}");
    EXPECT_EQ(Str(CreateReversedLayout(inner, 0, 1)->GetCaretRect(0, nullptr)), "{10, -20, 12, 0}");
    EXPECT_EQ(Strs(CreateReversedLayout(inner, 1, 1)->GetRangeRects({0, 1})), "{-12, -20, -10, 0}");

    // A mirrored drawing is the plain drawing flipped about the layout origin.
    const auto plain = Layout(P::Horizontal(), Text(u"AhhA", Face(), 16));
    Canvas a(200, 80), b(200, 80);
    DrawTextLayout(plain, a.gc, SPoint{100, 50});
    DrawTextLayout(CreateReversedLayout(plain, 1, 0), b.gc, SPoint{100, 50});
    const auto pa = a.Pixels(), pb = b.Pixels();
    int32_t worst = 0, inked = 0;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            // Plain pixel x + 100 of the layout's x; its mirror stands at -x - 1.
            const size_t from = (size_t(y) * 200 + size_t(100 + x)) * 4, to = (size_t(y) * 200 + size_t(99 - x)) * 4;
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(pa[from + k]) - int(pb[to + k])));
            // The first byte of a pixel is its blue; where it differs from the background, the
            // plain drawing left ink. Without that count two blank halves would pass.
            if (pa[from] != a.background.GetBlue8()) ++inked;
        }
    EXPECT_GT(inked, 0);
    EXPECT_LE(worst, 2);
}

TEST(TextLayoutScaleTest, ShrunkDrawingsStayInsideTheScaledBounds) {
    const auto plain = Layout(P::Horizontal(), Text(u"AhAhA", Face(), 30));
    const auto half = CreateScaledLayout(plain, 0.5, 0.5);
    SRect expected{0, 0, 0, 0};
    for (const SRect& r : half->GetCharacterBounds({0, 5})) expected.Union(r);
    Canvas canvas(200, 100);
    DrawTextLayout(half, canvas.gc, SPoint{20, 60});
    const auto written = canvas.Written();
    ASSERT_FALSE(written.empty());
    SRect drawn{0, 0, 0, 0};
    for (const SPoint& p : written) drawn.AddPoint(SPoint{p.x - 20, p.y - 60});
    SRect inside = drawn;
    // Intersect shrinks the copy to the common part. If that equals the drawn area, nothing was
    // drawn outside the expected bounds.
    EXPECT_TRUE(inside.Intersect(expected) && inside == drawn) << Str(drawn) << " in " << Str(expected);
    const SRect full = GetTextLayoutBounds(plain);
    EXPECT_NEAR(drawn.right - drawn.left, (full.right - full.left) / 2.0, 2.0);
}

} // namespace
} // namespace Zantor
