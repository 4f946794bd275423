/*
 * Checks how rich text, with its character, paragraph and ruby runs, becomes an attributed string
 * that answers queries per UTF-16 index. Small helpers build the rich string and its records. The
 * tests then send them through two conversions, one taking just a font and one taking input values
 * that add a scale, a text colour, a writing direction and a tate-chu-yoko limit, and compare the
 * getters with worked numbers. Further tests cover the one-space string that measures the caret,
 * and random texts whose sub-strings, once joined, must answer like the whole. Expected typefaces
 * depend on the installed font list, which one test removes as its last step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/document/tests/TextTestKit.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/ui/text/SRichRecords.h"

namespace Zantor {
namespace {

// The result carries text but no runs, so whatever a test does not set afterwards comes from the
// default font or the input values.
ZTRichString Rich(std::u16string_view text) {
    ZTRichString r;
    r.SetText(ZTString(text));
    return r;
}

// The flag bits decide which values count: 0x01 is bold, 0x02 italic, 0x100 the colour, 0x200 the
// percentage in size and 0x1000 the relative size in scale. A caller that sets a bit fills in the
// matching field itself. An empty face leaves the name unset.
SRichCharacterAttributes Character(uint16_t flags, std::u16string_view face = u"") {
    SRichCharacterAttributes a;
    a.flags = flags;
    if (!face.empty()) a.SetFaceName(ZTString(face));
    return a;
}

// The two low flag bits hold the alignment and the bits 0x0C the distribution mode. The percent is
// taken relative to the size of the base text, so 50 over a 24 point base gives 12 points.
SRichRubyRecord Ruby(std::u16string_view text, uint16_t flags, uint16_t percent, std::u16string_view face = u"") {
    SRichRubyRecord r;
    r.flags = flags;
    r.size = percent;
    RubyRecordSetText(r, ZTString(text));
    if (!face.empty()) RubyRecordSetFaceName(r, ZTString(face));
    return r;
}

// Returns its own copy, so the name stays valid after the temporaries are gone and compares
// directly with a u"" literal.
std::u16string Name(const std::shared_ptr<ZTTypeface>& t) { return std::u16string(t->GetName().GetView()); }

class RichAttributedString : public texttest::FontListTest {
protected:
    // The rich string is taken by value, so a test can pass the same one again and go on changing
    // its own. With the default arguments the writing is horizontal and there is no automatic
    // tate-chu-yoko. The font style is 0, so no bold, italic or line decoration comes from the
    // font unless a test sets it.
    static SRichTextInputValues Input(ZTRichString rich, double size, double scale, int32_t vertical = 0,
                                      int32_t limit = 0) {
        SRichTextInputValues v;
        v.rich = std::move(rich);
        v.font = ZTFont(ZTString("DejaVu Sans"), size, 0);
        v.scale = scale;
        // Differs from black, the colour used when converting with just a font, so a test can tell
        // which default was applied.
        v.textColor = ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30));
        v.vertical = vertical;
        v.tateChuYokoLimit = limit;
        return v;
    }
};

// The size is the font size, times scale / 100 if bit 0x1000 is set, times size / 100 if bit 0x200
// is set. The first case gives 20 x 1.5 x 0.5 = 15. A value whose bit is clear is ignored, as the
// relative size of 0 in the last case shows. The input path then multiplies by its scale and
// rounds to a whole number: 9 x 0.5 = 4.5 becomes 5.
TEST_F(RichAttributedString, SizesFollowTheRelativeSizeThenThePercentageAndTheInputRounds) {
    struct Case {
        uint16_t flags;
        double percent, relative, fontSize, scale;
        double richSize, inputSize;
    } cases[] = {
        {0x1000 | 0x200, 50, 150, 20, 1.0, 15, 15},
        {0, 50, 150, 15, 1.5, 15, 23},  // 22.5 rounds away from zero
        {0x200, 50, 150, 20, 1.0, 10, 10},
        {0x1000, 50, 150, 20, 1.0, 30, 30},
        {0x1000, 50, 110, 11, 1.0, 12.1, 12},
        {0x200, 50, 0, 9, 1.0, 4.5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ZTRichString rich = Rich(u"ab");
        SRichCharacterAttributes a = Character(c.flags);
        a.size = c.percent;
        a.scale = c.relative;
        // Covers just the first unit. The second has no run and must keep the plain font size.
        rich.SetCharacterAttributesRun({0, 1}, 1, a);
        const ZTFont font(ZTString("DejaVu Sans"), c.fontSize, 0);
        // A tolerance is needed here because products such as 11 x 1.1 are not exact in binary.
        // The rounded input size below is a whole number and can be compared exactly.
        EXPECT_NEAR(CreateAttributedStringFromRichString(rich, font)->GetSize(0), c.richSize, 1e-12);
        EXPECT_EQ(CreateAttributedStringFromRichString(rich, font)->GetSize(1), c.fontSize);
        EXPECT_EQ(CreateAttributedStringFromRichTextInputValues(Input(rich, c.fontSize, c.scale))->GetSize(0), c.inputSize);
    }
}

// What a stored text may bring: a size and percentage product past 4096 points, a character scale that
// would stretch a glyph past it, a ruby and a spacing as large. Each stays within 1 to 4096 points.
TEST_F(RichAttributedString, SizesScalesRubiesAndSpacingsStayWithinTheRichEnginesBounds) {
    // The first row would reach 12 x 40.96 x 40.96, about 20133 points, and is held at 4096. In
    // the second the stretched size is what is bounded, so the factor falls from 4096 to 4096 /
    // 12, about 341.3. In the third the size is raised to 1 point and the factor to 1, since a
    // smaller one would take the glyph below 1 point again. Spacing is limited to 4096 in both
    // directions.
    const struct {
        double percent, relative, stretch, spacing, size, factor, tracking;
    } cases[] = {
        {4096, 4096, 100, 0, 4096, 1, 0},                     // 12 pt x 4096 % x 4096 %
        {100, 100, 409600, 1e6, 12, 4096.0 / 12, 4096},       // a stretch of 4096 times, spacing of 1e6 points
        {1, 1, 0.0001, -1e6, 1, 1, -4096},                    // 12 pt x 1 % x 1 %: 0.0012 pt
        {100, 100, 200, 2.5, 12, 2, 2.5},                     // ordinary values stay as they are
    };
    for (const auto& c : cases) {
        // Mixes two columns into one number so that a failure message identifies its row.
        SCOPED_TRACE(c.percent * 1e4 + c.stretch);
        ZTRichString rich = Rich(u"ab");
        SRichCharacterAttributes a = Character(0x1000 | 0x200);
        a.size = c.percent;
        a.scale = c.relative;
        rich.SetCharacterAttributesRun({0, 2}, 1, a);
        rich.SetCharacterScaleRun({0, 2}, 1, {c.stretch, 100});
        rich.SetCharacterSpacingRun({0, 2}, 1, c.spacing);
        // A ruby of 4096 % multiplies the base size by 40.96, so 12 points would ask for 491.52,
        // which fits, while the 4096 point base would go far past the limit.
        rich.SetRichRubyRun({0, 2}, 1, Ruby(u"r", 0, 4096));
        const auto s = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 12, 0));
        EXPECT_NEAR(s->GetSize(0), c.size, 1e-9);
        EXPECT_NEAR(s->GetTransform(0).a * s->GetSize(0), c.size * c.factor, 1e-6);
        EXPECT_NEAR(s->GetTracking(0), c.tracking, 1e-9);
        const SAttributedRuby ruby = s->GetRuby(0);
        ASSERT_TRUE(ruby.ruby);
        // Just the limits are checked, not an exact ruby size.
        EXPECT_LE(ruby.ruby->GetSize(0), 4096.0);
        EXPECT_GE(ruby.ruby->GetSize(0), 1.0);
    }
}

TEST_F(RichAttributedString, CharacterScaleAndItalicMakeTheTransform) {
    const double shear = std::tan(10 * 0.017453292519943295);
    // The indices are a = 0, b = 1, the kanji = 2 and A = 3. The italic run covers index 0 alone,
    // while the scale run covers all four.
    ZTRichString rich = Rich(u"ab\u6F22A");
    rich.SetCharacterAttributesRun({0, 1}, 1, Character(0x02));
    rich.SetCharacterScaleRun({0, 4}, 1, {200, 100});
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    const auto s = CreateAttributedStringFromRichString(rich, font);
    const SAffineMatrix italic = s->GetTransform(0);
    EXPECT_EQ(italic.a, 2);
    // The literal pins the value of tan(10 degrees) independently. The exact comparison after it
    // shows that the shear is not multiplied by the horizontal scale of 2.
    EXPECT_NEAR(italic.b, 0.17632698070846498, 1e-15);
    EXPECT_EQ(italic.b, shear);
    // The matrix lists its fields as a, b, tx, c, d, ty. Putting 0 in place of b leaves the other
    // five to be compared at once.
    EXPECT_EQ((SAffineMatrix{italic.a, 0, italic.tx, italic.c, italic.d, italic.ty}), (SAffineMatrix{2, 0, 0, 0, 1, 0}));
    EXPECT_EQ(s->GetTransform(1), (SAffineMatrix{2, 0, 0, 0, 1, 0}));
    // The default style's italic applies where no character run lies.
    const auto slanted = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 12, 0x02));
    EXPECT_EQ(slanted->GetTransform(2).b, shear);
    // In vertical writing a sideways character (Latin) exchanges the percents; an upright one (kanji) not.
    const auto vertical = CreateAttributedStringFromRichTextInputValues(Input(rich, 12, 1, 1));
    // The Latin letter lies on its side, so 200 % by 100 % becomes a = 1 and d = 2.
    EXPECT_EQ(vertical->GetTransform(3), (SAffineMatrix{1, 0, 0, 0, 2, 0}));
    EXPECT_EQ(vertical->GetTransform(2), (SAffineMatrix{2, 0, 0, 0, 1, 0}));
    EXPECT_EQ(CreateAttributedStringFromRichString(Rich(u"a"), font)->GetTransform(0), SAffineMatrix{});
}

TEST_F(RichAttributedString, FacesComeThroughTheListWithCoverageAndBoldFallbacks) {
    // The indices are a = 0, kanji = 1, b = 2, kanji = 3, space = 4, tab = 5, the surrogate pair =
    // 6 and 7, c = 8. Both halves of the pair must give the same face.
    ZTRichString rich = Rich(u"a\u6F22b\u6F22 \t\U0001D400c");
    rich.SetCharacterAttributesRun({0, 2}, 1, Character(0, u"dejavu sans"));    // listed, folded case
    // "Gothic" leads to the same typeface as the name IPAGothic, which is why the table expects
    // that name for indices 2 and 3.
    rich.SetCharacterAttributesRun({2, 2}, 1, Character(0x01, u"Gothic"));      // display name, bold
    rich.SetCharacterAttributesRun({4, 4}, 1, Character(0, u"DejaVu Sans"));    // space, tab, pair
    rich.SetCharacterAttributesRun({8, 1}, 1, Character(0, u"No Such Face"));
    const auto s = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("IPAGothic"), 12, 0));
    struct Case {
        int32_t index;
        std::u16string face;
        int bold;
    } cases[] = {
        {0, u"DejaVu Sans", 0},
        {1, u"IPAGothic", 0},  // DejaVu Sans has no kanji
        {2, u"IPAGothic", 1},
        {3, u"IPAGothic", 1},
        {4, u"DejaVu Sans", 0},  // a space is never tested
        {5, u"DejaVu Sans", 0},  // nor a control unit
        {6, u"DejaVu Sans", 0},  // a pair counts as covered
        {7, u"DejaVu Sans", 0},
        {8, u"IPAGothic", 0},  // unknown names take the default face
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Name(s->GetTypeface(c.index)), c.face);
        EXPECT_EQ(s->GetTypeface(c.index)->IsBold(), c.bold);
    }
    // A bold default style makes bold typefaces where no run lies.
    EXPECT_EQ(CreateAttributedStringFromRichString(Rich(u"x"), ZTFont(ZTString("DejaVu Sans"), 12, 0x01))
                  ->GetTypeface(0)->IsBold(), 1);
    // Without a list every name is unknown: the default face, and no throw.
    ZTFontList::Install(nullptr);
    const auto unlisted = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("IPAGothic"), 12, 0));
    // Index 0 asks for "dejavu sans", which gave DejaVu Sans above while the list was installed.
    EXPECT_EQ(Name(unlisted->GetTypeface(0)), u"IPAGothic");
}

TEST_F(RichAttributedString, ColoursTrackingTsumeSpacingAlignmentAndOutlines) {
    // The carriage return at index 4 ends the first paragraph, so units 0 to 4 and 5 to 6 take
    // their paragraph attributes separately.
    ZTRichString rich = Rich(u"abcd\rxy");
    SRichCharacterAttributes red = Character(0x100);
    red.red = 0xFFFF;
    red.green = 0x8000;
    red.blue = 0x0001;
    rich.SetCharacterAttributesRun({1, 1}, 1, red);
    // The run exists but lacks bit 0x100, so the colour must fall back to the default just as it
    // does where there is no run.
    rich.SetCharacterAttributesRun({2, 1}, 1, Character(0));
    rich.SetCharacterSpacingRun({0, 2}, 1, 1.25);
    rich.SetPercentValue17Run({1, 2}, 1, 40);
    // The argument before the two numbers selects one of them: 0 takes the fixed distance 18 and
    // yields kind 2, 1 takes the 150 percent and yields kind 1.
    rich.SetParagraphLineSpacingRun({0, 2}, 1, 0, 18, 150);
    rich.SetParagraphLineSpacingRun({5, 2}, 1, 1, 18, 150);
    rich.SetParagraphAlignmentRun({0, 2}, 1, 1);
    rich.SetParagraphAlignmentRun({5, 2}, 1, 2);
    // These values end up as outline widths: 1 gives 1.0, 2 gives 2.0, and 3 gives none, like a
    // unit without a run.
    rich.SetShortValue14Run({0, 1}, 1, 1);
    rich.SetShortValue14Run({1, 1}, 1, 2);
    rich.SetShortValue14Run({2, 1}, 1, 3);
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    const auto s = CreateAttributedStringFromRichString(rich, font);
    const auto in = CreateAttributedStringFromRichTextInputValues(Input(rich, 12, 2.0));
    const ZTRGBColor black, given(uint16_t(0xFFFF), uint16_t(0x8000), uint16_t(0x0001));
    const ZTRGBColor input(uint8_t(10), uint8_t(20), uint8_t(30));
    EXPECT_EQ(s->GetColor(1), given);
    EXPECT_EQ(in->GetColor(1), given);
    EXPECT_EQ(s->GetColor(2), black);  // a run without the colour bit
    EXPECT_EQ(in->GetColor(2), input);
    EXPECT_EQ(in->GetColor(0), input);
    EXPECT_EQ(s->GetAlpha(0).Get8(), 255u);
    EXPECT_EQ(s->GetTracking(1), 1.25);
    // Tracking is a length, so the input scale of 2 doubles it: 1.25 becomes 2.5.
    EXPECT_EQ(in->GetTracking(1), 2.5);
    EXPECT_EQ(s->GetTracking(3), 0);
    EXPECT_EQ(s->GetTsume(0), 0);
    // 40 percent is stored as the fraction 0.4.
    EXPECT_EQ(s->GetTsume(2), 0.4);
    EXPECT_EQ(s->GetLineSpacing(0), (SAttributedLineSpacing{2, 18}));
    // The fixed line distance scales with the input, 18 x 2 = 36. The percentage kind checked
    // below stays at 150, because scaling it too would count the scale twice.
    EXPECT_EQ(in->GetLineSpacing(0), (SAttributedLineSpacing{2, 36}));
    EXPECT_EQ(s->GetLineSpacing(6), (SAttributedLineSpacing{1, 150}));
    EXPECT_EQ(in->GetLineSpacing(6), (SAttributedLineSpacing{1, 150}));
    // Paragraph runs cover whole paragraphs: code 1 is 2, code 2 is 1, and past the end the last unit's.
    EXPECT_EQ(s->GetAlignment(3), 2);
    EXPECT_EQ(s->GetAlignment(6), 1);
    EXPECT_EQ(s->GetAlignment(7), 1);
    EXPECT_EQ(CreateAttributedStringFromRichString(Rich(u"ab"), font)->GetAlignment(0), 0);
    EXPECT_EQ(s->GetRubyJustification(0), 0);
    EXPECT_EQ(s->GetOutlineWidth(0), 1.0);
    EXPECT_EQ(s->GetOutlineWidth(1), 2.0);
    EXPECT_EQ(s->GetOutlineWidth(2), 0.0);
    EXPECT_EQ(s->GetOutlineWidth(3), 0.0);
    EXPECT_EQ(s->GetTateChuYokoRange(0), (SRange{0, 0}));
    EXPECT_EQ(s->GetSidewaysRange(0), (SRange{0, 0}));
}

TEST_F(RichAttributedString, DecorationsComeFromRunsOrFromTheDefaultStyle) {
    ZTRichString rich = Rich(u"abcdefgh");
    // Covers units 2 to 4, which leaves the gaps 0 to 1 and 5 to 7 to the default style.
    rich.SetUnderlineRun({2, 3}, 1, 1);
    rich.SetStrikeoutRun({1, 2}, 1, 1);
    // A run with value 0 counts as absent decoration, not as an override: with the strikeout style
    // bit set, unit 5 is still struck out, but as a range of its own.
    rich.SetStrikeoutRun({5, 1}, 1, 0);
    const auto plain = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 12, 0));
    const auto styled = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 12, 0x04 | 0x08));
    EXPECT_EQ(plain->GetUnderlineRange(3), (SRange{2, 3}));
    EXPECT_EQ(plain->GetUnderlineRange(0), (SRange{0, 0}));
    EXPECT_EQ(styled->GetUnderlineRange(3), (SRange{2, 3}));
    EXPECT_EQ(styled->GetUnderlineRange(0), (SRange{0, 2}));  // the gap before the run
    EXPECT_EQ(styled->GetUnderlineRange(6), (SRange{5, 3}));  // the gap after it, cut to the text
    EXPECT_EQ(styled->GetStrikeoutRange(5), (SRange{5, 1}));  // a run switched off
    EXPECT_EQ(plain->GetStrikeoutRange(5), (SRange{0, 0}));
    EXPECT_EQ(plain->GetStrikeoutRange(2), (SRange{1, 2}));
    // With the underline bit and no runs the whole text is underlined.
    const auto whole = CreateAttributedStringFromRichString(Rich(u"abcde"), ZTFont(ZTString("DejaVu Sans"), 12, 0x04));
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(whole->GetUnderlineRange(i), (SRange{0, 5}));
}

TEST_F(RichAttributedString, AutomaticTateChuYokoRunsUpToTheLimit) {
    struct Case {
        std::u16string text;
        int32_t index, limit, vertical;
        SRange expected;
    } cases[] = {
        {u"\u6F2212\u6F22", 1, 2, 1, {1, 2}},   {u"\u6F2212\u6F22", 2, 2, 1, {1, 2}},
        {u"\u6F22123\u6F22", 2, 2, 1, {0, 0}},  {u"\u6F221(\u6F22", 1, 2, 1, {1, 1}},  // "(" fails the test
        {u"\u6F2212\u6F22", 1, 2, 0, {0, 0}},   {u"\u6F2212\u6F22", 0, 2, 1, {0, 0}},
        {u"a b", 0, 3, 1, {0, 1}},  // a space ends a run
        {u"\uFF71\uFF72", 0, 2, 1, {0, 2}},     {u"x\x7F", 0, 2, 1, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " limit " + std::to_string(c.limit));
        const auto s = CreateAttributedStringFromRichTextInputValues(Input(Rich(c.text), 12, 1, c.vertical, c.limit));
        EXPECT_EQ(s->GetTateChuYokoRange(c.index), c.expected);
    }
    // Limit 0 reads the rich string's runs of value 1.
    ZTRichString rich = Rich(u"\u6F22123\u6F22");
    // Three units are accepted here although the automatic limit of 2 rejected them above: an
    // explicit run has no length limit of that kind. The run of value 2 set next is not reported.
    rich.SetTateChuYokoRun({1, 3}, 1, 1);
    rich.SetTateChuYokoRun({4, 1}, 1, 2);
    const auto fromRuns = CreateAttributedStringFromRichTextInputValues(Input(rich, 12, 1, 1, 0));
    EXPECT_EQ(fromRuns->GetTateChuYokoRange(2), (SRange{1, 3}));
    EXPECT_EQ(fromRuns->GetTateChuYokoRange(4), (SRange{0, 0}));
}

TEST_F(RichAttributedString, SidewaysRunsFollowTheVerticalClassesWithPairsCombined) {
    // a b <U+1D400> c are rotated; kanji and U+1F600 stand upright; "12" is a horizontal run.
    ZTRichString rich = Rich(u"\u6F22ab\U0001D400c\u6F22\U0001F600x\u6F2212");
    // The surrogate pairs take two units each, so the final digits sit at 11 and 12. Index 10 is
    // the kanji before them.
    rich.SetTateChuYokoRun({11, 2}, 1, 1);
    const auto s = CreateAttributedStringFromRichTextInputValues(Input(rich, 12, 1, 1, 0));
    // An upright unit at index i reports {i + 1, -1}, so a length of -1 means "not sideways",
    // while {0, 0} means that the question does not apply. Rotated neighbours share one range:
    // units 1 to 5 hold a, b, both halves of the pair and c, hence {1, 5}.
    struct Case {
        int32_t index;
        SRange expected;
    } cases[] = {
        {0, {1, -1}}, {1, {1, 5}}, {3, {1, 5}}, {4, {1, 5}}, {5, {1, 5}}, {6, {7, -1}},
        {7, {8, -1}}, {8, {9, -1}}, {9, {9, 1}}, {11, {0, 0}},  // inside a horizontal run
    };
    for (const auto& c : cases) EXPECT_EQ(s->GetSidewaysRange(c.index), c.expected) << c.index;
    const auto horizontal = CreateAttributedStringFromRichTextInputValues(Input(rich, 12, 1, 0, 0));
    EXPECT_EQ(horizontal->GetSidewaysRange(1), (SRange{0, 0}));
}

TEST_F(RichAttributedString, RubyStringsTakeTheirRecordsAndTheBaseSize) {
    ZTRichString rich = Rich(u"\u6F22\u5B57ab");
    // The base gets a size and a colour of its own so that the checks below can show the ruby
    // inheriting both.
    SRichCharacterAttributes big = Character(0x200 | 0x100);
    big.size = 200;
    big.green = 0xFFFF;
    rich.SetCharacterAttributesRun({0, 2}, 1, big);
    SRichRubyRecord record = Ruby(u"\u304B\u3093ab", 0x0001, 50, u"Gothic");
    // These three fields hold hundredths. The input scale of 2 then applies to shift and offset,
    // giving 3.0 and -0.5, but not to the tracking, which stays at 2.5.
    record.firstLength = 150;    // shift 1.5
    record.secondLength = -25;   // offset -0.25
    record.placementValue = 250; // tracking 2.5
    rich.SetRichRubyRun({0, 2}, 1, record);
    SRichRubyRecord spread = Ruby(u"x", 0x0002 | 8, 100, u"Mix");
    // Set on purpose although mode 8 ignores it: the tracking must come out as 0.
    spread.placementValue = 250;
    rich.SetRichRubyRun({3, 1}, 1, spread);
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    const auto s = CreateAttributedStringFromRichTextInputValues(Input(rich, 12, 2.0, 1));

    const SAttributedRuby r = s->GetRuby(1);
    EXPECT_EQ(r.range, (SRange{0, 2}));
    ASSERT_NE(r.ruby, nullptr);
    EXPECT_EQ(std::u16string(r.ruby->GetText().GetView()), u"\u304B\u3093ab");
    EXPECT_EQ(r.ruby->GetSize(0), 12 * 2.0 * 2.0 * 0.5);  // base 12 at 200 %, scale 2, ruby 50 %
    EXPECT_EQ(r.ruby->GetTracking(0), 2.5);
    // Ruby alignment bits 1 and 2 pass through unchanged, unlike paragraph alignment, where the
    // codes 1 and 2 are exchanged.
    EXPECT_EQ(r.ruby->GetAlignment(0), 1);
    EXPECT_EQ(r.ruby->GetRubyJustification(0), 0);
    // The ruby takes the colour of its base run, here pure green, and not the input's text colour.
    EXPECT_EQ(r.ruby->GetColor(0), ZTRGBColor(uint16_t(0), uint16_t(0xFFFF), uint16_t(0)));
    EXPECT_EQ(r.ruby->GetAlpha(0).Get8(), 255u);
    EXPECT_EQ(r.ruby->GetTransform(0), SAffineMatrix{});
    EXPECT_EQ(Name(r.ruby->GetTypeface(0)), u"IPAGothic");
    EXPECT_EQ(r.ruby->GetTypeface(0)->IsBold(), 0);
    EXPECT_EQ(r.ruby->GetSidewaysRange(2), (SRange{2, 2}));  // over its own text, unconditionally
    EXPECT_EQ(r.ruby->GetSidewaysRange(0), (SRange{1, -1}));
    EXPECT_EQ(r.ruby->GetRuby(0).ruby, nullptr);
    EXPECT_EQ(s->GetRubyShift(0), (SAttributedRubyValue{{0, 2}, 3.0}));
    EXPECT_EQ(s->GetRubyOffset(0), (SAttributedRubyValue{{0, 2}, -0.5}));

    // Distribution modes 4, 8 and 12 justify and drop the tracking; a mixed face gives the default face.
    const SAttributedRuby d = s->GetRuby(3);
    ASSERT_NE(d.ruby, nullptr);
    EXPECT_EQ(d.ruby->GetRubyJustification(0), 101);
    EXPECT_EQ(d.ruby->GetTracking(0), 0);
    EXPECT_EQ(d.ruby->GetAlignment(0), 2);
    // The base is an ordinary 12 point letter here, so 100 % at scale 2 gives 24.
    EXPECT_EQ(d.ruby->GetSize(0), 12 * 2.0);
    EXPECT_EQ(Name(d.ruby->GetTypeface(0)), u"IPAGothic");
    // The extra 3 fills both alignment bits, which shows that the mode is read from its own bits
    // and that alignment 3 becomes 0.
    for (auto [mode, justification] : {std::pair{4, 100}, {8, 101}, {12, 102}, {0, 0}}) {
        ZTRichString one = Rich(u"a");
        one.SetRichRubyRun({0, 1}, 1, Ruby(u"r", uint16_t(mode | 3), 100, u"DejaVu Sans"));
        const auto ruby = CreateAttributedStringFromRichString(one, font)->GetRuby(0).ruby;
        ASSERT_NE(ruby, nullptr);
        EXPECT_EQ(ruby->GetRubyJustification(0), justification);
        EXPECT_EQ(ruby->GetAlignment(0), 0);  // alignment bits 3
        EXPECT_EQ(Name(ruby->GetTypeface(0)), u"DejaVu Sans");
    }
    // A character the ruby face lacks takes the default face.
    ZTRichString kana = Rich(u"a");
    kana.SetRichRubyRun({0, 1}, 1, Ruby(u"a\u304B", 0, 100, u"DejaVu Sans"));
    const auto k = CreateAttributedStringFromRichString(kana, font)->GetRuby(0).ruby;
    EXPECT_EQ(Name(k->GetTypeface(0)), u"DejaVu Sans");
    EXPECT_EQ(Name(k->GetTypeface(1)), u"IPAGothic");

    // Without a ruby: none, and shift and offset report the gap.
    EXPECT_EQ(s->GetRuby(2).ruby, nullptr);
    EXPECT_EQ(s->GetRuby(2).range, (SRange{0, 0}));
    // The gap lies between the rubies at {0, 2} and {3, 1}, so it is {2, 1}. GetRuby reports {0,
    // 0} at the same place, and callers must not expect the two ranges to match.
    EXPECT_EQ(s->GetRubyShift(2), (SAttributedRubyValue{{2, 1}, 0}));
}

TEST_F(RichAttributedString, TheCaretMeasuresTheFaceAndSizeInForceWithoutAdvance) {
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    // An empty text: the font's face and size.
    auto caret = CreateCaretAttributedString(Rich(u""), font, 1.5, 0);
    EXPECT_EQ(Name(caret->GetTypeface(0)), u"DejaVu Sans");
    // 12 points at a scale of 1.5.
    EXPECT_EQ(caret->GetSize(0), 18);
    EXPECT_EQ(caret->GetLength(), 1);
    EXPECT_EQ(std::u16string(caret->GetText().GetView()), u" ");
    // A tsume of 1 takes away the whole advance of the space, so the string has the height of a
    // character but adds no width.
    EXPECT_EQ(caret->GetTsume(0), 1.0);
    EXPECT_EQ(caret->GetLineSpacing(0), (SAttributedLineSpacing{2, 0}));
    EXPECT_EQ(caret->GetTransform(0), SAffineMatrix{});
    EXPECT_EQ(caret->GetColor(0), ZTRGBColor());
    EXPECT_EQ(caret->GetAlpha(0).Get8(), 255u);
    EXPECT_EQ(caret->GetTracking(0), 0);
    EXPECT_EQ(caret->GetUnderlineRange(0), (SRange{0, 0}));
    EXPECT_EQ(caret->GetRuby(0).ruby, nullptr);

    // Right after an italic bold run: that run's face (never bold) and size.
    ZTRichString rich = Rich(u"abcd");
    SRichCharacterAttributes run = Character(0x01 | 0x02 | 0x200, u"Gothic");
    run.size = 50;
    rich.SetCharacterAttributesRun({0, 2}, 1, run);
    rich.SetParagraphAlignmentRun({0, 4}, 1, 2);
    // The run covers units 0 and 1. The caret at 2 stands just behind it and takes the face and 50
    // % of 12 points from the unit before. The bold bit is not carried over.
    caret = CreateCaretAttributedString(rich, font, 1.0, 2);
    EXPECT_EQ(Name(caret->GetTypeface(0)), u"IPAGothic");
    EXPECT_EQ(caret->GetTypeface(0)->IsBold(), 0);
    EXPECT_EQ(caret->GetSize(0), 6);
    // Paragraph alignment still applies to the caret, and its code 2 becomes 1 as in the full
    // string.
    EXPECT_EQ(caret->GetAlignment(0), 1);
    // Further on no run lies at or before the caret: the font again.
    caret = CreateCaretAttributedString(rich, font, 1.0, 4);
    EXPECT_EQ(Name(caret->GetTypeface(0)), u"DejaVu Sans");
    // Neither unit 4, which is past the end, nor unit 3 before it has a character run.
    EXPECT_EQ(caret->GetSize(0), 12);
    // An unknown face resolves to the default one.
    caret = CreateCaretAttributedString(Rich(u""), ZTFont(ZTString("No Such Face"), 10, 0), 1.0, 0);
    EXPECT_EQ(Name(caret->GetTypeface(0)), u"IPAGothic");
}

// Random rich text with every kind of run read here; a string made of two sub-strings answers like the
// whole, its ranges cut at the split.
TEST_F(RichAttributedString, TwoSubStringsJoinedAnswerLikeTheWhole) {
    // The fixed seed makes a run of the same binary repeat the same texts, so a reported round and
    // split can be reproduced.
    std::mt19937 random(75);
    const std::u16string pool[] = {u"a", u"B", u"1", u"2", u"(", u" ", u"\t", u"\u6F22", u"\u304B", u"\uFF71",
                                   u"\U0001D400", u"\U0001F600", u"\r"};
    const std::u16string faces[] = {u"", u"DejaVu Sans", u"Gothic", u"Mix", u"Unknown"};
    // Gives 0 to n - 1. The argument must be above 0, as it is used as a divisor.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 24; ++round) {
        std::u16string text;
        const int characters = 1 + pick(14);
        for (int i = 0; i < characters; ++i) text += pool[pick(int(std::size(pool)))];
        const int32_t n = int32_t(text.size());
        ZTRichString rich = Rich(text);
        // Starts inside the text and never runs past its end: with n = 5 and s = 3 the length is 1
        // or 2. The text has at least one unit, so pick(n) is valid. A range may begin or end
        // between the halves of a surrogate pair.
        auto range = [&]() {
            const int32_t s = pick(n);
            return SRange{s, 1 + pick(n - s)};
        };
        for (int k = 0; k < 3; ++k) {
            // The low four bits mix bold, italic and two further style bits, while the three
            // higher ones switch colour, percentage and relative size independently, so runs also
            // carry values that must be ignored.
            SRichCharacterAttributes a = Character(uint16_t(pick(16) | (pick(2) ? 0x100 : 0) | (pick(2) ? 0x200 : 0) |
                                                            (pick(2) ? 0x1000 : 0)),
                                                   faces[pick(int(std::size(faces)))]);
            a.red = uint16_t(random());
            a.size = 50 + pick(100);
            a.scale = 80 + pick(60);
            rich.SetCharacterAttributesRun(range(), 1, a);
            rich.SetCharacterScaleRun(range(), 1, {50.0 + pick(100), 50.0 + pick(100)});
            rich.SetUnderlineRun(range(), 1, pick(2));
            rich.SetStrikeoutRun(range(), 1, pick(2));
            rich.SetShortValue14Run(range(), 1, pick(3));
            rich.SetCharacterSpacingRun(range(), 1, pick(10) * 0.5);
            rich.SetPercentValue17Run(range(), 1, pick(100));
            rich.SetTateChuYokoRun(range(), 1, pick(2));
            // Flags from 0 to 15 reach every combination of alignment and distribution mode.
            SRichRubyRecord ruby = Ruby(pick(2) ? u"r\u304B" : u"\U0001D400x", uint16_t(pick(16)), uint16_t(50 + pick(50)),
                                        faces[pick(int(std::size(faces)))]);
            ruby.firstLength = int16_t(pick(300) - 150);
            ruby.secondLength = int16_t(pick(300) - 150);
            ruby.placementValue = int16_t(pick(300));
            rich.SetRichRubyRun(range(), 1, ruby);
        }
        rich.SetParagraphAlignmentRun(range(), 1, pick(3));
        rich.SetParagraphLineSpacingRun(range(), 1, pick(3), pick(30), pick(200));
        SRichTextInputValues values = Input(rich, 8 + pick(20), 0.5 + pick(4) * 0.5, pick(2), pick(3));
        // Replaces the plain style from Input, so bold, italic and decorations from the font also
        // take part where no run lies.
        values.font.SetStyle(pick(32));
        const auto whole = CreateAttributedStringFromRichTextInputValues(values);
        // Includes 0 and n, where one part is empty, and positions inside a surrogate pair.
        for (int32_t split = 0; split <= n; ++split) {
            SCOPED_TRACE("round " + std::to_string(round) + " split " + std::to_string(split));
            const SRange parts[2] = {{0, split}, {split, n - split}};
            const auto joined = CombineAttributedStrings(CreateAttributedSubString(whole, parts[0]),
                                                         CreateAttributedSubString(whole, parts[1]));
            // The assertions on length and text stop the test early, since comparing the units
            // below makes no sense if they differ.
            ASSERT_EQ(joined->GetLength(), n);
            ASSERT_EQ(joined->GetText().GetView(), whole->GetText().GetView());
            for (int32_t i = 0; i < n; ++i) {
                const SRange part = parts[i < split ? 0 : 1];
                // Moves the range into the coordinates of the part, clips it there and moves it
                // back. With a split at 4, {2, 3} becomes {2, 2} for the units before it and {4,
                // 1} for those after. An empty range goes through the same steps, so its start is
                // whatever Intersect leaves plus the start of the part.
                auto cut = [&](SRange r) {
                    SRange moved{r.start - part.start, r.length};
                    moved.Intersect(SRange{0, part.length});
                    moved.start += part.start;
                    return moved;
                };
                // Typefaces are compared by CompareTypefaces, where 0 means equal, so the two
                // strings need not share the same objects.
                EXPECT_EQ(CompareTypefaces(joined->GetTypeface(i), whole->GetTypeface(i)), 0) << i;
                EXPECT_EQ(joined->GetSize(i), whole->GetSize(i)) << i;
                EXPECT_EQ(joined->GetTransform(i), whole->GetTransform(i)) << i;
                EXPECT_EQ(joined->GetColor(i), whole->GetColor(i)) << i;
                EXPECT_EQ(joined->GetAlpha(i), whole->GetAlpha(i)) << i;
                EXPECT_EQ(joined->GetTracking(i), whole->GetTracking(i)) << i;
                EXPECT_EQ(joined->GetTsume(i), whole->GetTsume(i)) << i;
                EXPECT_EQ(joined->GetLineSpacing(i), whole->GetLineSpacing(i)) << i;
                EXPECT_EQ(joined->GetAlignment(i), whole->GetAlignment(i)) << i;
                EXPECT_EQ(joined->GetRubyJustification(i), whole->GetRubyJustification(i)) << i;
                EXPECT_EQ(joined->GetOutlineWidth(i), whole->GetOutlineWidth(i)) << i;
                EXPECT_EQ(joined->GetUnderlineRange(i), cut(whole->GetUnderlineRange(i))) << i;
                EXPECT_EQ(joined->GetStrikeoutRange(i), cut(whole->GetStrikeoutRange(i))) << i;
                // Unlike the decorations, tate-chu-yoko and sideways ranges are expected uncut: a
                // unit still reports the full range even if the split falls inside it.
                EXPECT_EQ(joined->GetTateChuYokoRange(i), whole->GetTateChuYokoRange(i)) << i;
                EXPECT_EQ(joined->GetSidewaysRange(i), whole->GetSidewaysRange(i)) << i;
                const auto a = joined->GetRuby(i), b = whole->GetRuby(i);
                EXPECT_EQ(a.range, cut(b.range)) << i;
                // Has to come before the text and unit checks, which dereference both pointers
                // once one is known to be set.
                ASSERT_EQ(a.ruby == nullptr, b.ruby == nullptr) << i;
                if (a.ruby) {
                    EXPECT_EQ(a.ruby->GetText().GetView(), b.ruby->GetText().GetView());
                    for (int32_t j = 0; j < a.ruby->GetLength(); ++j) {
                        EXPECT_EQ(a.ruby->GetSize(j), b.ruby->GetSize(j));
                        EXPECT_EQ(a.ruby->GetTracking(j), b.ruby->GetTracking(j));
                        EXPECT_EQ(a.ruby->GetRubyJustification(j), b.ruby->GetRubyJustification(j));
                        EXPECT_EQ(a.ruby->GetColor(j), b.ruby->GetColor(j));
                        EXPECT_EQ(a.ruby->GetSidewaysRange(j), b.ruby->GetSidewaysRange(j));
                        EXPECT_EQ(CompareTypefaces(a.ruby->GetTypeface(j), b.ruby->GetTypeface(j)), 0);
                    }
                }
                // Splitting shortens the range but must leave the shift and offset values as they
                // are.
                const auto shift = whole->GetRubyShift(i), offset = whole->GetRubyOffset(i);
                EXPECT_EQ(joined->GetRubyShift(i), (SAttributedRubyValue{cut(shift.range), shift.value})) << i;
                EXPECT_EQ(joined->GetRubyOffset(i), (SAttributedRubyValue{cut(offset.range), offset.value})) << i;
            }
        }
    }
}

} // namespace
} // namespace Zantor
