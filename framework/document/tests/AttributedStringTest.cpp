/*
 * Checks the strings that answer for another attributed string: a cut part, a tate-chu-yoko part,
 * two strings joined and a scaled view, besides the empty string. The tests build fake base
 * strings, wrap them, then ask the wrapper at one index and compare with the base at the matching
 * index. Plain values must come through unchanged, while ranges, written as start and length, must
 * be moved into the wrapper's own numbering. The wrappers read their base when asked, so a change
 * to the base after wrapping shows through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/document/tests/TextTestKit.h"
#include "framework/document/text/ZTAttributedString.h"

namespace Zantor {
namespace {

using texttest::Fake;
using texttest::FakeString;

std::u16string Text(const ZTAttributedString& s) { return std::u16string(s.GetText().GetView()); }

// Compares the values that do not depend on where a unit stands. Ranges and ruby are left to the
// callers, because a wrapper moves or cuts them and they rarely equal the base's.
void ExpectSameValues(const ZTAttributedRange& a, int32_t i, const ZTAttributedRange& b, int32_t j) {
    EXPECT_EQ(CompareTypefaces(a.GetTypeface(i), b.GetTypeface(j)), 0);
    EXPECT_EQ(a.GetSize(i), b.GetSize(j));
    EXPECT_EQ(a.GetTransform(i), b.GetTransform(j));
    EXPECT_EQ(a.GetColor(i), b.GetColor(j));
    EXPECT_EQ(a.GetAlpha(i), b.GetAlpha(j));
    EXPECT_EQ(a.GetTracking(i), b.GetTracking(j));
    EXPECT_EQ(a.GetTsume(i), b.GetTsume(j));
    EXPECT_EQ(a.GetLineSpacing(i), b.GetLineSpacing(j));
    EXPECT_EQ(a.GetAlignment(i), b.GetAlignment(j));
    EXPECT_EQ(a.GetRubyJustification(i), b.GetRubyJustification(j));
    EXPECT_EQ(a.GetOutlineWidth(i), b.GetOutlineWidth(j));
}

// Index 0 is asked although the length is 0, so the empty string must answer there with neutral
// values: size 1, the identity transform, alpha 0 and ranges of length 0. Its text buffer still
// exists.
TEST(AttributedString, TheEmptyStringDescribesNothingVisible) {
    const auto e = CreateEmptyAttributedString();
    EXPECT_EQ(e->GetLength(), 0);
    EXPECT_EQ(Text(*e), u"");
    ASSERT_NE(e->GetTextBuffer(), nullptr);
    EXPECT_EQ(CompareTypefaces(e->GetTypeface(0), GetInvisibleTypeface()), 0);
    EXPECT_EQ(e->GetSize(0), 1.0);
    EXPECT_EQ(e->GetTransform(0), (SAffineMatrix{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(e->GetColor(0), ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(e->GetAlpha(0).Get8(), 0u);
    EXPECT_EQ(e->GetTracking(0), 0);
    EXPECT_EQ(e->GetTsume(0), 0);
    EXPECT_EQ(e->GetLineSpacing(0), (SAttributedLineSpacing{0, 0}));
    EXPECT_EQ(e->GetAlignment(0), 0);
    EXPECT_EQ(e->GetRubyJustification(0), 0);
    for (SRange r : {e->GetUnderlineRange(0), e->GetStrikeoutRange(0), e->GetTateChuYokoRange(0), e->GetSidewaysRange(0)})
        EXPECT_EQ(r, (SRange{0, 0}));
    EXPECT_EQ(e->GetOutlineWidth(0), 0);
    EXPECT_EQ(e->GetRuby(0).range, (SRange{0, 0}));
    EXPECT_EQ(e->GetRuby(0).ruby, nullptr);
    EXPECT_EQ(e->GetRubyShift(0), (SAttributedRubyValue{{0, 0}, 0}));
    EXPECT_EQ(e->GetRubyOffset(0), (SAttributedRubyValue{{0, 0}, 0}));
}

// Unit i of the part is unit i + 5 of the base. The underline {3, 6} moves to {-2, 6} and is cut
// to {0, 2}. The base's tate-chu-yoko run and ruby both cover these units, yet the part reports
// neither.
TEST(AttributedString, ATateChuYokoSubStringAnswersFromItsRunAndHoldsNoRuns) {
    auto base = Fake(u"0123456789");
    base->underline = {3, 6};
    base->tateChuYoko = {5, 2};
    base->ruby = {4, 4};
    base->rubyString = Fake(u"r");
    const auto sub = CreateTateChuYokoSubString(base, {5, 2});
    EXPECT_EQ(sub->GetLength(), 2);
    EXPECT_EQ(Text(*sub), u"56");
    for (int32_t i = 0; i < 2; ++i) ExpectSameValues(*sub, i, *base, i + 5);
    EXPECT_EQ(sub->GetUnderlineRange(0), (SRange{0, 2}));
    EXPECT_EQ(sub->GetTateChuYokoRange(0), (SRange{0, 0}));
    EXPECT_EQ(sub->GetRuby(1).ruby, nullptr);
    EXPECT_EQ(sub->GetRuby(1).range, (SRange{0, 0}));
    EXPECT_EQ(sub->GetRubyShift(1), (SAttributedRubyValue{{0, 0}, 0}));
    EXPECT_EQ(sub->GetRubyOffset(1), (SAttributedRubyValue{{0, 0}, 0}));
}

// The part starts at 2 and is 4 long. The underline {1, 3} moves to {-1, 3} and is cut to {0, 2};
// the ruby {4, 4} moves to {2, 4} and is cut to {2, 2}. Tate-chu-yoko and sideways runs keep their
// full length, so {1, 5} becomes {-1, 5} with a start before the part.
TEST(AttributedString, ASubStringMovesRangesAndCutsDecorationsAndRubyToItself) {
    auto base = Fake(u"abcdefgh");
    base->underline = {1, 3};   // ends inside
    base->strikeout = {0, 8};   // covers all
    base->tateChuYoko = {1, 5}; // only moved
    base->sideways = {2, 6};    // only moved
    base->ruby = {4, 4};        // starts inside, reaches past
    base->rubyString = Fake(u"ruby");
    const auto sub = CreateAttributedSubString(base, {2, 4});  // "cdef"
    ASSERT_EQ(Text(*sub), u"cdef");
    struct Case {
        int32_t index;
        SRange underline, strikeout, tateChuYoko, sideways, ruby;
    } cases[] = {
        {0, {0, 2}, {0, 4}, {-1, 5}, {0, 6}, {0, 0}},
        // Unit 4 of the base has no underline: {0, 0} moves to {-2, 0} and is cut to {0, 0}.
        {2, {0, 0}, {0, 4}, {-1, 5}, {0, 6}, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ExpectSameValues(*sub, c.index, *base, c.index + 2);
        EXPECT_EQ(sub->GetUnderlineRange(c.index), c.underline);
        EXPECT_EQ(sub->GetStrikeoutRange(c.index), c.strikeout);
        EXPECT_EQ(sub->GetTateChuYokoRange(c.index), c.tateChuYoko);
        EXPECT_EQ(sub->GetSidewaysRange(c.index), c.sideways);
        EXPECT_EQ(sub->GetRuby(c.index).range, c.ruby);
        // The shift's range is cut just as the ruby's is; the offset is compared by value, which
        // the cut leaves alone.
        EXPECT_EQ(sub->GetRubyShift(c.index).range, c.ruby);
        EXPECT_EQ(sub->GetRubyOffset(c.index).value, base->GetRubyOffset(c.index + 2).value);
    }
    EXPECT_EQ(sub->GetRuby(2).ruby, base->rubyString);
    // A range past the base's end gives a shorter text.
    EXPECT_EQ(Text(*CreateAttributedSubString(base, {6, 5})), u"gh");
    // The length must agree with the shortened text: 8 units less the start 6 leave 2, not the 5
    // asked for.
    EXPECT_EQ(CreateAttributedSubString(base, {6, 5})->GetLength(), 2);
}

// The first string is 4 long, so index 4 is unit 0 of the second, and the second's ranges move up
// by 4: {0, 1} becomes {4, 1}. Indices below 4 keep the first string's ranges as they are.
TEST(AttributedString, ACombinerAsksTheSecondStringPastTheFirstAndMovesItsRanges) {
    auto first = Fake(u"abcd");
    auto second = Fake(u"e", 100);
    first->underline = {0, 2};
    second->underline = {0, 1};
    second->ruby = {0, 1};
    second->rubyString = Fake(u"r");
    const auto joined = CombineAttributedStrings(first, second);
    EXPECT_EQ(joined->GetLength(), 5);
    EXPECT_EQ(Text(*joined), u"abcde");
    ExpectSameValues(*joined, 4, *second, 0);
    ExpectSameValues(*joined, 1, *first, 1);
    EXPECT_EQ(joined->GetUnderlineRange(4), (SRange{4, 1}));
    EXPECT_EQ(joined->GetUnderlineRange(1), (SRange{0, 2}));
    EXPECT_EQ(joined->GetRuby(4).range, (SRange{4, 1}));
    EXPECT_EQ(joined->GetRuby(4).ruby, second->rubyString);
    EXPECT_EQ(joined->GetSidewaysRange(4), (SRange{5, -1}));  // the second's {1, -1}, moved

    // With one side null the other string itself comes back, not a wrapper round it; with both
    // null the result is null.
    EXPECT_EQ(CombineAttributedStrings(first, nullptr), first);
    EXPECT_EQ(CombineAttributedStrings(nullptr, second), second);
    EXPECT_EQ(CombineAttributedStrings(nullptr, nullptr), nullptr);
}

// Size carries one axis of the scale and one transform row the rest. In vertical text the size
// doubles and the second row is halved, so an upright glyph grows by 2 across and 1 down. A
// sideways glyph lies along the column, so its first row is halved instead.
TEST(AttributedString, ScalingTurnsSizeAndOneTransformRowIntoThePageScale) {
    auto base = Fake(u"abcdef");
    base->sideways = {3, 2};
    base->tateChuYoko = {0, 3};
    base->ruby = {0, 2};
    base->rubyString = Fake(u"rr");
    const double sx = 2, sy = 1;
    const auto h = CreateScaledAttributedString(base, sx, sy, 0);
    const auto v = CreateScaledAttributedString(base, sx, sy, 1);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const SAffineMatrix t = base->GetTransform(i);
        EXPECT_EQ(h->GetSize(i), base->GetSize(i));
        EXPECT_EQ(h->GetTransform(i), (SAffineMatrix{2 * t.a, 2 * t.b, 2 * t.tx, t.c, t.d, t.ty}));
        EXPECT_EQ(v->GetSize(i), 2 * base->GetSize(i));
        const bool sideways = i == 3 || i == 4;
        const SAffineMatrix expected = sideways ? SAffineMatrix{t.a / 2, t.b / 2, t.tx / 2, t.c, t.d, t.ty}
                                                : SAffineMatrix{t.a, t.b, t.tx, t.c / 2, t.d / 2, t.ty / 2};
        EXPECT_EQ(v->GetTransform(i), expected);
        EXPECT_EQ(h->GetTracking(i), base->GetTracking(i) * sx);
        // Inside the horizontal run but its last character the space lies across the column.
        EXPECT_EQ(v->GetTracking(i), base->GetTracking(i) * (i < 2 ? sx : sy));
        // The shift follows the line and the offset lies across it, so the two swap factors
        // between horizontal and vertical text.
        EXPECT_EQ(h->GetRubyShift(i).value, base->GetRubyShift(i).value * sx);
        EXPECT_EQ(h->GetRubyOffset(i).value, base->GetRubyOffset(i).value * sy);
        EXPECT_EQ(v->GetRubyShift(i).value, base->GetRubyShift(i).value * sy);
        EXPECT_EQ(v->GetRubyOffset(i).value, base->GetRubyOffset(i).value * sx);
        EXPECT_EQ(v->GetRubyShift(i).range, base->GetRubyShift(i).range);
        EXPECT_EQ(CompareTypefaces(v->GetTypeface(i), base->GetTypeface(i)), 0);
        EXPECT_EQ(v->GetColor(i), base->GetColor(i));
        EXPECT_EQ(v->GetSidewaysRange(i), base->GetSidewaysRange(i));
        EXPECT_EQ(v->GetOutlineWidth(i), base->GetOutlineWidth(i));
    }
    EXPECT_EQ(Text(*v), u"abcdef");
    EXPECT_EQ(v->GetTextBuffer(), base->GetTextBuffer());

    struct Case {
        SAttributedLineSpacing in;
        double horizontal, vertical;
    } spacing[] = {{{0, 3}, 3 * sy, 3 * sx}, {{1, 3}, 3, 3}, {{2, 3}, 3 * sy, 3 * sx}};
    // Kinds 0 and 2 scale across the line, so 3 becomes 3 in horizontal and 6 in vertical text;
    // kind 1 stays 3. The base is changed after both wrappers were made.
    for (const auto& c : spacing) {
        base->lineSpacing = c.in;
        EXPECT_EQ(h->GetLineSpacing(0), (SAttributedLineSpacing{c.in.kind, c.horizontal})) << c.in.kind;
        EXPECT_EQ(v->GetLineSpacing(0), (SAttributedLineSpacing{c.in.kind, c.vertical})) << c.in.kind;
    }

    // The ruby comes back scaled alike; no ruby stays none.
    const auto ruby = v->GetRuby(1);
    EXPECT_EQ(ruby.range, (SRange{0, 2}));
    ASSERT_NE(ruby.ruby, nullptr);
    // The ruby string is wrapped with the same scale and direction, so its size doubles as the
    // vertical base text's does.
    EXPECT_EQ(ruby.ruby->GetSize(1), 2 * base->rubyString->GetSize(1));
    EXPECT_EQ(v->GetRuby(4).ruby, nullptr);
}

// Translation entries are multiplied along with the rest. For the empty string, size 1 times the
// identity leaves the identity.
TEST(AttributedString, TheScaledTransformMultipliesAllSixEntriesBySize) {
    auto base = Fake(u"abc");
    EXPECT_EQ(GetScaledTransform(*base, 2), (SAffineMatrix{12, 6, 24, 3, 24, -24}));
    const auto empty = CreateEmptyAttributedString();
    EXPECT_EQ(GetScaledTransform(*empty, 0), (SAffineMatrix{1, 0, 0, 0, 1, 0}));
}

} // namespace
} // namespace Zantor
