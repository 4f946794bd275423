// Tests of the attributed-text engine: construction, whole-text settings and the range setters.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/tests/RichTestKit.h"

namespace {

using namespace Zantor;
using namespace richinput;

TEST_F(RichFixture, ConstructionGivesTheDocumentedValues) {
    TestRichInput fresh;
    SSize margins;
    fresh.GetMargins(margins);
    EXPECT_EQ(margins.width, 0);
    EXPECT_EQ(margins.height, 0);
    SRichTextFrame frame;
    EXPECT_EQ(fresh.GetTextFrame(frame), 0);
    EXPECT_EQ(frame.width, 10000);
    EXPECT_EQ(frame.height, 10000);
    EXPECT_EQ(fresh.GetFrameGap(), 30);
    EXPECT_EQ(fresh.GetFrameCount(), 1);
    EXPECT_EQ(fresh.GetShowControlMarks(), 1);
    EXPECT_EQ(fresh.GetLineSpace(), 3.0);
    EXPECT_EQ(fresh.GetRubyScale(), 0.5);
    EXPECT_EQ(fresh.GetDefaultRichRubySize(), 50);
    EXPECT_EQ(fresh.GetAlternateHalfMetrics(), 1);
    EXPECT_EQ(fresh.GetTateChuYoko(), 3);
    EXPECT_EQ(fresh.GetDisplayScale(), 1.0);
    EXPECT_EQ(fresh.GetBackgroundOpacity().Get8(), 128u);
    EXPECT_EQ(fresh.GetTextEdgeSize(), (std::pair<double, double>{1.0, 0.0}));
    EXPECT_EQ(fresh.GetFrameSurroundColor().GetBlue8(), 220u);
    EXPECT_EQ(fresh.GetControlMarkColor().GetRed8(), 160u);
}

TEST_F(RichFixture, LineSpaceRoundsHalvesAwayFromZero) {
    const std::pair<double, int32_t> cases[] = {{12.5, 13}, {-2.5, -3}, {12.49, 12}, {0.0, 0}};
    for (const auto& [space, spacing] : cases) {
        input->SetLineSpace(space);
        EXPECT_EQ(input->GetLineSpacing(), spacing) << space;
        EXPECT_EQ(input->GetLineSpace(), space);
    }
}

TEST_F(RichFixture, DefaultRichRubyFields) {
    EXPECT_EQ(input->SetDefaultRichRubyFirstLength(1.234), 123);
    EXPECT_DOUBLE_EQ(input->GetDefaultRichRubyFirstLength(), 1.23);
    EXPECT_EQ(input->SetDefaultRichRubyFirstLength(-0.5), -50);
    EXPECT_DOUBLE_EQ(input->GetDefaultRichRubyFirstLength(), -0.5);
    input->SetDefaultRichRubyAlignment(2);
    input->SetDefaultRichRubyPlacementMode(8);
    EXPECT_EQ(input->GetDefaultRichRubyAlignment(), 2);
    EXPECT_EQ(input->GetDefaultRichRubyPlacementMode(), 8);
    input->SetDefaultRichRubyAlignment(1);
    EXPECT_EQ(input->GetDefaultRichRubyAlignment(), 1);
    EXPECT_EQ(input->GetDefaultRichRubyPlacementMode(), 8);
    ZTString face;
    EXPECT_FALSE(input->GetDefaultRichRubyFaceName(face));
    EXPECT_TRUE(input->SetDefaultRichRubyFaceName(ZTString(u"Face")));
    EXPECT_TRUE(input->GetDefaultRichRubyFaceName(face));
    EXPECT_EQ(texttest::Utf8(face), "Face");
    EXPECT_FALSE(input->SetDefaultRichRubyFaceName(ZTString(std::u16string(201, u'x'))));
    EXPECT_TRUE(input->GetDefaultRichRubyFaceName(face));
    EXPECT_EQ(texttest::Utf8(face), "Face");
}

TEST_F(RichFixture, TheAttributedTextIsTheEnginesOneText) {
    Set(u"abcdef");
    EXPECT_EQ(input->GetTextRef(), &input->GetRichString()->GetText());
    input->GetRichString()->SetUnderlineRun(SRange{2, 2}, 2, 1);
    input->SetSelection(SRange{1, 0});
    input->TypeText(ZTString(u"XY"));
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "aXYbcdef");
    int value = 0;
    SRange run;
    EXPECT_TRUE(input->GetUnderlineRun(4, value, &run));
    EXPECT_EQ(texttest::Range(run), "{4,2}");
    input->SetSelection(SRange{0, 3});
    input->DeleteSelectionCommand();
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "bcdef");
    EXPECT_TRUE(input->GetUnderlineRun(1, value, &run));
    EXPECT_EQ(texttest::Range(run), "{1,2}");
    // Setting the text drops every run.
    Set(u"xyz");
    EXPECT_FALSE(input->GetUnderlineRun(1, value));
}

TEST_F(RichFixture, TypingOverMixedFontRunsWithoutAFontListApplyingNothing) {
    Set(u"abc");
    SRichCharacterAttributes mixed;
    mixed.SetFaceName(ZTString(u"Mixed"));
    input->SetMixedFontRun(SRange{0, 3}, 2, mixed);
    input->SetSelection(SRange{1, 0});
    EXPECT_NO_THROW(input->TypeText(ZTString(u"q")));
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "aqbc");
    EXPECT_EQ(input->GetRichString()->CountCharacterAttributesRuns(), 0);
}

TEST_F(RichFixture, UnderlineOnAnEmptyTextOnlySwitchesTheFontBit) {
    Set(u"");
    const int32_t depth = input->GetUndoDepth();
    input->SetUnderline(1);
    ZTFont font;
    input->GetFont(font);
    EXPECT_TRUE(font.GetStyle() & ZTFont::kStyleUnderline);
    EXPECT_EQ(input->GetUndoDepth(), depth);
    input->SetUnderline(0);
    input->GetFont(font);
    EXPECT_FALSE(font.GetStyle() & ZTFont::kStyleUnderline);
    EXPECT_EQ(input->GetRichString()->CountUnderlineRuns(), 0);
}

TEST_F(RichFixture, ClearingTheUnderlineOfAMiddleRangeMovesTheFontBitIntoRuns) {
    Set(u"abcdefgh");
    ZTFont font(texttest::TestFont());
    font.SetStyle(ZTFont::kStyleUnderline);
    input->SetFont(font);
    input->SetSelection(SRange{3, 2});
    input->SetUnderline(0);
    input->GetFont(font);
    EXPECT_FALSE(font.GetStyle() & ZTFont::kStyleUnderline);
    const auto runs = richtest::Runs(input->GetRichString()->GetUnderlineRuns());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].length, 3);
    EXPECT_EQ(runs[1].start, 5);
    EXPECT_EQ(runs[1].length, 3);
    // Strike-out follows the same rule with its own bit and kind.
    input->SetSelection(SRange{0, 8});
    input->SetStrikeout(1);
    int value = 0;
    EXPECT_TRUE(input->GetStrikeoutRun(7, value));
    EXPECT_EQ(value, 1);
}

TEST_F(RichFixture, FontSizeOfTheWholeTextGoesToTheFont) {
    Set(u"abcd");
    input->SetCharacterAttributesRun(SRange{1, 2}, 2, SizeRecord(30, 0x200));
    input->SetSelection(SRange{0, 4});
    input->SetFontSize(12, 0x200);
    ZTFont font;
    input->GetFont(font);
    EXPECT_EQ(font.GetSize(), 12.0);
    for (int32_t i = 0; i < 4; ++i) {
        SRichCharacterAttributes r;
        ASSERT_TRUE(input->GetCharacterAttributes(i, r)) << i;
        EXPECT_EQ(r.size, 0.0);
        EXPECT_EQ(r.flags & 0x600, 0);
    }
}

// One record per unit, changed as the run-by-run setters say: the units of the selection that had a
// record get the one field changed, the others get the setter's first record; units outside stay.
TEST_F(RichFixture, RunByRunSettersFollowAPerUnitModel) {
    std::mt19937 rng(77);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const std::u16string text = u"abcdefghijklmnopqrst";
    const int32_t n = int32_t(text.size());
    for (int round = 0; round < 60; ++round) {
        Set(text);
        std::vector<std::optional<SRichCharacterAttributes>> model(static_cast<size_t>(n));
        for (int k = pick(4); k > 0; --k) {
            const int32_t s = pick(n), l = 1 + pick(n - s);
            SRichCharacterAttributes r;
            r.flags = uint16_t(pick(4) | (pick(2) ? 0x100 : 0));
            r.red = uint16_t(pick(3) * 1000);
            r.size = 10 + pick(3);
            r.SetFaceName(ZTString(pick(2) ? u"Alpha" : u"Beta"));
            input->SetCharacterAttributesRun(SRange{s, l}, 0, r);
            for (int32_t i = s; i < s + l; ++i) model[size_t(i)] = r;
        }
        int32_t s = pick(n), l = 1 + pick(n - s);
        if (s == 0 && l == n) l -= 1;
        input->SetSelection(SRange{s, l});
        const int op = pick(4);
        SRichCharacterAttributes first;
        std::function<void(SRichCharacterAttributes&)> edit;
        const int style = int(input->GetFontRef()->GetStyle() & 3);
        switch (op) {
        case 0:
            input->SetFontSize(14, 0x200);
            first.flags = uint16_t(style | 0x200);
            first.size = 14;
            edit = [](SRichCharacterAttributes& r) {
                r.size = 14;
                r.flags = uint16_t((r.flags & ~0x600) | 0x200);
            };
            break;
        case 1:
            input->SetCharacterColor(ZTRGBColor(uint16_t(7), uint16_t(8), uint16_t(9)));
            first.flags = uint16_t(style | 0x100);
            first.red = 7, first.green = 8, first.blue = 9;
            edit = [](SRichCharacterAttributes& r) {
                r.flags |= 0x100;
                r.red = 7, r.green = 8, r.blue = 9;
            };
            break;
        case 2:
            input->SetFontStyle(1, 2);
            first.flags = uint16_t((style | 1) & ~2);
            edit = [](SRichCharacterAttributes& r) { r.flags = uint16_t((r.flags | 1) & ~2); };
            break;
        default:
            input->SetFontFace(ZTString(u"Gamma"), 2, 0);
            first.flags = uint16_t(style | 2);
            first.SetFaceName(ZTString(u"Gamma"));
            edit = [](SRichCharacterAttributes& r) {
                r.SetFaceName(ZTString(u"Gamma"));
                r.flags |= 2;
            };
            break;
        }
        for (int32_t i = s; i < s + l; ++i) {
            if (model[size_t(i)]) edit(*model[size_t(i)]);
            else model[size_t(i)] = first;
        }
        for (int32_t i = 0; i < n; ++i) {
            SRichCharacterAttributes got;
            const bool has = input->GetCharacterAttributes(i, got);
            ASSERT_EQ(has, model[size_t(i)].has_value()) << "round " << round << " unit " << i;
            if (!has) continue;
            const auto& want = *model[size_t(i)];
            EXPECT_EQ(got.flags, want.flags) << "round " << round << " op " << op << " unit " << i;
            EXPECT_EQ(got.size, want.size) << round << " " << i;
            EXPECT_EQ(got.red, want.red) << round << " " << i;
            EXPECT_EQ(texttest::Utf8(got.GetFaceName()), texttest::Utf8(want.GetFaceName())) << round << " " << i;
        }
    }
}

TEST_F(RichFixture, CharacterScaleSettersKeepTheOtherAxis) {
    Set(u"abcdef");
    input->SetSelection(SRange{0, 2});
    input->SetCharacterScaleHorizontal(150);
    std::pair<double, double> scale;
    ASSERT_TRUE(input->GetCharacterScaleRun(1, scale));
    EXPECT_EQ(scale, (std::pair<double, double>{150, 100}));
    input->SetCharacterScaleRun(SRange{3, 2}, 2, {80, 120});
    input->SetSelection(SRange{3, 2});
    input->SetCharacterScaleHorizontal(150);
    ASSERT_TRUE(input->GetCharacterScaleRun(4, scale));
    EXPECT_EQ(scale, (std::pair<double, double>{150, 120}));
    input->SetCharacterScaleVertical(90);
    ASSERT_TRUE(input->GetCharacterScaleRun(3, scale));
    EXPECT_EQ(scale, (std::pair<double, double>{150, 90}));
}

TEST_F(RichFixture, ParagraphSettersCoverWholeParagraphs) {
    Set(u"one\ntwo two\nthree");
    input->SetSelection(SRange{6, 0});
    input->SetParagraphAlignment(2);
    int alignment = 0;
    SRange run;
    ASSERT_TRUE(input->GetParagraphAlignmentRun(5, alignment, &run));
    EXPECT_EQ(alignment, 2);
    EXPECT_EQ(texttest::Range(run), "{4,8}");
    EXPECT_FALSE(input->GetParagraphAlignmentRun(1, alignment));
    SRange selection;
    input->GetSelection(selection);
    EXPECT_EQ(texttest::Range(selection), "{6,0}");
    input->SetParagraphLineSpacingPercent(150);
    input->GetSelection(selection);
    EXPECT_EQ(texttest::Range(selection), "{4,8}");
    SRichParagraphLineSpacing spacing;
    ASSERT_TRUE(input->GetParagraphLineSpacingRun(6, spacing));
    EXPECT_EQ(spacing.mode, 1);
    EXPECT_EQ(spacing.percent, 150.0);
}

TEST_F(RichFixture, ClearingSetters) {
    Set(u"abcdef");
    input->SetSelection(SRange{2, 0});
    input->SetShortValue14(0);
    int value = 7;
    SRange run;
    ASSERT_TRUE(input->GetRichString()->GetShortValue14Run(2, value, &run, true) > 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(run.length, 0);
    input->SetShortValue14Run(SRange{0, 6}, 2, 2);
    input->SetSelection(SRange{1, 2});
    input->SetShortValue14(0);
    EXPECT_FALSE(input->GetShortValue14Run(1, value));
    EXPECT_TRUE(input->GetShortValue14Run(3, value));

    input->SetCharacterSpacingRun(SRange{0, 6}, 2, 2.5);
    input->SetSelection(SRange{0, 3});
    input->SetCharacterSpacing(0.000000001);
    double spacing = 0;
    EXPECT_FALSE(input->GetCharacterSpacingRun(1, spacing));
    EXPECT_TRUE(input->GetCharacterSpacingRun(4, spacing));
}

TEST_F(RichFixture, RichRubySizeGoesToTheDefaultOrToWholeRuns) {
    Set(u"abcdefgh");
    input->SetSelection(SRange{1, 0});
    const int32_t depth = input->GetUndoDepth();
    input->SetRichRubySize(60);
    EXPECT_EQ(input->GetDefaultRichRubySize(), 60);
    EXPECT_EQ(input->GetUndoDepth(), depth);

    input->SetDefaultRichRubySize(50);
    SRichRubyRecord ruby;
    RubyRecordSetText(ruby, ZTString(u"ru"));
    ruby.size = 40;
    input->SetRichRubyRun(SRange{3, 3}, 0, ruby);
    input->SetSelection(SRange{4, 3});
    input->SetRichRubySize(70);
    SRichRubyRecord got;
    SRange run;
    ASSERT_TRUE(input->GetRichRubyRun(3, got, &run));
    EXPECT_EQ(got.size, 70);
    EXPECT_EQ(texttest::Range(run), "{3,3}");
    SRange selection;
    input->GetSelection(selection);
    EXPECT_EQ(texttest::Range(selection), "{3,4}");
    EXPECT_EQ(input->GetDefaultRichRubySize(), 50);
}

TEST_F(RichFixture, RichRubyTextReusesAnExactRun) {
    Set(u"abcdefgh");
    input->SetSelection(SRange{2, 3});
    input->SetRichRubyText(ZTString(u"xyz"));
    SRichRubyRecord got;
    ASSERT_TRUE(input->GetRichRubyRun(3, got));
    ZTString text;
    RubyRecordGetText(got, text);
    EXPECT_EQ(texttest::Utf8(text), "xyz");
    EXPECT_EQ(got.size, 50);
    input->SetRichRubyText(ZTString());
    EXPECT_FALSE(input->GetRichRubyRun(3, got));
}

TEST_F(RichFixture, InlineObjectInsertionAddsASpaceAndItsRun) {
    Set(u"abc");
    input->InsertInlineObject(1, ObjectRecord(30, 40));
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "a bc");
    uint8_t record[40] = {};
    SRange run;
    ASSERT_TRUE(input->GetInlineObject(1, record, 40, &run));
    EXPECT_EQ(texttest::Range(run), "{1,1}");
    EXPECT_EQ(rich::Get32(record), 30);
    // The object's width replaces the space's advance.
    EXPECT_EQ(input->GetRangeAdvance(SRange{0, 4}), 10 + 30 + 20);
}

TEST_F(RichFixture, RunsByIndexAreCutToTheirLimits) {
    Set(u"abcdef");
    SRichUnitRun unit;
    rich::Put16(unit.head, 2);
    unit.SetUnits(ZTString(u"u"));
    input->SetUnitRun(SRange{1, 2}, 0, unit);
    input->SetUnitRun(SRange{4, 1}, 0, unit);
    EXPECT_EQ(input->CountUnitRuns(), 2);
    SRichUnitRun got;
    SRange range;
    ASSERT_TRUE(input->GetUnitRunByIndex(1, got, range));
    EXPECT_EQ(texttest::Range(range), "{4,1}");
    EXPECT_EQ(rich::Get16(got.head), 2);
    EXPECT_FALSE(input->GetUnitRunByIndex(2, got, range));
    EXPECT_FALSE(input->GetUnitRunByIndex(-1, got, range));
    EXPECT_EQ(input->CountTextValueRuns(), 0);
}

} // namespace

// The attributed layout breaks as the plain one: a weak no-line-start mark after a supplementary-plane
// character takes the whole pair to the next line, and a click there and a typed character keep it whole.
TEST_F(RichFixture, AMarkAfterAPairTakesTheWholePairToTheNextLine) {
    const std::u16string text = {u'\u3042', char16_t(0xD840), char16_t(0xDC0B), u'\uFF01'};
    input->SetFrame(SRect{0, 0, 50, 300});
    Set(text);
    input->Relayout();
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < input->m_lineCount; ++i) starts.push_back(input->LineStartAt(i));
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 1}));
    // A click at the left end of the second line, then a character typed there.
    const SPoint end = Point(int32_t(text.size()));
    texttest::Click(*input, SPointD{1, double(end.y) + 2});
    SRange selection;
    input->GetSelection(selection);
    EXPECT_EQ(texttest::Range(selection), "{1,0}");
    input->HandleCharacter(u'x', 0);
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "<3042>x<D840><DC0B><FF01>");
}
