/*
 * Drives the glyph placement strategies and their range helpers with small table-built texts and
 * checks the numbers they leave behind. A test sets the text's attributes, wraps the text in a
 * Pass, seeds the advances directly or through an advance strategy, runs one or more strategies
 * and reads the vectors back. Strategies hand results to each other through the context of that
 * Pass, so order matters: tracking changes advances that already exist, wrapping measures the
 * tracked ones, and tail removal needs both the stored tracking amounts and the final breaks. Many
 * tests repeat each case horizontally and vertically, with the roles of x and y exchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/text/ZTGlyphPlacement.h"

namespace Zantor {
namespace {

using placementtest::Face;
using placementtest::Pass;
using placementtest::SGlyphMetrics;
using placementtest::TableString;
using placementtest::TestTypeface;

// The returned table is shared and still mutable: tests fill its per-character attributes first
// and then hand it to a Pass.
std::shared_ptr<TableString> Text(std::u16string_view text, std::shared_ptr<ZTTypeface> face = Face()) {
    return std::make_shared<TableString>(text, std::move(face));
}

// Framework functions.

TEST(GlyphPlacementFrameworkTest, LinesOverlapping) {
    // A break is the index at which a new line starts. The result holds whole lines, not lines
    // clipped to the range: with breaks 3 and 7, the range {4, 2} yields {3, 4}. A range past the
    // end still finds the last line, but a count of zero finds none, even when breaks exist. A
    // repeated break makes an empty line such as {3, 0}, which a range starting at 3 skips, while
    // a break at 0 adds no empty line in front.
    struct Case {
        std::vector<int32_t> breaks;
        int32_t count;
        SRange range;
        std::vector<SRange> lines;
    };
    const Case cases[] = {
        {{3, 7}, 10, {4, 2}, {{3, 4}}},
        {{3, 7}, 10, {0, 10}, {{0, 3}, {3, 4}, {7, 3}}},
        {{}, 10, {20, 1}, {{0, 10}}},
        {{}, 0, {0, 0}, {}},
        {{3, 7}, 0, {0, 10}, {}},
        {{3, 3}, 6, {0, 6}, {{0, 3}, {3, 0}, {3, 3}}},
        {{3, 3}, 6, {3, 3}, {{3, 3}}},
        {{0}, 4, {0, 4}, {{0, 4}}},
        {{2, 2, 2}, 4, {0, 4}, {{0, 2}, {2, 0}, {2, 0}, {2, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinesOverlapping(c.breaks, c.count, c.range), c.lines) << c.count << ' ' << c.range.start;
}

TEST(GlyphPlacementFrameworkTest, SplitRangeAtLineBreaks) {
    // Here the range itself is cut, so the outer pieces are clipped: {4, 5} covers 4 to 8 and
    // splits at 7 into {4, 3} and {7, 2}. An empty range gives no pieces, and a repeated break
    // gives no empty piece, unlike in LinesOverlapping.
    struct Case {
        std::vector<int32_t> breaks;
        SRange range;
        std::vector<SRange> pieces;
    };
    const Case cases[] = {
        {{}, {2, 3}, {{2, 3}}},
        {{}, {2, 0}, {}},
        {{3, 7}, {0, 10}, {{0, 3}, {3, 4}, {7, 3}}},
        {{3, 7}, {4, 5}, {{4, 3}, {7, 2}}},
        {{3, 7}, {1, 1}, {{1, 1}}},
        {{3, 3}, {0, 5}, {{0, 3}, {3, 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRangeAtLineBreaks(c.breaks, c.range), c.pieces) << c.range.start;
}

TEST(GlyphPlacementFrameworkTest, ScaleOfAffineAndInsertLineBreak) {
    // The expected scale is the first entry plus the third for x and the fifth plus the sixth for
    // y, with the sign kept: 2 + 3 = 5 and 4 + 5 = 9 in the first case, 3 - 1 = 2 for y in the
    // last. The second and fourth entries do not count, as the 7s there show.
    const struct {
        SAffineMatrix m;
        SPointD scale;
    } cases[] = {{{2, 0.5, 3, 0.25, 4, 5}, {5, 9}}, {{1, 0, 0, 0, 1, 0}, {1, 1}}, {{-2, 7, 0, 7, 3, -1}, {-2, 2}}};
    for (const auto& c : cases) EXPECT_EQ(ScaleOfAffine(c.m), c.scale);
    // Insertion keeps the vector sorted and keeps duplicates, because two equal breaks stand for
    // an empty line. It must work in the middle, at the front and past the end.
    ZTLineBreakVector breaks{3, 7};
    InsertLineBreak(breaks, 3);
    InsertLineBreak(breaks, 0);
    InsertLineBreak(breaks, 9);
    EXPECT_EQ(breaks, (ZTLineBreakVector{0, 3, 3, 7, 9}));
}

TEST(GlyphPlacementFrameworkTest, ContextReadsOnlyTheExactType) {
    // Created only when absent, so the test does not depend on whether something earlier in the
    // process has already made the registry.
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    ZTGlyphPlacementContext context;
    // The preset numbers show that a failed read returns false and also leaves the caller's
    // variable as it was.
    SRectD rect{1, 2, 3, 4};
    EXPECT_FALSE(ZTGlyphPlacementKey::GetDrawRect(context, rect));
    EXPECT_EQ(rect, (SRectD{1, 2, 3, 4}));
    ZTGlyphPlacementKey::SetDrawRect(context, SRectD{0, 0, 5, 6});
    EXPECT_TRUE(ZTGlyphPlacementKey::GetDrawRect(context, rect));
    EXPECT_EQ(rect, (SRectD{0, 0, 5, 6}));
    std::shared_ptr<ZTLineBreakVector> breaks;
    EXPECT_FALSE(ZTGlyphPlacementKey::GetLineBreaks(context, breaks));
    // The encyclopedia's typed reads: exact type or absent.
    ZTEncyclopedia e;
    // The value is stored as a signed int, and no read converts it: asking for a double or even an
    // unsigned int reports 0 and leaves the output alone, although 7 would fit both.
    e.SetIntValue(5, 7);
    double d = 2.5;
    EXPECT_EQ(e.GetDoubleValue(5, d), 0);
    EXPECT_EQ(d, 2.5);
    uint32_t u = 9;
    EXPECT_EQ(e.GetUIntValue(5, u), 0);
    EXPECT_EQ(u, 9u);
    e.SetValue(6, 1.25);
    EXPECT_EQ(e.GetDoubleValue(6, d), 1);
    EXPECT_EQ(d, 1.25);
    auto v = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{4});
    e.SetHeapIntVectorValue(8, v);
    std::shared_ptr<std::vector<int32_t>> out;
    EXPECT_EQ(e.GetHeapIntVectorValue(8, out), 1);
    // This compares pointers, not contents, so the read must give back the very vector that was
    // stored.
    EXPECT_EQ(out, v);
    // Key 6 holds a double, so the read fails and the pointer from the earlier read survives.
    EXPECT_EQ(e.GetHeapIntVectorValue(6, out), 0);
    EXPECT_EQ(out, v);
}

// Writes its mark into the advances of glyph 0, so that the order shows.
class Recorder final : public ZTGlyphPlacement {
public:
    // The list is held by reference and shared by several recorders, so it must outlive them.
    Recorder(int mark, std::vector<const void*>& contexts) : m_mark(mark), m_contexts(contexts) {}
    void Place(SRange range, ZTGlyphPlacementContext& context) const override {
        std::shared_ptr<ZTGlyphPointVector> advances;
        // The pointer leads to the vector that the Pass also holds, so the writes below can be
        // read from the test. Glyph 0 is accessed without a check, so the text must not be empty.
        ZTGlyphPlacementKey::GetAdvances(context, advances);
        (*advances)[0].x = (*advances)[0].x * 10 + m_mark;
        (*advances)[0].y += range.length;
        m_contexts.push_back(&context);
    }

private:
    int m_mark;
    std::vector<const void*>& m_contexts;
};

// Each mark is appended as a decimal digit, so x goes 0, 1, 12, 123 and any other order gives
// another number. Each member also adds the range length to y: 3 times 2 is 6.
TEST(GlyphPlacementFrameworkTest, CombinerRunsMembersInOrderOnOneContext) {
    Pass pass(Text(u"ab"));
    std::vector<const void*> contexts;
    auto combiner = CreateGlyphPlacementCombiner();
    std::vector<std::shared_ptr<ZTGlyphPlacement>> members{std::make_shared<Recorder>(1, contexts),
                                                           std::make_shared<Recorder>(2, contexts),
                                                           std::make_shared<Recorder>(3, contexts)};
    combiner->SetPlacements(members);
    // Emptying the caller's vector shows that the combiner keeps its own list and its own share in
    // the members.
    members.clear();
    EXPECT_EQ(combiner->GetPlacements().size(), 3u);
    combiner->Place(SRange{0, 2}, pass.context);
    EXPECT_EQ((*pass.advances)[0].x, 123);
    EXPECT_EQ((*pass.advances)[0].y, 6);
    // Addresses are compared, so passing the members a copy of the context would fail here.
    EXPECT_EQ(contexts, (std::vector<const void*>(3, &pass.context)));
}

// Every strategy leaves an empty text alone.
TEST(GlyphPlacementFrameworkTest, EmptyTextChangesNothing) {
    Pass pass(Text(u""));
    const std::shared_ptr<ZTGlyphPlacement> all[] = {
        CreateGlyphPlacementAdvanceHorizontal(), CreateGlyphPlacementAdvanceVertical(),
        CreateGlyphPlacementAlternateMetricsHorizontal(), CreateGlyphPlacementAlternateMetricsVertical(),
        CreateGlyphPlacementTsumeHorizontal(), CreateGlyphPlacementTsumeVertical(),
        CreateGlyphPlacementTrackingHorizontal(), CreateGlyphPlacementTrackingVertical(),
        CreateGlyphPlacementWrappingHorizontal(), CreateGlyphPlacementWrappingVertical(),
        CreateGlyphPlacementRemoveTailTrackingHorizontal(), CreateGlyphPlacementRemoveTailTrackingVertical(),
        CreateGlyphPlacementRubyJustificationHorizontal(), CreateGlyphPlacementRubyJustificationVertical(),
        CreateGlyphPlacementAlignmentHorizontal(), CreateGlyphPlacementAlignmentVertical(),
        CreateGlyphPlacementAlignmentInDrawRectHorizontal(), CreateGlyphPlacementAlignmentInDrawRectVertical(),
        CreateGlyphPlacementLineAdvanceHorizontal(), CreateGlyphPlacementLineAdvanceVertical(),
        CreateGlyphPlacementLineAdvanceRubyHorizontal(), CreateGlyphPlacementLineAdvanceRubyVertical()};
    // All strategies run on the same Pass, so anything one of them added would still be there at
    // the end. The breaks are checked too, since wrapping could otherwise insert one at index 0.
    for (const auto& p : all) pass.Run(p);
    EXPECT_TRUE(pass.advances->empty());
    EXPECT_TRUE(pass.breaks->empty());
}

// Advances and line advances.

TEST(GlyphPlacementAdvanceTest, HorizontalAdvanceKeepsOnlyX) {
    auto s = Text(u"ab");
    // The off-diagonal entries 0.3 and 0.2 must not leak into y, and the scale of 1 leaves the
    // first glyph's advance equal to that of the untransformed second one.
    s->transform = {{1, 0.3, 0, 0.2, 1, 0}};
    Pass pass(s);
    pass.Run(CreateGlyphPlacementAdvanceHorizontal());
    EXPECT_EQ((*pass.advances)[0], (SPointD{10, 0}));
    EXPECT_EQ((*pass.advances)[1], (SPointD{10, 0}));
}

TEST(GlyphPlacementAdvanceTest, VerticalAdvanceOfRunsAndSidewaysGlyphs) {
    SGlyphMetrics m;
    m.advance = {600, 0};
    m.verticalAdvance = {0, 1100};
    auto s = Text(u"abcde", Face(m));
    s->size = {6, 10, 8, 10, 10};
    s->tateChuYoko = {{0, 3}};
    s->sideways = {{4, 1}};
    Pass pass(s);
    pass.Run(CreateGlyphPlacementAdvanceVertical());
    // Glyphs 0 to 2 form a run that advances once, at its last glyph, by its largest size: 10 out
    // of 6, 10 and 8. The upright glyph takes the vertical advance, 1100 / 1000 * 10 = 11, and the
    // sideways one the horizontal advance, 600 / 1000 * 10 = 6.
    EXPECT_EQ(pass.AdvancesAlong(true), (std::vector<double>{0, 0, 10, 11, 6}));
    for (const SPointD& a : *pass.advances) EXPECT_EQ(a.x, 0);
}

TEST(GlyphPlacementAdvanceTest, LinesStackByExtentAndSpacing) {
    // The second baseline is the first line's extent 10, plus a gap, plus its own extent 12. Kind
    // 1 is a percentage of the earlier line: 150 adds half of 10, giving 27. Kind 2 is the gap
    // itself: 4 gives 26, and -20 is held at -10, giving 12, so a line cannot start before the one
    // above it. The unknown kind 7 adds nothing. With an empty line between, a gap of 4 counts
    // twice: 10 + 4 + 4 + 12 = 30.
    struct Case {
        SAttributedLineSpacing spacing;
        std::vector<int32_t> breaks;
        std::vector<double> baselines;
    };
    const Case cases[] = {
        {{0, 0}, {1}, {10, 22}},
        {{1, 150}, {1}, {10, 27}},
        {{2, 4}, {1}, {10, 26}},
        {{2, -20}, {1}, {10, 12}},
        {{7, 3}, {1}, {10, 22}},
        // An empty line between: nothing for kinds 0 and 1, the gap for kind 2, never a negative one.
        {{0, 0}, {1, 1}, {10, 22}},
        {{1, 150}, {1, 1}, {10, 27}},
        {{2, 4}, {1, 1}, {10, 30}},
        {{2, -4}, {1, 1}, {10, 18}},
    };
    for (const bool vertical : {false, true})
        for (const Case& c : cases) {
            // The two glyphs differ in size so that a gap taken from the wrong line shows: half of
            // 12 would give 28 instead of 27.
            auto s = Text(u"ab");
            s->size = {10, 12};
            s->lineSpacing = {c.spacing, c.spacing};
            Pass pass(s, {0, 0, 100, 100}, c.breaks);
            pass.Run(vertical ? CreateGlyphPlacementLineAdvanceVertical()
                              : CreateGlyphPlacementLineAdvanceHorizontal());
            for (size_t k = 0; k < 2; ++k) {
                if (!vertical) {
                    EXPECT_EQ((*pass.positions)[k].y, c.baselines[k]) << c.spacing.kind << ' ' << c.spacing.value;
                    continue;
                }
                // Columns stack leftward; their centre lies half the extent left of their right edge.
                const double right = k == 0 ? 0 : c.baselines[1] - 12;
                // The table lists horizontal baselines, so the column's right edge is recovered by
                // subtracting its extent. With no spacing the second column starts at 22 - 12 = 10
                // and its centre is at -(10 + 6) = -16.
                const double extent = k == 0 ? 10 : 12;
                EXPECT_EQ((*pass.positions)[k].x, -(right + extent * 0.5)) << c.spacing.kind << ' ' << c.spacing.value;
            }
        }
}

TEST(GlyphPlacementAdvanceTest, ColumnsOfEqualWidth) {
    auto s = Text(u"abc");
    Pass pass(s, {0, 0, 100, 100}, {1, 2});
    pass.Run(CreateGlyphPlacementLineAdvanceVertical());
    EXPECT_EQ((*pass.positions)[0].x, -5);
    EXPECT_EQ((*pass.positions)[1].x, -15);
    EXPECT_EQ((*pass.positions)[2].x, -25);
}

TEST(GlyphPlacementAdvanceTest, RubyLinesMakeRoomForTheirRubies) {
    for (const bool vertical : {false, true}) {
        auto ruby = Text(u"rr");
        ruby->defaultSize = 5;
        auto s = Text(u"abc");
        s->lineSpacing = {{2, 0}, {1, 100}, {2, 0}};
        s->rubies = {{{0, 1}, ruby}};
        Pass pass(s, {0, 0, 100, 100}, {1, 2});
        pass.Run(vertical ? CreateGlyphPlacementLineAdvanceRubyVertical()
                          : CreateGlyphPlacementLineAdvanceRubyHorizontal());
        // Room for the ruby pushes horizontal lines down but columns to the left, hence the
        // negative sign.
        const double sign = vertical ? -1 : 1;
        for (size_t k = 0; k < 3; ++k) {
            const double moved = vertical ? (*pass.positions)[k].x : (*pass.positions)[k].y;
            EXPECT_EQ(moved, k == 1 ? 0 : sign * 5) << vertical << ' ' << k;
        }
    }
}

// A ruby shorter than its base is measured by its own characters; an empty ruby measures nothing.
TEST(GlyphPlacementAdvanceTest, RubyShorterThanItsBase) {
    auto ruby = Text(u"r");
    ruby->defaultSize = 6;
    auto empty = Text(u"");
    auto s = Text(u"abcd");
    s->lineSpacing = {{2, 0}, {2, 0}, {2, 0}, {2, 0}};
    s->rubies = {{{0, 3}, ruby}, {{3, 1}, empty}};
    Pass pass(s);
    pass.Run(CreateGlyphPlacementLineAdvanceRubyHorizontal());
    // Without breaks the four glyphs share one line, so all of them move by the one-character
    // ruby's 6, including the last, whose own ruby is empty.
    for (const SPointD& p : *pass.positions) EXPECT_EQ(p.y, 6);
}

// A base text after a surrogate pair: its character range is converted to glyphs, so the walk does not
// skip the next ruby.
TEST(GlyphPlacementAdvanceTest, RubyBaseAfterSurrogatePairIsConvertedToGlyphs) {
    for (const bool vertical : {false, true}) {
        auto wide = Text(u"w");
        wide->defaultSize = 5;
        auto tall = Text(u"t");
        tall->defaultSize = 8;
        // U+2000B, then y and z: units 0-1, 2, 3; glyphs 0, 1, 2.
        auto s = Text(u"\U0002000Byz");
        // Attributes are indexed by UTF-16 unit, so four entries are needed for three glyphs.
        s->lineSpacing = std::vector<SAttributedLineSpacing>(4, {2, 0});
        // Read as glyphs, the base {0, 3} would cover the whole text and the walk would end before
        // the second ruby, leaving a shift of 5 instead of 8.
        s->rubies = {{{0, 3}, wide}, {{3, 1}, tall}};
        Pass pass(s);
        ASSERT_EQ(pass.count, 3);
        pass.Run(vertical ? CreateGlyphPlacementLineAdvanceRubyVertical()
                          : CreateGlyphPlacementLineAdvanceRubyHorizontal());
        for (const SPointD& p : *pass.positions) EXPECT_EQ(vertical ? p.x : p.y, vertical ? -8 : 8);
    }
}

// Alignment and ruby justification.

TEST(GlyphPlacementAlignmentTest, AlignsAgainstTheDrawRectangle) {
    // The shift comes from the free space, 100 minus the line length: half of it for alignment 1,
    // all of it for 2, none for 0 or an unknown value. A line that is too long gives a negative
    // shift, (100 - 130) / 2 = -15, and so sticks out on both sides.
    struct Case {
        int32_t alignment;
        double length;
        double shift;
    };
    const Case cases[] = {{0, 60, 0}, {1, 60, 20}, {2, 60, 40}, {5, 60, 0}, {1, 130, -15}, {2, 130, -30}};
    for (const bool vertical : {false, true})
        for (const Case& c : cases) {
            auto s = Text(u"ab");
            s->alignment = {c.alignment, 1};
            // The rectangle starts at 10, not 0, so a shift that wrongly included its origin would
            // be off by 10.
            Pass pass(s, vertical ? SRectD{0, 10, 50, 110} : SRectD{10, 0, 110, 50});
            if (vertical) pass.SetAdvancesY({c.length / 2, c.length / 2});
            else pass.SetAdvancesX({c.length / 2, c.length / 2});
            pass.Run(vertical ? CreateGlyphPlacementAlignmentVertical() : CreateGlyphPlacementAlignmentHorizontal());
            // Both glyphs get the same shift: positions hold the displacement of the line, not a
            // running pen position.
            for (const SPointD& p : *pass.positions) {
                EXPECT_EQ(vertical ? p.y : p.x, c.shift) << c.alignment << ' ' << c.length;
                EXPECT_EQ(vertical ? p.x : p.y, 0);
            }
        }
}

TEST(GlyphPlacementAlignmentTest, AlignsWithinTheLongestLine) {
    for (const bool vertical : {false, true}) {
        auto s = Text(u"abc");
        s->alignment = {1, 1, 1};
        // The rectangle is far larger than the text and must have no influence. The first line is
        // 40 + 40 = 80 long and sets the measure, so the second is centred by (80 - 50) / 2 = 15.
        Pass pass(s, {0, 0, 1000, 1000}, {2});
        const std::vector<double> lengths{40, 40, 50};
        if (vertical) pass.SetAdvancesY(lengths);
        else pass.SetAdvancesX(lengths);
        pass.Run(vertical ? CreateGlyphPlacementAlignmentInDrawRectVertical()
                          : CreateGlyphPlacementAlignmentInDrawRectHorizontal());
        const auto along = [&](size_t k) { return vertical ? (*pass.positions)[k].y : (*pass.positions)[k].x; };
        EXPECT_EQ(along(0), 0);
        EXPECT_EQ(along(1), 0);
        EXPECT_EQ(along(2), 15);
    }
    // Lines of no length measure against the smallest normal double.
    for (const int32_t alignment : {1, 2}) {
        auto s = Text(u"ab");
        s->alignment = {alignment, alignment};
        Pass pass(s);
        pass.Run(CreateGlyphPlacementAlignmentInDrawRectHorizontal());
        // Half of this value is subnormal but still exactly representable, so exact comparison
        // works. A measure starting from zero would give 0 in both cases.
        EXPECT_EQ((*pass.positions)[0].x, alignment == 1 ? 2.2250738585072014e-308 * 0.5 : 2.2250738585072014e-308);
    }
}

TEST(GlyphPlacementAlignmentTest, RubyJustificationSpreadsOverTheBase) {
    // The glyphs measure 30 in a base of 60, which leaves 30. Mode 100 divides it by the 2 inner
    // gaps, giving 15; mode 101 by 4, giving 7.5; mode 102 by 3, giving 10. Other modes add
    // nothing. Mode 100 also squeezes an overlong ruby: (50 - 80) / 3 = -10. A single glyph has no
    // inner gap, so it keeps its advance and there is no division by zero.
    struct Case {
        int32_t mode;
        std::vector<double> advances;
        double base;
        double gap;
        double centredShift;  // after centring in the base
    };
    const Case cases[] = {
        {100, {10, 10, 10}, 60, 15, 0}, {101, {10, 10, 10}, 60, 7.5, 7.5}, {102, {10, 10, 10}, 60, 10, 5},
        {100, {20, 20, 20, 20}, 50, -10, 0}, {0, {20, 20, 20, 20}, 50, 0, -15}, {9, {10, 10, 10}, 60, 0, 15},
        {100, {10}, 60, 0, 25},
    };
    for (const bool vertical : {false, true})
        for (const Case& c : cases) {
            std::u16string text(c.advances.size(), u'r');
            auto s = Text(text);
            s->rubyJustification = std::vector<int32_t>(text.size(), c.mode);
            s->alignment = std::vector<int32_t>(text.size(), 1);
            // The side across the text is huge, so measuring the wrong side of the rectangle would
            // produce enormous gaps.
            Pass pass(s, vertical ? SRectD{0, 0, 2147483647, c.base} : SRectD{0, 0, c.base, 2147483647});
            if (vertical) pass.SetAdvancesY(c.advances);
            else pass.SetAdvancesX(c.advances);
            pass.Run(vertical ? CreateGlyphPlacementRubyJustificationVertical()
                              : CreateGlyphPlacementRubyJustificationHorizontal());
            const auto got = pass.AdvancesAlong(vertical);
            // The last glyph never receives a gap, otherwise the line would end in blank space and
            // centring would be off.
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_EQ(got[k], c.advances[k] + (k + 1 < got.size() ? c.gap : 0)) << c.mode << ' ' << k;
            // Centring must come second because it measures the widened advances. For mode 101
            // they add up to 30 + 2 * 7.5 = 45, leaving (60 - 45) / 2 = 7.5 before the text.
            pass.Run(vertical ? CreateGlyphPlacementAlignmentVertical() : CreateGlyphPlacementAlignmentHorizontal());
            EXPECT_EQ(vertical ? (*pass.positions)[0].y : (*pass.positions)[0].x, c.centredShift) << c.mode;
        }
}

// Tracking, wrapping and tail tracking.

TEST(GlyphPlacementTrackingTest, NegativeTrackingStopsAtZeroAndIsTakenBack) {
    for (const bool vertical : {false, true}) {
        auto s = Text(u"a");
        s->tracking = {-15};
        Pass pass(s);
        if (vertical) pass.SetAdvancesY({10});
        else pass.SetAdvancesX({10});
        pass.Run(vertical ? CreateGlyphPlacementTrackingVertical() : CreateGlyphPlacementTrackingHorizontal());
        EXPECT_EQ(pass.AdvancesAlong(vertical)[0], 0);
        std::shared_ptr<std::vector<double>> amounts;
        ASSERT_TRUE(ZTGlyphPlacementKey::GetTrackingAmounts(pass.context, amounts));
        // What is stored is the step actually applied, -10, not the requested -15. Removal
        // subtracts it, 0 + 10 = 10, whereas the requested value would bring back 15.
        EXPECT_EQ(*amounts, (std::vector<double>{-10}));
        pass.Run(vertical ? CreateGlyphPlacementRemoveTailTrackingVertical()
                          : CreateGlyphPlacementRemoveTailTrackingHorizontal());
        EXPECT_EQ(pass.AdvancesAlong(vertical)[0], 10);
    }
}

TEST(GlyphPlacementTrackingTest, LineFeedTakesNoTrackingAndEndsTheLine) {
    for (const bool vertical : {false, true}) {
        auto s = Text(u"ab\ncd");
        s->tracking = std::vector<double>(5, 2);
        Pass pass(s, {0, 0, 100, 100}, {3});
        pass.Run(vertical ? CreateGlyphPlacementAdvanceVertical() : CreateGlyphPlacementAdvanceHorizontal());
        pass.Run(vertical ? CreateGlyphPlacementTrackingVertical() : CreateGlyphPlacementTrackingHorizontal());
        // The line feed keeps its advance of 0 in spite of its tracking of 2.
        EXPECT_EQ(pass.AdvancesAlong(vertical), (std::vector<double>{12, 12, 0, 12, 12}));
        pass.Run(vertical ? CreateGlyphPlacementRemoveTailTrackingVertical()
                          : CreateGlyphPlacementRemoveTailTrackingHorizontal());
        // On the first line removal passes over the line feed at index 2 and takes the step back
        // from glyph 1. The second line ends at glyph 4.
        EXPECT_EQ(pass.AdvancesAlong(vertical), (std::vector<double>{12, 10, 0, 12, 10}));
    }
}

TEST(GlyphPlacementTrackingTest, VerticalRunIsTrackedOnceAtItsLastGlyph) {
    auto s = Text(u"abcd");
    s->tracking = {1, 2, 3, 4};
    s->tateChuYoko = {{0, 3}};
    Pass pass(s);
    pass.SetAdvancesY({0, 0, 10, 10});
    pass.Run(CreateGlyphPlacementTrackingVertical());
    // The run takes the tracking of its last glyph only, 10 + 3 = 13, not the sum of its three
    // values.
    EXPECT_EQ(pass.AdvancesAlong(true), (std::vector<double>{0, 0, 13, 14}));
    // The run is also the last visible unit of its line: removal takes back its last glyph's step.
    *pass.breaks = {3};
    // The new break leaves the fourth glyph alone on the second line, so it ends a line as well
    // and loses its step of 4.
    pass.Run(CreateGlyphPlacementRemoveTailTrackingVertical());
    EXPECT_EQ(pass.AdvancesAlong(true), (std::vector<double>{0, 0, 10, 10}));
}

TEST(GlyphPlacementTrackingTest, WrappingBreaksBeforeWhatDoesNotFit) {
    // The room is 100, and a line that fills it exactly still fits, as 40 + 60 does. A glyph wider
    // than the room gets a break before it even at the start of a line. That gives a break at 0
    // for {120, 30}, and a second break at 2, hence an empty line, when a hard break already
    // stands there.
    struct Case {
        std::vector<double> advances;
        std::vector<int32_t> hardBreaks;
        std::vector<int32_t> breaks;
    };
    const Case cases[] = {
        {{40, 40, 40}, {}, {2}},
        {{40, 60, 40}, {}, {2}},
        {{120, 30}, {}, {0, 1}},
        {{10, 20, 120, 30}, {2}, {2, 2, 3}},
        {{50, 50, 50, 50, 50}, {}, {2, 4}},
    };
    for (const bool vertical : {false, true})
        for (const Case& c : cases) {
            auto s = Text(std::u16string(c.advances.size(), u'a'));
            // Starting at 5 and ending at 105 shows that the side's length is the limit, not its
            // end coordinate.
            Pass pass(s, vertical ? SRectD{0, 5, 40, 105} : SRectD{5, 0, 105, 40}, c.hardBreaks);
            if (vertical) pass.SetAdvancesY(c.advances);
            else pass.SetAdvancesX(c.advances);
            pass.Run(vertical ? CreateGlyphPlacementWrappingVertical() : CreateGlyphPlacementWrappingHorizontal());
            EXPECT_EQ(*pass.breaks, c.breaks) << vertical << ' ' << c.advances.size();
        }
}

TEST(GlyphPlacementTrackingTest, WrappingKeepsARubyBaseTogether) {
    for (const bool vertical : {false, true}) {
        auto s = Text(u"abcde");
        // Without the ruby the break would fall inside the base, at glyph 2, since 50 + 30 fits
        // and another 30 does not.
        s->rubies = {{{1, 3}, Text(u"r")}};
        Pass pass(s, vertical ? SRectD{0, 0, 40, 100} : SRectD{0, 0, 100, 40});
        const std::vector<double> advances{50, 30, 30, 30, 20};
        if (vertical) pass.SetAdvancesY(advances);
        else pass.SetAdvancesX(advances);
        pass.Run(vertical ? CreateGlyphPlacementWrappingVertical() : CreateGlyphPlacementWrappingHorizontal());
        // The base (90) overflows after 50 and moves whole; then 90 + 20 overflows.
        EXPECT_EQ(*pass.breaks, (ZTLineBreakVector{1, 4}));
    }
}

TEST(GlyphPlacementTrackingTest, WrappingConvertsARubyBaseAfterASurrogatePair) {
    // U+2000B, x, then the base "bc": glyphs 0, 1, 2, 3; the base is units 3-4, glyphs 2-3.
    auto s = Text(u"\U0002000Bxbc");
    s->rubies = {{{3, 2}, Text(u"r")}};
    Pass pass(s);
    ASSERT_EQ(pass.count, 4);
    pass.SetAdvancesX({30, 30, 30, 30});
    pass.Run(CreateGlyphPlacementWrappingHorizontal());
    // The base needs 60 after the 60 already on the line and moves whole to the next. Taking unit
    // 3 for a glyph index would point at the base's second character and allow a break between the
    // two.
    EXPECT_EQ(*pass.breaks, (ZTLineBreakVector{2}));
}

// After tracking (clamped or not) and removal, the last visible glyph of every line has its untracked
// advance again.
TEST(GlyphPlacementTrackingTest, RemovalRestoresTheLastVisibleGlyphOfEveryLine) {
    // The fixed seed makes all trials repeatable. Tracking reaches down to -20 against advances
    // from 0 to 30, so both clamped and unclamped steps are covered.
    std::mt19937 rng(2476);
    std::uniform_real_distribution<double> advance(0, 30), tracking(-20, 10);
    std::uniform_int_distribution<int> letter(0, 6);
    for (const bool vertical : {false, true})
        for (int trial = 0; trial < 40; ++trial) {
            std::u16string text;
            std::vector<int32_t> hardBreaks;
            for (int i = 0; i < 24; ++i) {
                // One draw in seven is a line feed. The rest are single-unit letters, so text
                // indices and glyph indices agree in the checks below.
                const int l = letter(rng);
                text += l == 0 ? u'\n' : char16_t(u'a' + l);
                if (l == 0) hardBreaks.push_back(i + 1);
            }
            // A line feed at the very end would leave a break equal to the glyph count, with no
            // glyph after it.
            if (!hardBreaks.empty() && hardBreaks.back() == int32_t(text.size())) hardBreaks.pop_back();
            auto s = Text(text);
            for (size_t i = 0; i < text.size(); ++i) s->tracking.push_back(tracking(rng));
            Pass pass(s, {0, 0, 80, 80}, hardBreaks);
            std::vector<double> before;
            // Line feeds get no advance, as the advance strategies would give them.
            for (size_t i = 0; i < text.size(); ++i) before.push_back(text[i] == u'\n' ? 0 : advance(rng));
            if (vertical) pass.SetAdvancesY(before);
            else pass.SetAdvancesX(before);
            // The order matters: wrapping has to measure tracked advances, and removal can find
            // the last glyph of a line only once wrapping has added its breaks.
            pass.Run(vertical ? CreateGlyphPlacementTrackingVertical() : CreateGlyphPlacementTrackingHorizontal());
            pass.Run(vertical ? CreateGlyphPlacementWrappingVertical() : CreateGlyphPlacementWrappingHorizontal());
            pass.Run(vertical ? CreateGlyphPlacementRemoveTailTrackingVertical()
                              : CreateGlyphPlacementRemoveTailTrackingHorizontal());
            const auto after = pass.AdvancesAlong(vertical);
            for (const SRange& line : LinesOverlapping(*pass.breaks, pass.count, {0, pass.count})) {
                int32_t last = line.start + line.length - 1;
                while (last >= line.start && text[size_t(last)] == u'\n') --last;
                // Empty lines and lines made only of line feeds have no visible glyph to compare.
                if (last < line.start) continue;
                // Adding a step and taking it away again can round, so the comparison allows a
                // small tolerance.
                EXPECT_NEAR(after[size_t(last)], before[size_t(last)], 1e-9) << vertical << ' ' << trial << ' ' << last;
            }
        }
}

// Tsume and alternate metrics.

TEST(GlyphPlacementTsumeTest, TakesItsShareOfTheSpaceBesideTheInk) {
    // The glyph has 2 of free space on each side. A ratio of 0.5 moves it back by 1 and removes
    // half of both, 10 - 2 = 8, while a negative ratio widens it to 12. A tiny ratio counts as
    // none. An existing offset of 1 makes the spaces 3 and 1, so the offset becomes 1 - 1.5 = -0.5
    // and the advance is still 8.
    struct Case {
        double ratio;
        double offsetBefore;
        double offset;
        double advance;
    };
    // Advance 10, ink from 2 to 8.
    const Case cases[] = {
        {0.5, 0, -1, 8}, {1e-9, 0, 0, 10}, {-0.5, 0, 1, 12}, {0.5, 1, -0.5, 8}, {1, 0, -2, 6},
    };
    SGlyphMetrics m;
    m.box = {200, -100, 800, 700};
    for (const Case& c : cases) {
        auto s = Text(u"a", Face(m));
        s->tsume = {c.ratio};
        Pass pass(s);
        // Tsume derives the space after the ink from the advance, so the advance has to be there
        // first.
        pass.Run(CreateGlyphPlacementAdvanceHorizontal());
        (*pass.offsets)[0].x = c.offsetBefore;
        pass.Run(CreateGlyphPlacementTsumeHorizontal());
        EXPECT_DOUBLE_EQ((*pass.offsets)[0].x, c.offset) << c.ratio;
        EXPECT_DOUBLE_EQ((*pass.advances)[0].x, c.advance) << c.ratio;
    }
}

TEST(GlyphPlacementTsumeTest, VerticalUprightSidewaysAndRuns) {
    // Vertical advance 10, space above 1, ink 8 high, so 1 below; on its side the ink runs 2 to 8 of 10.
    SGlyphMetrics m;
    m.box = {200, -100, 800, 700};
    m.verticalOrigin = {0, 100};
    auto s = Text(u"abc", Face(m));
    s->tsume = {0.5, 0.5, 0.5};
    s->sideways = {{1, 1}};
    s->tateChuYoko = {{2, 1}};
    Pass pass(s);
    pass.SetAdvancesY({10, 10, 10});
    pass.Run(CreateGlyphPlacementTsumeVertical());
    // Upright, half of the 1 above goes into the offset and half of both spaces out of the
    // advance: 10 - 1 = 9. The sideways glyph has 2 on each side, giving -1 and 8. The glyph in a
    // run is left alone.
    EXPECT_DOUBLE_EQ((*pass.offsets)[0].y, -0.5);
    EXPECT_DOUBLE_EQ((*pass.advances)[0].y, 9);
    EXPECT_DOUBLE_EQ((*pass.offsets)[1].y, -1);
    EXPECT_DOUBLE_EQ((*pass.advances)[1].y, 8);
    EXPECT_EQ((*pass.offsets)[2].y, 0);
    EXPECT_EQ((*pass.advances)[2].y, 10);
    for (const SPointD& o : *pass.offsets) EXPECT_EQ(o.x, 0);
}

TEST(GlyphPlacementTsumeTest, AlternateMetricsHalveFullWidthPunctuation) {
    // Which half goes depends on where the mark sits in its cell: an opening bracket or quote
    // loses the half before it and shifts by -6, a comma or closing bracket loses the half after
    // it, and the middle dot loses a quarter on each side, shifting by -3. Ordinary letters stay
    // as they are.
    struct Case {
        char16_t character;
        // At 991.6 the bracket no longer counts as full width and keeps its 11.8992, so halving
        // depends on the measured advance and not just on the character.
        double advanceUnits;  // per 1000, at size 12
        double offset;
        double advance;
    };
    const Case cases[] = {
        {u'\u300C', 1000, -6, 6},  {u'\u300C', 991.6, 0, 11.8992}, {u'\u3001', 1000, 0, 6},
        {u'\u30FB', 1000, -3, 6},  {u'\uFF09', 1000, 0, 6},         {u'\u201C', 1000, -6, 6},
        {u'a', 1000, 0, 12},
    };
    for (const bool vertical : {false, true})
        for (const Case& c : cases) {
            SGlyphMetrics m;
            m.advance = {c.advanceUnits, 0};
            m.verticalAdvance = {0, c.advanceUnits};
            auto s = Text(std::u16string(1, c.character), Face(m));
            s->defaultSize = 12;
            Pass pass(s);
            pass.Run(vertical ? CreateGlyphPlacementAdvanceVertical() : CreateGlyphPlacementAdvanceHorizontal());
            pass.Run(vertical ? CreateGlyphPlacementAlternateMetricsVertical()
                              : CreateGlyphPlacementAlternateMetricsHorizontal());
            const SPointD o = (*pass.offsets)[0], a = (*pass.advances)[0];
            EXPECT_DOUBLE_EQ(vertical ? o.y : o.x, c.offset) << int(c.character) << ' ' << vertical;
            EXPECT_DOUBLE_EQ(vertical ? a.y : a.x, c.advance) << int(c.character) << ' ' << vertical;
        }
}

TEST(GlyphPlacementTsumeTest, VerticalAlternateMetricsSkipRunsAndMeasureSidewaysGlyphsAcross) {
    SGlyphMetrics m;
    m.advance = {1000, 0};
    m.verticalAdvance = {0, 500};
    // A closing bracket in a run, then one upright (vertical advance only half an em), then one sideways.
    auto s = Text(u"\u300D\u300D\u300D", Face(m));
    s->defaultSize = 12;
    s->tateChuYoko = {{0, 1}};
    s->sideways = {{2, 1}};
    Pass pass(s);
    pass.SetAdvancesY({12, 6, 12});
    pass.Run(CreateGlyphPlacementAlternateMetricsVertical());
    // The glyph in the run keeps 12. The upright one measures only 500 of 1000 vertically, so it
    // is not halved again to 3. The sideways one is judged by its horizontal advance of 1000 and
    // drops from 12 to 6.
    EXPECT_EQ(pass.AdvancesAlong(true), (std::vector<double>{12, 6, 6}));
}

} // namespace
} // namespace Zantor
