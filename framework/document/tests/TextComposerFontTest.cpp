/*
 * Checks how the composer finds a font for a character, measures text, and copies and releases its
 * data. The font tests hand single words straight to the composer and watch its font cache, which
 * is filled by earlier lookups and consulted by later ones, so the order of calls within a test
 * matters. The tests on whole texts set the text, synchronise a composer and, where lines or boxes
 * count, lay it out before looking at its words. Expected coverage comes from fontTools, and the
 * expected measures follow from the made square face.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/document/canvas/ZTLayerTextPredicates.h"
#include "framework/document/tests/ComposerTestKit.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "testkit/PythonOracle.h"

namespace composertest {
namespace {

// Which of the faces cover each code point, by fontTools' best cmap: one line per code point, a 0/1 per
// face in the order given.
const char* const kCoverage = R"PY(
import sys
from fontTools.ttLib import TTFont
lines = sys.stdin.read().split('\n')
paths = lines[0].split()
maps = [TTFont(p).getBestCmap() or {} for p in paths]
for c in lines[1].split():
    print(''.join('1' if int(c) in m else '0' for m in maps))
)PY";

class ComposerFontTest : public ComposerTest {
protected:
    // Builds a word without a text or Sync behind it. Its size of 25 at the usual scale of 4.0
    // makes a font of size 100.
    ZTQVTextWord Word(std::u16string_view face, std::u16string_view text, uint32_t flags = 0) {
        ZTQVTextWord w;
        w.faceName = ZTString(face);
        w.text = ZTString(text);
        w.size = 25;
        w.flags = flags;
        return w;
    }
    // The faces in cache order, so a comparison checks the order of the entries as well as their
    // number.
    std::vector<std::u16string> Cache(const ZTQVText& composer) {
        std::vector<std::u16string> out;
        for (const auto& e : composer.fontCache) out.emplace_back(e->faceName.GetView());
        return out;
    }
};

// The code points for the hard cases are picked at run time from the installed faces' own tables,
// so the test does not depend on which characters a given DejaVu Sans contains.
TEST_F(ComposerFontTest, FallbackFollowsTheFacesCmaps) {
    // The faces in the order of the font list, then the other made faces.
    const std::vector<std::string> files = {testkit::kDejaVuSansFile, testkit::kIpaGothicFile, fonts.square,
                                            fonts.bare, fonts.cubic, fonts.shiftJis};
    // The first two have fixed roles, a kanji and a letter. The others are candidates for a
    // character that no face covers and one that DejaVu Sans alone covers.
    const std::vector<char32_t> probes = {0x6F22, 0x41, 0x0F00, 0x1000, 0x0E01, 0x0531, 0x2654, 0x0E3F};
    std::string head, codes;
    for (const auto& f : files) head += f + " ";
    for (char32_t c : probes) codes += std::to_string(uint32_t(c)) + " ";
    // The script expects two lines, the font paths and then the code points, each separated by
    // spaces.
    const auto covered = testkit::RunPython(kCoverage, {head, codes});
    ASSERT_EQ(covered.size(), probes.size());
    // Each digit stands for one file in the order of the list, so the first three are DejaVu Sans,
    // IPAGothic and the square face.
    ASSERT_EQ(covered[0].substr(0, 3), "010") << "the kanji: IPAGothic only of the three";
    ASSERT_EQ(covered[1].substr(0, 3), "111");
    // 0 means not found yet. All probes fit in one UTF-16 unit, so the narrowing below loses
    // nothing.
    char16_t none = 0, dejaVuOnly = 0;
    for (size_t i = 2; i < probes.size(); ++i) {
        if (!none && covered[i] == "000000") none = char16_t(probes[i]);
        // With six files, "100000" means the first one covers the character and no other does.
        if (!dejaVuOnly && covered[i] == "100000") dejaVuOnly = char16_t(probes[i]);
    }
    ASSERT_NE(none, 0) << "no code point that no face covers";
    ASSERT_NE(dejaVuOnly, 0) << "no code point of DejaVu Sans alone";

    ZTQVText composer;
    // Starts at a value no call is expected to give, so the 0 below shows that it was written. It
    // is 0 for a horizontal font and 1 for a vertical one.
    int32_t made = -1;
    ZTString used;
    // A kanji in DejaVu Sans: IPAGothic, the default face; one entry per face tried.
    auto font = composer.ResolveWordFont(Word(u"DejaVu Sans", u"\u6F22"), false, 4.0, true, made, used);
    EXPECT_EQ(used.GetView(), u"IPAGothic");
    EXPECT_EQ(font->GetFaceName().GetView(), u"IPAGothic");
    EXPECT_DOUBLE_EQ(font->GetSize(), 100.0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Cache(composer), (std::vector<std::u16string>{u"IPAGothic", u"DejaVu Sans"}));
    // Again: found among the cached faces, nothing added.
    font = composer.ResolveWordFont(Word(u"DejaVu Sans", u"\u6F22"), false, 4.0, true, made, used);
    EXPECT_EQ(used.GetView(), u"IPAGothic");
    EXPECT_EQ(composer.fontCache.size(), 2u);
    // A letter DejaVu Sans has stays in it.
    font = composer.ResolveWordFont(Word(u"DejaVu Sans", u"\u0041"), false, 4.0, true, made, used);
    EXPECT_EQ(used.GetView(), u"DejaVu Sans");

    // A code point no face covers: the default face, and no entry for the faces that failed.
    ZTQVText other;
    // The closing 0 is needed because the array is turned into a string view, which measures up to
    // the terminator.
    const char16_t lost[2] = {none, 0};
    font = other.ResolveWordFont(Word(u"QvSquare", lost), false, 4.0, true, made, used);
    EXPECT_EQ(used.GetView(), u"IPAGothic");
    EXPECT_EQ(font->GetFaceName().GetView(), u"IPAGothic");
    EXPECT_EQ(Cache(other), (std::vector<std::u16string>{u"QvSquare"}));

    // A ruby never searches further than the default face.
    ZTQVTextRubi ruby;
    ruby.faceName = ZTString("QvSquare");
    ruby.size = 10;
    // DejaVu Sans covers this character, but the result is still the default face. The font comes
    // out bold although the ruby asked for no style, and its size is 10 * 4.0 = 40.
    font = other.ResolveRubyFont(ruby, &dejaVuOnly, 1, false, 4.0, true, made);
    EXPECT_EQ(font->GetFaceName().GetView(), u"IPAGothic");
    EXPECT_EQ(font->GetStyle(), ZTFont::kStyleBold);
    font = other.ResolveRubyFont(ruby, &dejaVuOnly, 1, true, 4.0, true, made);
    EXPECT_EQ(font->GetStyle(), ZTFont::kStyleBold | ZTFont::kStyleVertical);
    EXPECT_EQ(made, 1);
    EXPECT_DOUBLE_EQ(font->GetSize(), 40.0);
}

TEST_F(ComposerFontTest, CacheEntriesPerFace) {
    ZTQVText composer;
    int32_t made = 0;
    ZTString used;
    // A face that covers its character adds one entry, and no fallback entries.
    composer.ResolveWordFont(Word(u"QvSquare", u"A"), false, 1.0, true, made, used);
    EXPECT_EQ(Cache(composer), (std::vector<std::u16string>{u"QvSquare"}));
    // Letter case does not count in the cache.
    EXPECT_EQ(composer.FindCachedFace(u"A", 1, ZTString("qvSQUARE")), 1);
    EXPECT_EQ(composer.FindCachedFace(u"\u6F22", 1, ZTString("qvsquare")), 0);
    EXPECT_EQ(composer.FindCachedFace(u"A", 1, ZTString("DejaVu Sans")), -1);
    composer.ResolveWordFont(Word(u"qvsquare", u"B"), false, 1.0, true, made, used);
    // The name reported is spelled as the word spells it, although the entry found was cached
    // under "QvSquare".
    EXPECT_EQ(used.GetView(), u"qvsquare");
    EXPECT_EQ(composer.fontCache.size(), 1u);
    // A surrogate pair counts as covered by the word's own face.
    composer.ResolveWordFont(Word(u"QvSquare", u"\U0001F600"), false, 1.0, true, made, used);
    EXPECT_EQ(used.GetView(), u"QvSquare");
    EXPECT_EQ(composer.fontCache.size(), 1u);
    // Without the coverage check, line breaks and empty words: the word's own font and no entry.
    ZTQVText plain;
    // The italic flag is dropped for a vertical font while bold is kept. The coverage check is
    // off, so the cache stays empty although the character is a kanji.
    auto font = plain.ResolveWordFont(Word(u"IPAGothic", u"\u6F22", ZTQVTextWord::kBold | ZTQVTextWord::kItalic), true,
                                      4.0, false, made, used);
    EXPECT_EQ(font->GetStyle(), ZTFont::kStyleBold | ZTFont::kStyleVertical);
    EXPECT_EQ(made, 1);
    // Here the check is on, but a line break needs no glyph. Horizontally the italic flag does
    // reach the font.
    font = plain.ResolveWordFont(Word(u"DejaVu Sans", u"\r\n", ZTQVTextWord::kLineBreak | ZTQVTextWord::kItalic), false,
                                 4.0, true, made, used);
    EXPECT_EQ(font->GetStyle(), ZTFont::kStyleItalic);
    EXPECT_TRUE(plain.fontCache.empty());
}

TEST_F(ComposerFontTest, MeasuringPrimitivesOnTheSquareFace) {
    // 100 points at 72 dpi make an em of 100 pixels, so 10 font units are one pixel.
    const ZTFont upright(ZTString("QvSquare"), 100, 0, 72.0), vertical(ZTString("QvSquare"), 100, ZTFont::kStyleVertical, 72.0);
    EXPECT_EQ(MeasureCharacter(upright, u"A", 1), (SSize{100, 100}));
    EXPECT_EQ(MeasureCharacter(upright, u"B", 1), (SSize{60, 100}));
    // Only a single character can be measured this way; three give an empty size.
    EXPECT_EQ(MeasureCharacter(upright, u"ABC", 3), (SSize{0, 0}));
    // The vertical face: across x the ascent and descent, along y the vertical advance (900 units for A).
    EXPECT_EQ(MeasureCharacter(vertical, u"A", 1), (SSize{100, 90}));
    // The name is too long to be accepted, and measuring with such a font gives zeros or false.
    const ZTFont refused(ZTString(u"A face name far longer than thirty-two units"), 100, 0, 72.0);
    EXPECT_EQ(MeasureCharacter(refused, u"A", 1), (SSize{0, 0}));

    int32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(GetCharABC(upright, u"\u300D", 1, a, b, c));
    // The space before the ink, the ink's width and the space after it add up to the advance: -10
    // + 40 + 70 = 100. A negative first value means that the ink starts left of the origin.
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({-10, 40, 70}));
    EXPECT_FALSE(GetCharABC(refused, u"A", 1, a, b, c));
    SQVGlyphBox box;
    ASSERT_TRUE(GetGlyphBox(upright, u"A", 1, box));
    // Ink 100..900 by -100..700 units; the box hangs from the ascent (88).
    EXPECT_EQ(box.inkBox.left, 10);
    // The top is 88 - 70 = 18 and the bottom 88 + 10 = 98, as the ink runs from 10 pixels below
    // the baseline to 70 above it.
    EXPECT_EQ(box.inkBox.top, 18);
    EXPECT_EQ(box.inkBox.right, 90);
    EXPECT_EQ(box.inkBox.bottom, 98);
    EXPECT_EQ(box.inkOrigin.x, 10);
    EXPECT_EQ(box.inkOrigin.y, -10);
    EXPECT_EQ(box.advance.x, 100);
    EXPECT_EQ(box.advance.y, 0);
    ASSERT_TRUE(GetGlyphBox(vertical, u"\u3001", 1, box));
    EXPECT_EQ(box.advance.x, 0);
    EXPECT_EQ(box.advance.y, 100);

    // Overhang: A reaches 10 pixels below the baseline; U+3046 is wider than its advance; outlines add 4 or 8.
    ZTQVTextWord w;
    w.text = ZTString(u"A");
    EXPECT_EQ(MeasureOverhang(upright, w, 100, 100), (SSize{0, 10}));
    w.flags = ZTQVTextWord::kThinOutline;
    // The outline's 4 is added in both directions, also where the bare glyph has no overhang: 0 +
    // 4 and 10 + 4.
    EXPECT_EQ(MeasureOverhang(upright, w, 100, 100), (SSize{4, 14}));
    w.text = ZTString(u"\u3046");
    w.flags = ZTQVTextWord::kThickOutline;
    EXPECT_EQ(MeasureOverhang(upright, w, 100, 100), (SSize{120 + 8, 8}));
    w.flags = ZTQVTextWord::kLineBreak;
    // A line break has no overhang, whatever its text says; the same text gave 128 x 8 just
    // before.
    EXPECT_EQ(MeasureOverhang(upright, w, 100, 100), (SSize{0, 0}));
}

TEST_F(ComposerFontTest, RunsOfWordsAreMeasuredTogether) {
    SetText(u"AB\nA");
    ZTQVText composer;
    Sync(composer);
    SSize run{};
    // One word is not a run: the answer is false and the size stays empty.
    EXPECT_FALSE(composer.MeasureRun(0, 1, 4.0, run));
    EXPECT_EQ(run, (SSize{0, 0}));
    // Measuring uses fonts four times as large, but the size comes back in the text's own pixels:
    // at 25 pixels A is 25 and B 60 / 100 * 25 = 15, so the sum is 25 + 15 + 25 = 65.
    ASSERT_TRUE(composer.MeasureRun(0, 3, 4.0, run));
    // A 25, B 15, the break 25 both ways.
    EXPECT_EQ(run, (SSize{65, 25}));
}

// The last argument decides the small kana alone: they use a vertical form when it is false and
// not when it is true. Punctuation, brackets and dashes use one either way, ordinary letters, kana
// and kanji in neither case.
TEST_F(ComposerFontTest, VerticalFormCharacters) {
    const std::u16string always =
        u"\u0020\u3000\u30FC\u2025\u2026\uFF5E\u2015\u2500\u2501\uFF1D\uFF0D\u3001\u3002\uFF0C\uFF0E\u30FB\u003D"
        u"\u002D\u002B\u0028\u0029\u002F\uFF08\uFF09\u300C\u300D\uFF1C\uFF1E\u3014\u3015\u300A\u300B\uFF3B\uFF3D"
        u"\u300E\u300F\u3010\u3011\u226A\u226B\uFF5B\uFF5D\u301C";
    const std::u16string smallKana = u"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3"
                                     u"\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6";
    // 43 and 22 characters; the count notices one lost or added while the lists are edited.
    ASSERT_EQ(always.size() + smallKana.size(), 65u);
    for (char16_t c : always) {
        EXPECT_TRUE(UsesVerticalForm(&c, 1, false)) << int(c);
        EXPECT_TRUE(UsesVerticalForm(&c, 1, true)) << int(c);
    }
    for (char16_t c : smallKana) {
        EXPECT_TRUE(UsesVerticalForm(&c, 1, false)) << int(c);
        EXPECT_FALSE(UsesVerticalForm(&c, 1, true)) << int(c);
    }
    for (char16_t c : std::u16string(u"\u3042\u30A2\u6F22A1\uFF1A\uFF1B\u3005")) {
        EXPECT_FALSE(UsesVerticalForm(&c, 1, false)) << int(c);
        EXPECT_FALSE(UsesVerticalForm(&c, 1, true)) << int(c);
    }
}

// ---- The data model ----------------------------------------------------------------------------------------

std::shared_ptr<ZTBitmap> Image(uint8_t value) {
    // Only the last pixel gets the value, so reading it back from a copy shows that the copy
    // reaches to the image's end.
    auto image = ZTBitmap::Create();
    image->InitAlpha8(3, 2);
    *image->PixelAddress(2, 1) = value;
    return image;
}

// Fills a composer with values that a new one would not have, then copies it with and without
// images. Text, boxes and line tables must come across both ways. Drawn marks, placed rectangles,
// image offsets and images come across only on request, and measures and cached fonts never do.
TEST_F(ComposerFontTest, CopiesWithAndWithoutImages) {
    SetText(u"AB\nBA");
    Rich().SetParagraphAlignmentRun(SRange{0, 3}, 0, 2);
    // The range is start and length, so it covers the second line, characters 3 and 4. Its 130 is
    // expected at index 1 of the percentage table.
    Rich().SetParagraphLineSpacingRun(SRange{3, 2}, 0, 1, 0, 130);
    Rich().SetRichRubyRun(SRange{0, 2}, 0, Ruby(u"AB", 1));
    ZTQVText source;
    Sync(source);
    SRect bounds{}, full{};
    ASSERT_EQ(source.Layout(bounds, full), 1);
    source.punctuationMask = 0x0F0F;
    for (auto& w : source.words) {
        w->drawn = 1;
        w->placedRect = SRect{1, 2, 3, 4};
        w->imageState = 1;
        w->imageOffsetX = 5;
        w->image = Image(77);
    }
    source.rubies[0]->drawn = 1;
    source.rubies[0]->image = Image(88);
    // Without an entry in the source, the check that the copy's cache is empty would prove
    // nothing.
    ASSERT_FALSE(source.fontCache.empty());

    for (bool withImages : {true, false}) {
        SCOPED_TRACE(withImages);
        ZTQVText copy;
        copy.CopyFrom(source, withImages);
        EXPECT_EQ(copy.textFlags, source.textFlags);
        EXPECT_EQ(copy.punctuationMask, 0x0F0Fu);
        EXPECT_TRUE(copy.fontCache.empty());
        for (int l = 0; l < ZTQVText::kLineTableSize; ++l) {
            EXPECT_EQ(copy.lineAlignment[l], source.lineAlignment[l]);
            EXPECT_EQ(copy.lineSpacingPercentage[l], source.lineSpacingPercentage[l]);
            EXPECT_EQ(copy.lineSpacing[l], source.lineSpacing[l]);
        }
        EXPECT_EQ(copy.lineAlignment[0], 128);
        EXPECT_EQ(copy.lineSpacingPercentage[1], 130.0);
        ASSERT_EQ(copy.words.size(), source.words.size());
        for (size_t i = 0; i < copy.words.size(); ++i) {
            const ZTQVTextWord& c = *copy.words[i];
            const ZTQVTextWord& s = *source.words[i];
            EXPECT_EQ(c.text.GetView(), s.text.GetView());
            EXPECT_EQ(c.box.right, s.box.right);
            EXPECT_EQ(c.ascent, s.ascent);
            // Not copied even with images, so the copy has to measure its words again.
            EXPECT_EQ(c.measuredWidth, 0);
            EXPECT_EQ(c.drawn, withImages ? 1 : 0);
            EXPECT_EQ(c.placedRect.right, withImages ? 3 : 0);
            EXPECT_EQ(c.imageOffsetX, withImages ? 5 : 0);
            if (withImages) {
                ASSERT_TRUE(c.image);
                // The copy owns an image of its own with the same pixels; sharing it would let
                // drawing in one composer change the other.
                EXPECT_NE(c.image, s.image);
                EXPECT_EQ(*c.image->PixelAddress(2, 1), 77);
            } else {
                EXPECT_FALSE(c.image);
            }
        }
        ASSERT_EQ(copy.rubies.size(), 1u);
        EXPECT_EQ(copy.rubies[0]->text.GetView(), u"AB");
        EXPECT_EQ(copy.rubies[0]->drawn, withImages ? 1 : 0);
        EXPECT_EQ(bool(copy.rubies[0]->image), withImages);
        if (withImages) {
            EXPECT_EQ(*copy.rubies[0]->image->PixelAddress(2, 1), 88);
        }
        // Emptied by copying a new composer into it.
        copy.CopyFrom(ZTQVText(), true);
        EXPECT_TRUE(copy.words.empty());
        EXPECT_EQ(copy.textFlags, ZTQVText::kOversampled);
        EXPECT_EQ(copy.lineAlignment[0], 0);
    }
}

// Weak pointers watch one word image, one ruby image and one font without keeping them alive. They
// expire after the inner scope only if nothing but the composer held these objects.
TEST_F(ComposerFontTest, DestroyingReleasesEveryWordRubyAndFont) {
    std::weak_ptr<ZTBitmap> wordImage, rubyImage;
    std::weak_ptr<ZTFont> cachedFont;
    {
        SetText(u"A\u6F22B");
        Rich().SetRichRubyRun(SRange{0, 2}, 0, Ruby(u"A"));
        ZTQVText composer;
        Sync(composer);
        SRect bounds{}, full{};
        composer.Layout(bounds, full);
        ASSERT_EQ(composer.fontCache.size(), 2u);
        // The new image is handed over directly; a local shared pointer to it would spoil the
        // count.
        composer.words[1]->image = Image(1);
        composer.rubies[0]->image = Image(2);
        wordImage = composer.words[1]->image;
        rubyImage = composer.rubies[0]->image;
        cachedFont = composer.fontCache[0]->font;
        EXPECT_FALSE(cachedFont.expired());
    }
    EXPECT_TRUE(wordImage.expired());
    EXPECT_TRUE(rubyImage.expired());
    EXPECT_TRUE(cachedFont.expired());
}

TEST_F(ComposerFontTest, CachedStateTiersAndLines) {
    SetText(u"AB\r\nA\nB");
    ZTQVText composer;
    Sync(composer);
    SRect bounds{}, full{};
    composer.Layout(bounds, full);
    EXPECT_EQ(composer.LineOfWord(0), 0);
    EXPECT_EQ(composer.LineOfWord(3), 1);
    EXPECT_EQ(composer.LineOfWord(5), 2);
    EXPECT_EQ(composer.LineOfCharacter(2), 0);
    EXPECT_EQ(composer.LineOfCharacter(4), 1);
    EXPECT_EQ(composer.LineOfCharacter(6), 2);
    ZTQVText empty;
    EXPECT_EQ(empty.LineOfWord(3), 0);
    for (auto& w : composer.words) w->drawn = 1;
    composer.InvalidateAll();
    for (auto& w : composer.words) EXPECT_EQ(w->drawn, 0);
    // Invalidating only clears the drawn marks and keeps the measures. Dropping the images, below,
    // goes further and clears the measures too.
    EXPECT_NE(composer.words[0]->measuredWidth, 0);
    composer.DropWordImages();
    for (auto& w : composer.words) {
        EXPECT_EQ(w->measuredWidth, 0);
        EXPECT_EQ(w->descent, 0);
    }
    // Lines past the tables read as the defaults.
    EXPECT_EQ(composer.LineSpacingAt(300), 0.0);
    EXPECT_EQ(composer.LineSpacingPercentageAt(256), 100.0);
    EXPECT_EQ(composer.LineAlignmentAt(-1), 0);
}

// A new layer has neither parameter. Setting 2520 must leave the answer for 2300 unchanged, which
// shows that each predicate looks at its own number.
TEST_F(ComposerFontTest, LayerPredicates) {
    auto layer = ZTLayer::Create(nullptr);
    EXPECT_FALSE(LayerHasParameter2520(*layer));
    EXPECT_FALSE(LayerHasParameter2300(*layer));
    layer->SetParameter(2520, int32_t(1));
    EXPECT_TRUE(LayerHasParameter2520(*layer));
    EXPECT_FALSE(LayerHasParameter2300(*layer));
    layer->SetParameter(2300, int32_t(1));
    EXPECT_TRUE(LayerHasParameter2300(*layer));
}

} // namespace
} // namespace composertest
