// The base class's text through masks, checked on the recorded DrawMask calls; the line cutting and the
// roundings the offscreen context rests on.
#include <gtest/gtest.h>

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTLineClip.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "testkit/RecordingGraphicContext.h"

namespace {

using namespace Zantor;
using testkit::RecordingGraphicContext;

const ZTRGBColor kInk(uint8_t(10), uint8_t(20), uint8_t(30));
const ZTChannel kAlpha(uint8_t(200));

std::string Mask(int x, int y, int sx, int sy, int w, int h, int shrink = 0) {
    return "M " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(sx) + " " + std::to_string(sy) +
           " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(shrink) + " 10 20 30 200";
}

TEST(GraphicContextTextTest, TextBecomesOneMaskAtItsBox) {
    const ZTFont font(ZTString("DejaVu Sans"), 12, ZTFont::kStyleGdiOnly, 96);
    const ZTString text("Masks of text");
    int32_t w = 0, h = 0;
    font.GetTextExtent(text, 0, w, h);
    ASSERT_GT(w, 0);
    RecordingGraphicContext gc;
    gc.DrawText(7, 9, text, font, kInk, kAlpha);
    gc.DrawTextMasked(7, 9, text, font, kInk, kAlpha);
    ASSERT_EQ(gc.calls.size(), 2u);
    EXPECT_EQ(gc.calls[0], Mask(7, 9, 0, 0, w, h));
    EXPECT_EQ(gc.calls[1], gc.calls[0]);

    // In a rectangle: centred and middled, the clip narrowed to the rectangle for the call only.
    gc.calls.clear();
    gc.SetClipRect(SRect{0, 0, 500, 500});
    int32_t mw = 0, mh = 0;
    font.MeasureText(text, 0, mw, mh);
    gc.DrawTextInRect(10, 10, 10 + mw + 20, 10 + mh + 10, text, font, 2 | 8, 0, kInk, kAlpha);
    ASSERT_EQ(gc.calls.size(), 1u);
    EXPECT_EQ(gc.calls[0], Mask(10 + 10, 10 + 5, 0, 0, mw, mh));
    EXPECT_EQ(gc.GetClipRect(), (SRect{0, 0, 500, 500}));
    // With the ellipsis flag and a narrower rectangle the mask is cut to the rectangle's width.
    gc.calls.clear();
    gc.DrawTextInRect(0, 0, mw / 2, mh, text, font, 0, kTextEllipsis, kInk, kAlpha);
    ASSERT_EQ(gc.calls.size(), 1u);
    EXPECT_EQ(gc.calls[0], Mask(0, 0, 0, 0, mw / 2, mh));
    // Without it the text keeps its width (the clip cuts it).
    gc.calls.clear();
    gc.DrawTextInRect(0, 0, mw / 2, mh, text, font, 0, 0, kInk, kAlpha);
    EXPECT_EQ(gc.calls[0], Mask(0, 0, 0, 0, mw, mh));
}

TEST(GraphicContextTextTest, RunsReplaceTheirLengthAndClippedRunsDrawTheirVisiblePart) {
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0, 96);
    const ZTString text("abcdef");
    int32_t w = 0, h = 0;
    font.GetTextExtent(text, 0, w, h);
    const std::vector<double> positions{0, 10, 20, 30, 40, 50};
    RecordingGraphicContext gc;
    gc.DrawTextRun(5, 6, 120, positions, text, font, kInk, kAlpha);
    EXPECT_EQ(gc.calls.at(0), Mask(5, 6, 0, 0, 120, h));
    gc.calls.clear();
    // Visible part: (0, 0, 120, h) cut by the clip moved by (-5, -6): x from 25 to 60.
    gc.DrawTextRunClipped(5, 6, 120, positions, text, font, kInk, kAlpha, SRect{30, -100, 65, 100});
    EXPECT_EQ(gc.calls.at(0), Mask(5 + 25, 6, 0, 0, 35, h));
    gc.calls.clear();
    gc.DrawTextRunClipped(5, 6, 120, positions, text, font, kInk, kAlpha, SRect{200, 0, 300, 10});
    EXPECT_TRUE(gc.calls.empty());
}

TEST(GraphicContextTextTest, LineCuttingAndRoundings) {
    struct Case {
        SPointD a, b;
        int32_t margin;
        bool ok;
        SPointD c0, c1;
    };
    const SRect r{0, 0, 10, 10};
    const Case cases[] = {
        {{1, 1}, {5, 5}, 0, true, {1, 1}, {5, 5}},         // both inside: unchanged
        {{5, 5}, {20, 5}, 0, true, {5, 5}, {10, 5}},       // the second end replaced by the right edge
        {{-5, 5}, {5, 5}, 0, true, {0, 5}, {5, 5}},        // the first end replaced by the left edge
        {{-5, 5}, {20, 5}, 0, true, {0, 5}, {10, 5}},      // both outside: two crossings, left first
        {{20, 5}, {-5, 5}, 0, true, {0, 5}, {10, 5}},      // in the order found, whatever the direction
        {{-5, 5}, {20, 5}, 2, true, {-2, 5}, {12, 5}},     // the margin grows the rectangle
        {{-5, -5}, {25, 25}, 0, true, {0, 0}, {10, 10}},   // through two corners
        {{-5, 20}, {20, 20}, 0, false, {0, 0}, {0, 0}},    // misses
        {{-10, 10}, {10, -10}, 0, false, {0, 0}, {0, 0}},  // touches a corner only
        {{3, -5}, {3, 20}, 0, true, {3, 0}, {3, 10}},      // vertical through
    };
    for (const Case& c : cases) {
        SPointD out[2] = {{-99, -99}, {-99, -99}};
        ASSERT_EQ(ClipLineToRectD(c.a, c.b, r, c.margin, out), c.ok) << c.a.x << ',' << c.a.y;
        if (!c.ok) continue;
        EXPECT_NEAR(out[0].x, c.c0.x, 1e-9);
        EXPECT_NEAR(out[0].y, c.c0.y, 1e-9);
        EXPECT_NEAR(out[1].x, c.c1.x, 1e-9);
        EXPECT_NEAR(out[1].y, c.c1.y, 1e-9);
    }
    SPoint cut[2] = {{7, 7}, {7, 7}};
    EXPECT_FALSE(ClipLineToRect(SPoint{-5, 20}, SPoint{20, 20}, r, 0, cut));
    EXPECT_EQ(cut[0], (SPoint{7, 7}));
    ASSERT_TRUE(ClipLineToRect(SPoint{-4, 0}, SPoint{16, 3}, r, 0, cut));
    // y at x = 10 is 0 + 3 x 14 / 20 = 2.1, rounded to 2.
    EXPECT_EQ(cut[0], (SPoint{0, 1}));
    EXPECT_EQ(cut[1], (SPoint{10, 2}));

    const std::pair<double, int32_t> floors[] = {{2.999999995, 3}, {2.5, 2},          {-0.5, -1},         {-2.0, -2},
                                                 {-2.000000001, -2}, {-2.00000002, -3}, {-0.000000001, 0}};
    for (const auto& [v, want] : floors) EXPECT_EQ(FloorWithTolerance(v), want) << v;
    const std::pair<double, int32_t> rounds[] = {{0.5, 1}, {-0.5, -1}, {1.4999999, 1}, {1.4999999999, 2}, {-2.5, -3}, {2.4, 2}};
    for (const auto& [v, want] : rounds) EXPECT_EQ(RoundToNearest(v), want) << v;
}

} // namespace
