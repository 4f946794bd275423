// Menu tile faces through a recording context: the calls in the fixed order (fill, gradient, check mark,
// caption, icon, arrow) with their rectangles, colours, alphas and flags, for every state and both
// layouts, with and without caption and icon.
#include <boost/rational.hpp>
#include <gtest/gtest.h>

#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/ZTTileFace.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "testkit/FullRecordingContext.h"

namespace {

using namespace Zantor;
using testkit::Num;

// The int parameters let the tests pass plain literals; each component is narrowed to a byte here.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }

// The values are doubles so that whole rectangle edges and fractional sizes can share one list;
// each one is preceded by a space.
std::string Line(const std::string& name, std::initializer_list<double> values) {
    std::string s = name;
    for (double v : values) s += " " + Num(v);
    return s;
}

// A screen of 144 dots an inch: the margins ScaleX(5) and ScaleY(5) become 8.
class TileFaceTest : public ::testing::Test {
protected:
    // The services go in before the reset, so that the next scale is worked out from 144/96 = 3/2
    // and not from one read earlier. ScaleX(5) is then 7.5, rounded to 8.
    void SetUp() override {
        SPlatformServices s;
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(144, 96); };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
    }
    void TearDown() override {
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
    }
};

std::string Colour(const ZTRGBColor& c) {
    return Num(c.GetRed8()) + " " + Num(c.GetGreen8()) + " " + Num(c.GetBlue8());
}

TEST_F(TileFaceTest, CallsInOrderForEveryStateAndLayout) {
    auto sheet = ZTVOffscreen::Create();
    sheet->InitColor(40, 30, 1);
    const ZTPiece icon(sheet, SRect{4, 2, 20, 14});  // 16 x 12
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0, 96);
    const ZTRGBColor base = Rgb(90, 140, 200), captionColor = Rgb(250, 240, 20), unused = Rgb(1, 1, 1);
    const SRect tile{10, 20, 130, 90};
    const int32_t mx = ScaleX(5), my = ScaleY(5);
    ASSERT_EQ(mx, 8);
    static const uint32_t kBits[] = {0x1, 0x4, 0x10, 0x40, 0x80, 0x100, 0x200, 0x400};
    int checked = 0;
    for (int32_t layout : {1, 2})
        for (int withCaption = 0; withCaption < 2; ++withCaption)
            for (uint32_t combo = 0; combo < 256; ++combo) {
                uint32_t state = 0;
                // Bit b of combo picks kBits[b], so combo 5 (bits 0 and 2) gives state 0x1 | 0x10
                // = 0x11.
                for (int b = 0; b < 8; ++b)
                    if (combo & (1u << b)) state |= kBits[b];
                // The icon drops out for every third combination, shifted by the layout, so both
                // cases meet many states without doubling the loop: layout 1 has none at combo 2,
                // layout 2 none at combo 1.
                const bool withIcon = (combo + uint32_t(layout)) % 3 != 0;
                const ZTString caption = withCaption ? ZTString("Open &Recent") : ZTString("");
                testkit::FullRecordingContext gc;
                // Bits above the 16 read ones change nothing.
                DrawTileFace(gc, tile, withIcon ? icon : ZTPiece(), caption, 5, state | 0x10000, layout, base, unused,
                             unused, captionColor, font);

                int32_t tw = 0, th = 0;
                // Without a caption a single space is measured, because the check mark and the
                // arrow still take their size from the text height th.
                font.MeasureText(withCaption ? caption : ZTString(" "), 0, tw, th);
                const bool enabled = state & 1, list = layout == 2;
                ZTRGBColor b = base, text = captionColor;
                // A disabled tile lightens the base first; the caption colour is then mixed with
                // that lightened b, so the order of the two calls matters.
                if (!enabled) {
                    LightShade(b, base);
                    MixColors96(text, captionColor, b);
                }
                ZTShadeColors s;
                MakeAdaptiveShades(s, b);
                ZTRGBColor fill = s.dark;
                MixColorsByAlpha(fill, s.shadow, ZTChannel(uint8_t(196)));
                std::vector<std::string> want;
                want.push_back("F 10 20 130 90 " + Colour(fill) + (enabled ? " 255" : " 170"));
                // Only an enabled tile gets a gradient, and 0x10 wins over 0x4 when both are set.
                // Its right and bottom edges are one less than those of the fill, 129 and 89
                // against 130 and 90.
                if (enabled && (state & (0x10 | 0x4)))
                    want.push_back("DrawGradientMesh 10 20 129 89 1 " + Colour(state & 0x10 ? s.shadow : s.light) +
                                   " 255 " + Colour(fill) + " 255 1");
                // The mark keeps the unmixed captionColor even on a disabled tile, unlike the
                // caption and the arrow.
                if (list && (state & 0x40))
                    want.push_back(Line("DrawCheckMark", {10.0 + mx, 20.0 + my, 10.0 + mx + th, 20.0 + my + th}) + " " +
                                   Colour(captionColor) + " 255");
                if (withCaption) {
                    // 0x80 wins over 0x100, and 0x400 adds 0x2 and switches the call: 0x80 with
                    // 0x400 gives flags 0xB through DrawTextInRect.
                    uint32_t flags = state & 0x80 ? 0x9 : state & 0x100 ? 0x11 : 0x1;
                    const bool path = state & 0x400;
                    if (path) flags |= 0x2;
                    // The text starts at 10 + 8 = 18, in a list further right by th to clear the
                    // check mark. Its right edge is the tile's own 130, without a margin.
                    want.push_back(Line(path ? "DrawTextInRect" : "DrawTextFitted",
                                        {10.0 + mx + (list ? th : 0), 20.0 + my, 130, 90.0 - my, 12, list ? 5.0 : 14.0,
                                         double(flags)}) +
                                   " " + Colour(text) + " 255");
                }
                if (withIcon) {
                    // In a list the icon sits in the bottom right corner inside the margins, at
                    // 106, 70; otherwise it is centred, at 62, 49.
                    const double x = list ? 130 - 16 - mx : 10 + (120 - 16) / 2, y = list ? 90 - 12 - my : 20 + (70 - 12) / 2;
                    want.push_back(Line("DrawOffscreenTinted", {x, y, 4, 2, 16, 12, enabled ? 1.0 : 2.0, 0,
                                                                enabled ? 255.0 : 80.0}) +
                                   " " + Colour(base) + " 40 30");
                }
                if (list && (state & 0x200))
                    want.push_back(Line("FillTriangleRight", {130.0 - mx - th, 20.0 + my, 130.0 - mx, 20.0 + my + th}) +
                                   " " + Colour(text) + " 255");
                // Whole lists are compared, so a missing, extra or misplaced call fails as well as
                // a wrong argument.
                ASSERT_EQ(gc.calls, want) << "layout " << layout << " state " << std::hex << state;
                ++checked;
            }
    EXPECT_EQ(checked, 1024);
}

TEST_F(TileFaceTest, EmptyTilesOtherStylesAndLargeIcons) {
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0, 96);
    auto sheet = ZTVOffscreen::Create();
    sheet->InitColor(200, 150, 1);
    const ZTPiece big(sheet);
    testkit::FullRecordingContext gc;
    // Left and right are both 10, so this tile has no width and draws nothing; the next one has an
    // area but passes 4 where the drawn tiles pass 5.
    DrawTileFace(gc, SRect{10, 10, 10, 50}, big, ZTString("x"), 5, 1, 1, Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(1, 2, 3),
                 Rgb(1, 2, 3), font);
    DrawTileFace(gc, SRect{10, 10, 50, 50}, big, ZTString("x"), 4, 1, 1, Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(1, 2, 3),
                 Rgb(1, 2, 3), font);
    EXPECT_TRUE(gc.calls.empty());
    // An icon larger than an icon tile sits at negative offsets; the context cuts it.
    DrawTileFace(gc, SRect{0, 0, 100, 50}, big, ZTString(""), 5, 1, 1, Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(1, 2, 3),
                 Rgb(1, 2, 3), font);
    // State 1 has no gradient bit and the caption is empty, which leaves the fill and the icon.
    ASSERT_EQ(gc.calls.size(), 2u);
    // Centring gives (100 - 200) / 2 = -50 and (50 - 150) / 2 = -50. rfind with position 0 tests
    // the prefix only, so the arguments after the size are left open.
    EXPECT_EQ(gc.calls[1].rfind("DrawOffscreenTinted -50 -50 0 0 200 150 ", 0), 0u) << gc.calls[1];
}

} // namespace
