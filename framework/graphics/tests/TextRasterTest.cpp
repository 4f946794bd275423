// Text into pixels: coverage masks against the text engine drawing the same text in one piece, positioned
// runs, one-bit glyphs against freetype-py, GDI+ drawing against Pillow, and text through the offscreen
// context on every target layout.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

// The base SetUp has to run as well, since this override replaces it. GDI+ is started here because
// some of the fonts draw through it.
class TextRasterTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        imagetest::ImageTest::SetUp();
        StartGdiplus();
    }
};

// The engine's own drawing of a text, black on white in one 32-bit section, as coverage (the luma rule).
std::vector<uint8_t> EngineCoverage(const ZTFont& font, int32_t w, int32_t h,
                                    const std::function<void(HDC)>& draw) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so its first row in memory is the top one, as
    // in the mask it is compared with. Rows of 32-bit pixels need no padding, so the loop below
    // can run through the pixels without a stride.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The previous bitmap and font are kept so they can be selected back at the end. A bitmap
    // cannot be deleted while it is selected into a device context.
    HGDIOBJ oldBitmap = SelectObject(dc, section);
    HGDIOBJ oldFont = SelectObject(dc, font.GetLegacyFont()->fontHandle);
    RECT all{0, 0, w, h};
    // A new section starts out black, which would read as full coverage. Filled with white, the
    // untouched pixels come out as 0.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Without a transparent background each draw call would paint white boxes behind its
    // characters and could wipe ink left by an earlier call.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    draw(dc);
    std::vector<uint8_t> out(size_t(w) * size_t(h));
    const auto* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(255 - ((7471u * p[4 * i] + 38470u * p[4 * i + 1] + 19595u * p[4 * i + 2]) >> 16));
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(section);
    DeleteDC(dc);
    return out;
}

// Returns one byte per pixel, row by row. PixelAddress moves the accessor and AlphaAddress then
// reads at that place. Pixels without an address stay 0, and a failed lock gives a vector of the
// full size filled with zeros.
std::vector<uint8_t> MaskValues(ZTVOffscreen& mask) {
    std::vector<uint8_t> out(size_t(mask.GetWidth()) * size_t(mask.GetHeight()), 0);
    ZTVOffscreenAccessor acc(&mask);
    if (!acc.LockAll(0)) return out;
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            if (acc.PixelAddress(x, y)) out[size_t(y) * size_t(mask.GetWidth()) + size_t(x)] = *acc.AlphaAddress();
    return out;
}

TEST_F(TextRasterTest, CoverageMasksEqualTheEngineAcrossBlockEdges) {
    const ZTString text("Coverage masks are drawn one block at a time, seamless across edges");
    const ZTFont sans(ZTString("DejaVu Sans"), 20, 0, 96);
    int32_t w = 0, h = 0;
    sans.GetTextExtent(text, 0, w, h);
    // Blocks are 256 pixels wide, so a text wider than 512 touches at least three of them and has
    // two seams to check.
    ASSERT_GT(w, 512);
    auto mask = ZTVOffscreen::Create();
    sans.RasterizeText(*mask, text, SSize{w, h + 3}, 0);
    ASSERT_EQ(mask->GetChannelOrder(), 1);
    ASSERT_EQ(mask->GetWidth(), w);
    const auto expected = EngineCoverage(sans, w, h + 3, [&](HDC dc) {
        RECT r{0, 0, w, h + 3};
        DrawTextW(dc, text.GetBuffer(), text.GetLength(), &r, DT_SINGLELINE | DT_NOPREFIX);
    });
    EXPECT_EQ(MaskValues(*mask), expected);

    // Down the page: a vertical font's mask runs from the top right, taller than a block.
    const ZTFont vertical(ZTString("IPAGothic"), 24, ZTFont::kStyleVertical, 96);
    const ZTString kana(u"\u304b\u306a\u6f22\u5b57\u3068\u30ab\u30ca\u3001\u7e26\u66f8\u304d\u306e\u30c6\u30b9\u30c8\u3067\u3059");
    vertical.GetTextExtent(kana, 0, w, h);
    ASSERT_GT(h, 256);
    // The mask that held the horizontal text is used again. The comparison covers w * h values, so
    // it also shows that the mask took on the new size.
    vertical.RasterizeText(*mask, kana, SSize{w, h}, 0);
    // A vertical font starts its column at the right edge, so the engine draws from x = w and not
    // from 0.
    const auto down = EngineCoverage(vertical, w, h, [&](HDC dc) { TextOutW(dc, w, 0, kana.GetBuffer(), kana.GetLength()); });
    EXPECT_EQ(MaskValues(*mask), down);
    // Two empty masks would be equal too. Counting the inked pixels makes sure that the comparison
    // had something to compare.
    int ink = 0;
    for (uint8_t v : down) ink += v > 0;
    EXPECT_GT(ink, 500);
}

TEST_F(TextRasterTest, PositionedRunsPlaceEachCharacter) {
    const ZTFont sans(ZTString("DejaVu Sans"), 16, 0, 96);
    // The literal is split because a hex escape takes every hex digit that follows: "\x01c" would
    // be the one character 0x1C. The text has five characters, A, tab, b, 0x01 and c, matching the
    // five positions below.
    const ZTString text("A\tb\x01" "c");
    int32_t w = 0, h = 0;
    sans.GetTextExtent(ZTString("A b c"), 0, w, h);
    // Every position 0.0: each character after the previous one; a tab is a space, other controls vanish.
    auto chained = ZTVOffscreen::Create(), spaced = ZTVOffscreen::Create(), whole = ZTVOffscreen::Create();
    sans.RasterizePositionedText(*chained, text, SSize{w + 40, h}, std::vector<double>(5, 0.0));
    // The tab becomes a space and 0x01 takes no room, so the chained run has to look like "A bc".
    // The extra 40 columns leave space to the right of the text.
    sans.RasterizeText(*whole, ZTString("A bc"), SSize{w + 40, h}, 0);
    EXPECT_EQ(MaskValues(*chained), MaskValues(*whole));
    // Explicit positions, rounded half up: "A" at 0, "b" at 30.5 -> 31 (the tab stays a space), "c" at 60.
    sans.RasterizePositionedText(*spaced, ZTString("Abc"), SSize{w + 60, h}, {0.0, 30.5, 60.0});
    const auto got = MaskValues(*spaced);
    const auto expected = EngineCoverage(sans, w + 60, h, [&](HDC dc) {
        TextOutW(dc, 0, 0, u"A", 1);
        TextOutW(dc, 31, 0, u"b", 1);
        TextOutW(dc, 60, 0, u"c", 1);
    });
    EXPECT_EQ(got, expected);
    // Too few positions draw nothing at all.
    auto none = ZTVOffscreen::Create();
    // Three characters come with two positions. The mask is not even given its size, so its width
    // stays 0.
    sans.RasterizePositionedText(*none, ZTString("Abc"), SSize{20, 20}, {0.0, 1.0});
    EXPECT_EQ(none->GetWidth(), 0);
}

// A run over many blocks, slanted so that ink reaches past the advances: each block draws the
// characters that meet it, and the mask equals the whole text drawn at once.
TEST_F(TextRasterTest, APositionedRunOverManyBlocksEqualsTheWholeText) {
    for (const int32_t style : {0, 2}) {
        SCOPED_TRACE(style);
        const ZTFont sans(ZTString("DejaVu Sans"), 40, style, 96);
        const ZTString text("The quick brown fox jumps over a lazy dog, WAVY fjords quiz");
        int32_t w = 0, h = 0;
        sans.GetTextExtent(text, 0, w, h);
        // More than four full blocks means the run is spread over at least five of them.
        ASSERT_GT(w, 4 * 256);
        auto chained = ZTVOffscreen::Create(), whole = ZTVOffscreen::Create();
        sans.RasterizePositionedText(*chained, text, SSize{w, h}, std::vector<double>(size_t(text.GetLength()), 0.0));
        sans.RasterizeText(*whole, text, SSize{w, h}, 0);
        EXPECT_EQ(MaskValues(*chained), MaskValues(*whole));
    }
}

TEST_F(TextRasterTest, GlyphBitmapsMatchFreeTypeAndRefuseOtherCounts) {
    // At 72 dots per inch a point is a pixel, so size 30 here equals the 30 * 64 units at 72 dpi
    // that the script sets.
    const ZTFont sans(ZTString("DejaVu Sans"), 30, 0, 72);
    ZTBitmap1Bit bitmap;
    const char16_t g[] = {u'g', u'x', u'y'};
    // A count of three is refused, and the bitmap stays empty. The next call uses the same bitmap
    // with a count of one and must fill it.
    sans.RasterizeGlyph(bitmap, g, 3, SPoint{2, 2}, SSize{30, 40});
    EXPECT_EQ(bitmap.GetWidth(), 0);
    sans.RasterizeGlyph(bitmap, g, 1, SPoint{2, 2}, SSize{30, 40});
    ASSERT_EQ(bitmap.GetWidth(), 30);
    // The script renders the same glyph with FreeType and places it in a 30 x 40 grid at the
    // origin (2, 2). FreeType counts bitmap_top upward from the baseline, so the script needs this
    // font's ascent to turn it into a row from the top. It prints the grid as one line of 1200
    // digits.
    const auto out = testkit::RunPython(R"PY(
import freetype
f = freetype.Face('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'); f.set_char_size(0, 30 * 64, 72, 72)
f.load_char('g', freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP); f.glyph.render(freetype.FT_RENDER_MODE_MONO)
b = f.glyph.bitmap; asc = int(input())
ink = [['0'] * 30 for _ in range(40)]
for r in range(b.rows):
    for c in range(b.width):
        if b.buffer[r * b.pitch + (c >> 3)] & (0x80 >> (c & 7)):
            x, y = 2 + f.glyph.bitmap_left + c, 2 + asc - f.glyph.bitmap_top + r
            if 0 <= x < 30 and 0 <= y < 40: ink[y][x] = '1'
print(''.join(''.join(r) for r in ink))
)PY", {std::to_string([&] {
                                          SFontLineMetrics m;
                                          sans.GetLineMetrics(m);
                                          return int(m.ascent);
                                      }())});
    ASSERT_EQ(out.size(), 1u);
    std::string got;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) got += bitmap.GetPixel(x, y) ? '1' : '0';
    EXPECT_EQ(got, out[0]);
    // The outline form leaves the bowl's inside white and inks less than the filled glyph.
    ZTBitmap1Bit outline;
    sans.RasterizeGlyphOutline(outline, g, 1, SPoint{2, 2}, SSize{30, 40}, 1);
    int filled = 0, stroked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) {
            filled += bitmap.GetPixel(x, y);
            stroked += outline.GetPixel(x, y);
        }
    // The lower bound keeps an empty outline from passing the comparison after it, since 0 also
    // differs from the filled count.
    EXPECT_GT(stroked, 20);
    EXPECT_NE(stroked, filled);
}

// Pillow draws the same text from the same file at the same pixel size, placed by the written layout rule
// (pen one sixth of the em inside the box, the cell's top at the box's top).
TEST_F(TextRasterTest, GdiplusDrawingFollowsPillowPlacedByTheLayoutRule) {
    auto target = imagetest::Make(33, 1, 300, 60);
    ZTVOffscreen::FillRect(target.get(), target->GetBounds(), ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)),
                           static_cast<const ZTChannel*>(nullptr));
    const ZTFont sans(ZTString("DejaVu Sans"), 24, 0, 72);
    // If the font drew by another path, the comparison with Pillow would say nothing about GDI+,
    // so this is checked first.
    ASSERT_TRUE(sans.GetLegacyFont()->UsesGdiplus());
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(target);
    gc.SetClipRect(target->GetBounds());
    const ZTString text("Glyphs by GDI+");
    gc.DrawTextInRect(10, 8, 290, 50, text, sans, 0, 0, ZTRGBColor(uint8_t(0), 0, 0), ZTChannel(uint8_t(255)));
    SFontLineMetrics m;
    ASSERT_TRUE(sans.GetLineMetrics(m));
    std::string gray;
    {
        // The accessor lives in its own block, so it lets go of the target as soon as the pixels
        // are copied.
        ZTVOffscreenAccessor acc(target.get());
        ASSERT_TRUE(acc.LockAll(0));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x) {
                acc.PixelAddress(x, y);
                char b[3];
                // Black text on white is compared by one channel, the green byte. Two hex digits
                // and the closing zero fill the three bytes of b exactly.
                std::snprintf(b, sizeof b, "%02x", acc.ColorAddress()[1]);
                gray += b;
            }
    }
    // The pen lands at floor(10 + 4 + 0.5) = 14. Pillow's anchor 'ls' means left end on the
    // baseline, so the other argument is the box's top plus the ascent.
    const int penX = int(std::floor(10 + 24.0 / 6 + 0.5));
    const int top = 8;
    std::ostringstream args;
    args << penX << ' ' << top + int(m.ascent) << ' ' << gray;
    const auto out = testkit::RunPython(R"PY(
from PIL import Image, ImageDraw, ImageFont
x, base, data = input().split()
x, base = int(x), int(base)
got = bytes.fromhex(data)
img = Image.new('L', (300, 60), 255)
font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', 24, layout_engine=ImageFont.Layout.BASIC)
ImageDraw.Draw(img).text((x, base), 'Glyphs by GDI+', font=font, fill=0, anchor='ls')
want = img.tobytes()
ink_got = sum(255 - v for v in got); ink_want = sum(255 - v for v in want)
diff = sum(abs(a - b) for a, b in zip(got, want))
print(ink_got, ink_want, diff)
)PY", {args.str()});
    ASSERT_EQ(out.size(), 1u);
    long inkGot = 0, inkWant = 0, diff = 0;
    ASSERT_EQ(std::sscanf(out[0].c_str(), "%ld %ld %ld", &inkGot, &inkWant, &diff), 3);
    ASSERT_GT(inkWant, 10000);
    // Hinting and rounding of the two renderers differ at glyph edges only.
    EXPECT_NEAR(double(inkGot), double(inkWant), inkWant * 0.08);
    // The total ink would stay the same if the text were shifted. The sum of differences pixel by
    // pixel grows when it is, so both limits are needed.
    EXPECT_LT(diff, inkWant * 0.35);
}

TEST_F(TextRasterTest, TextThroughTheOffscreenContextOnEveryLayout) {
    const ZTFont gdiplus(ZTString("DejaVu Sans"), 18, 0, 96);
    const ZTFont gdi(ZTString("DejaVu Sans"), 18, ZTFont::kStyleGdiOnly, 96);
    const ZTFont vertical(ZTString("IPAGothic"), 18, ZTFont::kStyleVertical, 96);
    const ZTString text(u"Layouts \u65e5\u672c\u8a9e and a long line that crosses a block edge of the image");
    for (int32_t order : {1, 17, 33, 65})
        for (int32_t bytes : {1, 2, 4}) {
            SCOPED_TRACE(std::to_string(order) + "/" + std::to_string(bytes));
            auto target = imagetest::Make(order, bytes, 600, 300);
            ZTVOffscreenGraphicContext gc;
            gc.SetTarget(target);
            gc.BeginDraw();
            gc.SetOrigin(SPoint{-5, 3});
            gc.SetClipRect(SRect{0, 0, 560, 290});
            // The three fonts cover three ways of drawing: GDI+, GDI alone and vertical text.
            for (const ZTFont* f : {&gdiplus, &gdi, &vertical}) {
                // The origin moves this start to x = 245, so the line crosses the block edge at
                // 256.
                gc.DrawText(250, 10, text, *f, ZTRGBColor(uint8_t(200), 10, 10), ZTChannel(uint8_t(200)));
                // The rectangle runs to 590 while the clip ends at 560, so the clip has to cut
                // whatever reaches past it.
                gc.DrawTextInRect(240, 60, 590, 120, text, *f, kAlignCenter | kAlignMiddle, kTextEllipsis,
                                  ZTRGBColor(uint8_t(0), 90, 0), ZTChannel(uint8_t(255)));
                const int32_t fitted = gc.DrawTextFitted(0, 200, 300, 240, text, *f, 0, 0,
                                                         ZTRGBColor(uint8_t(0), 0, 0), ZTChannel(uint8_t(255)));
                if (f != &vertical) {
                    EXPECT_EQ(fitted, 0);
                }
            }
            gc.EndDraw();
            // Ink landed, and only inside the clip moved by the origin (x < 555, y < 293).
            ZTVOffscreenAccessor acc(target.get());
            ASSERT_TRUE(acc.LockAll(0));
            int inside = 0, outside = 0;
            for (int32_t y = 0; y < 300; ++y)
                for (int32_t x = 0; x < 600; ++x) {
                    if (!acc.PixelAddress(x, y)) continue;
                    // A pixel counts as inked if its alpha or one of its colour values is not
                    // zero. Looking at the alpha alone would miss drawing that changes only the
                    // colours.
                    bool inked = ReadChannelValue(acc.AlphaAddress(), bytes) != 0;
                    // GDI+ writes the colour bytes alone.
                    const int32_t values = order == 33 ? 3 : order == 17 ? 1 : order == 65 ? 4 : 0;
                    for (int32_t k = 0; k < values; ++k)
                        inked = inked || ReadChannelValue(acc.ColorAddress() + k * bytes, bytes) != 0;
                    (x >= 555 || y >= 293 ? outside : inside) += inked;
                }
            EXPECT_GT(inside, 500);
            EXPECT_EQ(outside, 0);
        }
}

TEST_F(TextRasterTest, FittedTextSqueezesAndFadesItsCutEdge) {
    auto target = imagetest::Make(33, 1, 400, 40);
    const ZTFont gdi(ZTString("DejaVu Sans"), 14, ZTFont::kStyleGdiOnly, 96);
    const ZTString text("A text that is a little too wide");
    int32_t tw = 0, th = 0;
    gdi.MeasureText(text, 0, tw, th);
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(target);
    gc.SetClipRect(target->GetBounds());
    const ZTRGBColor black(uint8_t(0), 0, 0);
    // The return value is 1 as long as the whole text can be shown. It fits as it is into its own
    // width, and squeezed into four fifths of it; at half the width below, squeezing no longer
    // suffices and the result is 0.
    EXPECT_EQ(gc.DrawTextFitted(0, 0, tw, 20, text, gdi, 0, 0, black, ZTChannel(uint8_t(255))), 1);
    EXPECT_EQ(gc.DrawTextFitted(0, 20, tw * 4 / 5, 40, text, gdi, 0, 0, black, ZTChannel(uint8_t(255))), 1);
    // A new target is needed because the ink is measured against a plane that starts at zero, and
    // the first one has already been drawn on.
    auto narrow = imagetest::Make(33, 1, 400, 40);
    gc.SetTarget(narrow);
    gc.SetClipRect(narrow->GetBounds());
    const int32_t W = tw / 2;
    // White on the zeroed colour plane: the colour values measure the ink (the alpha becomes full).
    EXPECT_EQ(gc.DrawTextFitted(0, 0, W, 40, text, gdi, 0, 0, ZTRGBColor(uint8_t(255), 255, 255),
                                ZTChannel(uint8_t(255))),
              0);
    // The squeezed text is cut at the rectangle and its last columns fade out toward the cut.
    ZTVOffscreenAccessor acc(narrow.get());
    ASSERT_TRUE(acc.LockAll(0));
    auto columnInk = [&](int32_t x0, int32_t x1) {
        int64_t sum = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (acc.PixelAddress(x, y)) sum += *acc.ColorAddress();
        return sum;
    };
    EXPECT_EQ(columnInk(W, 400), 0);
    // The first range is 16 columns wide and the second 4, so even ink would give about four times
    // as much in the first. More than that means the ink thins out toward the cut.
    EXPECT_GT(columnInk(W - 48, W - 32), 4 * columnInk(W - 4, W));
}

} // namespace
