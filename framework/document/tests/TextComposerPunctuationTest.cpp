/*
 * Checks punctuation compression and ruby placement, first by direct calls with literal numbers
 * and then through a composer. CompressPunctuation takes a font, a character and a cell and
 * changes the size and shift in place; PlaceAndRender likewise takes the base's box and hands back
 * the ruby's, drawing when it is given a bitmap. Where a composer is laid out, the text and runs
 * are set first, then Sync and Layout run, and the results are read from its words and bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/document/tests/ComposerTestKit.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"

namespace composertest {
namespace {

// The square face's punctuation at 100 pixels: U+3001 ink 10..40 (A 10, B 30, C 60), U+30FB 40..60
// (40, 20, 40), U+300C 60..90 (60, 30, 10), U+300D -10..30 (-10, 40, 70); its "@" face's vertical advance
// is 100 with ink boxes and origins as the font layer reports them.
class ComposerPunctuationTest : public ComposerTest {};

// result is 1 where compression applies and 0 where size and shift have to come back untouched.
// The mask selects characters by class bit: 0x0001 covers U+3001 and 0x0400 covers U+300D.
struct PunctuationCase {
    char16_t character;
    int style;
    double factor;
    bool alongY;
    uint32_t mask;
    int32_t result;
    SSize size;
    int32_t shiftX, shiftY;
};

TEST_F(ComposerPunctuationTest, SquareFaceTable) {
    // U+3001 at factor 4: 30 + 2 + 10/3 + 60/3 = 55 in whole thirds, 55 / 4 rounded up is 14, and
    // the shift is -20/3 = -6, then -6 / 4 = -1. The negative lead of U+300D adds nothing to the
    // width, 40 + 2 + 70/3 = 65, but turns the shift round to 20/3 = 6. At factor 1 the 55 exceeds
    // the 25 passed in: the length comes from the ink and is not cut from the old size.
    const PunctuationCase cases[] = {
        // Along x: ceil((B + 2 + A/3 + C/3) / f), shift trunc(((-2A)/3) / f).
        {0x3001, 0, 4, false, 0xFFFF, 1, {14, 25}, -1, 0},
        {0x3001, 0, 1, false, 0xFFFF, 1, {55, 25}, -6, 0},
        {0x30FB, 0, 4, false, 0xFFFF, 1, {12, 25}, -6, 0},
        {0x300C, 0, 4, false, 0xFFFF, 1, {14, 25}, -10, 0},
        {0x300C, 0, 1, false, 0xFFFF, 1, {55, 25}, -40, 0},
        {0x300D, 0, 4, false, 0xFFFF, 1, {17, 25}, 1, 0},
        {0x300D, 0, 1, false, 0xFFFF, 1, {65, 25}, 6, 0},
        // Along y with the vertical face: e 100, ink height h, origin o.
        {0x3001, ZTFont::kStyleVertical, 4, true, 0xFFFF, 1, {25, 14}, 0, -1},
        {0x300C, ZTFont::kStyleVertical, 4, true, 0xFFFF, 1, {25, 24}, 0, -1},
        {0x300C, ZTFont::kStyleVertical, 1, true, 0xFFFF, 1, {25, 95}, 0, -6},
        // The class bits: only the character's own counts.
        {0x3001, 0, 4, false, 0, 0, {25, 25}, 0, 0},
        {0x3001, 0, 4, false, 0xFFFE, 0, {25, 25}, 0, 0},
        {0x3001, 0, 4, false, 0x0001, 1, {14, 25}, -1, 0},
        {0x300D, 0, 4, false, 0x0400, 1, {17, 25}, 1, 0},
        {0x300D, 0, 4, false, 0xFBFF, 0, {25, 25}, 0, 0},
        // Not in the table, nor the half-width forms.
        {u'A', 0, 4, false, 0xFFFF, 0, {25, 25}, 0, 0},
        {0xFF64, 0, 4, false, 0xFFFF, 0, {25, 25}, 0, 0},
        {u',', 0, 4, false, 0xFFFF, 0, {25, 25}, 0, 0},
    };
    for (const PunctuationCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.character)) + " style " + std::to_string(c.style) + " f " +
                     std::to_string(c.factor) + " mask " + std::to_string(c.mask));
        const ZTFont font(ZTString("QvSquare"), 100, c.style, 72.0);
        SSize size{25, 25};
        int32_t x = 0, y = 0;
        EXPECT_EQ(CompressPunctuation(font, &c.character, 1, size, x, y, c.alongY, c.style != 0, c.mask, c.factor),
                  c.result);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(x, c.shiftX);
        EXPECT_EQ(y, c.shiftY);
    }
}

TEST_F(ComposerPunctuationTest, EveryTableCharacterIsCompressedWithTheDefaultMaskOnly) {
    const std::u16string table = u"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\u2018\u2019\u201C\u201D\uFF08\uFF09"
                                 u"\u300C\u300D\u300A\u300B\uFF5B\uFF5D\u300E\u300F\u3010\u3011\u301D\u301F";
    // Guards the list itself: a character lost from the literal would otherwise go untested
    // unnoticed.
    ASSERT_EQ(table.size(), 25u);
    const ZTFont font(ZTString("QvSquare"), 100, 0, 72.0);
    for (char16_t c : table) {
        SSize size{25, 25};
        int32_t x = 0, y = 0;
        EXPECT_EQ(CompressPunctuation(font, &c, 1, size, x, y, false, false, 0xFFFF, 4.0), 1) << int(c);
        EXPECT_LT(size.width, 25) << int(c);
        SSize kept{25, 25};
        EXPECT_EQ(CompressPunctuation(font, &c, 1, kept, x, y, false, false, 0, 4.0), 0) << int(c);
        EXPECT_EQ(kept, (SSize{25, 25}));
    }
}

TEST_F(ComposerPunctuationTest, AFontWithoutWidthsStillCountsAsCompressed) {
    // A face name the platform refuses: no platform font, no widths.
    const ZTFont font(ZTString(u"A face name far longer than thirty-two units"), 100, 0, 72.0);
    const char16_t c = 0x3001;
    SSize size{25, 25};
    // Start values other than 0 show that the shifts are left alone and not reset. The 1 returned
    // below therefore means that the character was due for compression, not that its size changed.
    int32_t x = 3, y = 4;
    EXPECT_EQ(CompressPunctuation(font, &c, 1, size, x, y, false, false, 0xFFFF, 4.0), 1);
    EXPECT_EQ(size, (SSize{25, 25}));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // Along y without the vertical face nothing changes either.
    const ZTFont square(ZTString("QvSquare"), 100, ZTFont::kStyleVertical, 72.0);
    EXPECT_EQ(CompressPunctuation(square, &c, 1, size, x, y, true, false, 0xFFFF, 4.0), 1);
    EXPECT_EQ(size, (SSize{25, 25}));
}

TEST_F(ComposerPunctuationTest, VerticalTextCompressesCommasAlongYAndColonsAlongX) {
    input = MakeInput(ZTFont::kStyleVertical);
    SetText(u"\u3001\uFF1A");
    ZTQVText composer;
    Sync(composer);
    SRect bounds{}, full{};
    ASSERT_EQ(composer.Layout(bounds, full), 1);
    // The comma stands in the vertical face: its length shrinks to 14; the colon stands upright and its
    // width shrinks: 20 + 2 + 13 + 13 = 48 measuring pixels, 12 text pixels.
    EXPECT_EQ(composer.words[0]->measuredHeight, 14);
    // The shift is stored on the axis that shrinks: y for the comma, x for the colon, where it is
    // -80/3 = -26 and then -26 / 4 = -6.
    EXPECT_EQ(composer.words[0]->compressionY, -1);
    EXPECT_EQ(composer.words[1]->measuredWidth, 12);
    EXPECT_EQ(composer.words[1]->measuredHeight, 25);
    EXPECT_EQ(composer.words[1]->compressionX, -6);
}

// ---- Rubies ----------------------------------------------------------------------------------------------

// Ruby characters at 100 pixels (size 100, factor 1): A advances 100 and is 100 thick; in the vertical face
// A advances 90.
struct RubyCase {
    const char* name;
    std::u16string text;
    uint32_t flags;
    SRect base;
    bool vertical;
    double gap, shift, fixed;
    std::string box;
};

std::string Show(const SRect& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

TEST_F(ComposerPunctuationTest, RubyPlacementTable) {
    using R = ZTQVTextRubi;
    // The free room is the base's length minus the ruby's advances. Inner spacing splits it into n
    // - 1 gaps, per character into n, outer into n + 1: AAA over 600 leaves 300, so outer gaps are
    // 300 / 4 = 75 and the box is 300 + 2 x 75 = 450 long, starting at 75 when centred. A ruby
    // longer than its base gets negative gaps, (200 - 300) / 2 = -50.
    const RubyCase cases[] = {
        {"one over two, centred", u"A", R::kAlignCenter | R::kSpacingInner, {0, 0, 200, 100}, false, 0, 0, 0,
         "{50,-100,150,0}"},
        {"inner gaps reach both ends", u"AA", R::kAlignStart | R::kSpacingInner, {0, 0, 400, 100}, false, 0, 0, 0,
         "{0,-100,400,0}"},
        {"outer gaps, centred", u"AAA", R::kAlignCenter | R::kSpacingOuter, {0, 0, 600, 100}, false, 0, 0, 0,
         "{75,-100,525,0}"},
        {"outer gaps, start", u"AAA", R::kAlignStart | R::kSpacingOuter, {0, 0, 600, 100}, false, 0, 0, 0,
         "{0,-100,450,0}"},
        {"gaps per character, end", u"AA", R::kAlignEnd | R::kSpacingPerCharacter, {0, 0, 400, 100}, false, 0, 0, 0,
         "{100,-100,400,0}"},
        {"wider than its base: negative gaps", u"AAA", R::kAlignStart | R::kSpacingInner, {0, 0, 200, 100}, false,
         0, 0, 0, "{0,-100,200,0}"},
        {"fixed spacing 0: solid", u"AAA", R::kAlignStart | R::kSpacingFixed, {0, 0, 200, 100}, false, 0, 0, 0,
         "{0,-100,300,0}"},
        {"fixed spacing 10", u"AAA", R::kAlignStart | R::kSpacingFixed, {0, 0, 200, 100}, false, 0, 0, 10,
         "{0,-100,320,0}"},
        {"gap and shift", u"A", R::kAlignStart | R::kSpacingInner, {10, 20, 110, 120}, false, 7.5, 3.9, 0,
         "{13,-87,113,13}"},
        {"negative gap", u"A", R::kAlignStart | R::kSpacingInner, {0, 0, 100, 100}, false, -10, 0, 0,
         "{0,-90,100,10}"},
        {"no alignment", u"A", R::kSpacingInner, {50, 50, 150, 150}, false, 5, 2, 0, "{2,-5,102,95}"},
        {"vertical, centred", u"A", R::kAlignCenter | R::kSpacingInner, {0, 0, 100, 200}, true, 0, 0, 0,
         "{100,55,200,145}"},
        {"vertical, gap and shift", u"AA", R::kAlignStart | R::kSpacingFixed, {0, 0, 100, 400}, true, 4, -6, 0,
         "{104,-6,204,174}"},
        {"empty", u"", R::kAlignStart | R::kSpacingInner, {0, 0, 100, 100}, false, 0, 0, 0, "{0,0,0,0}"},
    };
    for (const RubyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZTQVText composer;
        R ruby;
        ruby.text = ZTString(c.text);
        ruby.flags = c.flags;
        ruby.faceName = ZTString("QvSquare");
        ruby.size = 100;
        ruby.gap = c.gap;
        ruby.shift = c.shift;
        ruby.fixedSpacing = c.fixed;
        // Goes in as the base and comes out as the ruby's box. Gap and shift act in whole pixels:
        // 10 + 3 = 13 and 20 - 7 - 100 = -87 in the "gap and shift" row. With no alignment flag
        // the base's position plays no part, and the box starts at 0 + 2 and 0 - 5.
        SRect box = c.base;
        ruby.PlaceAndRender(nullptr, composer, box, 1.0, c.vertical, true, 0, 0);
        EXPECT_EQ(Show(box), c.box);
    }
}

TEST_F(ComposerPunctuationTest, RubyThicknessAndRendering) {
    ZTQVText composer;
    ZTQVTextRubi ruby;
    ruby.faceName = ZTString("QvSquare");
    ruby.size = 25;
    // Without text there is no thickness, whatever the face and size.
    EXPECT_EQ(ruby.MeasureThickness(composer, false, 4.0), 0);
    ruby.text = ZTString(u"AB");
    EXPECT_EQ(ruby.MeasureThickness(composer, false, 4.0), 25);
    // Across a vertical line: ascent and descent of the vertical face.
    EXPECT_EQ(ruby.MeasureThickness(composer, true, 4.0), 25);
    // Starting at -1 proves that the optional output is written, since the expected value is 0.
    int32_t second = -1;
    ruby.MeasureThickness(composer, true, 4.0, &second);
    EXPECT_EQ(second, 0);

    ZTBitmap1Bit target;
    target.Allocate(300, 120);
    ruby.size = 100;
    ruby.flags = ZTQVTextRubi::kAlignStart | ZTQVTextRubi::kSpacingFixed;
    ruby.fixedSpacing = 20;
    // When drawing, the box starts at the offsets 10 and 5 and not above the base: A covers
    // 10..110, the fixed 20 pixels follow, and B, 60 wide, covers 130..190.
    SRect base{0, 0, 400, 100};
    ruby.PlaceAndRender(&target, composer, base, 1.0, false, false, 10, 5);
    // A then B 20 pixels further; their cells united.
    EXPECT_EQ(Show(ruby.rubyBox), "{10,5,190,105}");
    // A's ink starts 10 pixels into its cell, B's ink 10 pixels into its own.
    EXPECT_FALSE(target.GetPixel(15, 50));
    // x = 25 lies in A's ink, 20..100, and 140 is where B's ink begins; 125 falls in the gap
    // between the cells.
    EXPECT_TRUE(target.GetPixel(25, 50));
    EXPECT_TRUE(target.GetPixel(140, 50));
    EXPECT_FALSE(target.GetPixel(125, 50));
}

TEST_F(ComposerPunctuationTest, AnEmptyRubyTakesNoRoomInTheLine) {
    SetText(u"AB");
    Rich().SetRichRubyRun(SRange{0, 2}, 0, Ruby(u"", 0, 4, 50));
    ZTQVText composer;
    Sync(composer);
    // The empty ruby still becomes an entry in the composer; it is its room in the line that has
    // to be zero, which leaves the plain 40 x 25.
    ASSERT_EQ(composer.rubies.size(), 1u);
    SRect bounds{}, full{};
    ASSERT_EQ(composer.Layout(bounds, full), 1);
    EXPECT_EQ(Show(bounds), "{0,0,40,25}");
    // The new run reaches the same composer through another Sync. The line grows to 25 + 10 = 35
    // in height, while the ruby's 10-pixel A fits over the 40-pixel base and adds no width.
    Rich().SetRichRubyRun(SRange{0, 2}, 0, Ruby(u"A", 0, 4, 40));
    Sync(composer);
    ASSERT_EQ(composer.Layout(bounds, full), 1);
    // 40 % of 25 points: 40 pixels at the factor, 10 text pixels of room above the line.
    EXPECT_EQ(Show(bounds), "{0,0,40,35}");
    EXPECT_EQ(composer.words[0]->box.top, 10);
}

} // namespace
} // namespace composertest
