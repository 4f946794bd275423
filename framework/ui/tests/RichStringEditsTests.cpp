// Text edits of attributed text: runs growing, moving, shrinking and joining with the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ui/text/ZTRichString.h"
#include "RichTestKit.h"

using namespace Zantor;
using namespace richtest;

namespace {

// Where a run lies and whether it may join its neighbour. The run's value is left out, so equal
// spans say nothing about equal attributes; tests that care about the value read it separately.
struct Span {
    int32_t start, length, joinable;
    friend bool operator==(const Span&, const Span&) = default;
};

// Lets gtest print a failed comparison as {start,length,joinable}.
std::ostream& operator<<(std::ostream& os, const Span& r) {
    return os << "{" << r.start << "," << r.length << "," << r.joinable << "}";
}

std::vector<Span> Spans(const ZTData& list) {
    std::vector<Span> out;
    for (const RunView& r : Runs(list)) out.push_back(Span{r.start, r.length, r.joinable});
    return out;
}

// Records of the same style compare equal and can join; different styles keep touching runs apart.
SRichCharacterAttributes Attributes(uint16_t style) {
    SRichCharacterAttributes a;
    a.flags = style;
    a.SetFaceName(ZTString("DejaVu Sans"));
    return a;
}

// Each digit is its own index, so the text after an edit shows which units moved or went.
const std::u16string kTen = u"0123456789";

} // namespace

TEST(RichStringEdits, TypingAtTheEndOfARunGrowsItOnlyForKindsThatGrow) {
    ZTRichString r = Text(kTen);
    r.SetCharacterAttributesRun(SRange{0, 5}, 2, Attributes(1));
    // A paragraph run is widened to the paragraph it touches, so the empty range at 0 covers all
    // ten units.
    r.SetParagraphAlignmentRun(SRange{0, 0}, 2, 2);
    r.SetTextValueRun(SRange{0, 5}, 2, SRichTextValue());
    // Cuts the widened run back to {0,5}, so that it ends at the insertion point like the other
    // two. Left at ten units, the typing would fall inside it and show nothing about growth at the
    // end.
    ZTRichString::RemoveRunRange(r.GetParagraphAlignmentRuns(), SRange{5, 10}, false, false);
    ASSERT_EQ(Spans(r.GetParagraphAlignmentRuns()), (std::vector<Span>{{0, 5, 1}}));
    // Position 5 is the end of all three runs. The character run grows to 7 units, the text value
    // run stays at 5, and the paragraph run ends up over all 12.
    r.InsertText(5, u"ab", 2);
    EXPECT_EQ(Spans(r.GetCharacterAttributesRuns()), (std::vector<Span>{{0, 7, 1}}));
    EXPECT_EQ(Spans(r.GetTextValueRuns()), (std::vector<Span>{{0, 5, 1}}));
    // The paragraph run did not grow, but widening took it over the paragraph's new units.
    EXPECT_EQ(Spans(r.GetParagraphAlignmentRuns()), (std::vector<Span>{{0, 12, 1}}));
}

// Mode 2 stores a joinable run and mode 0 one that is not. The two styles differ, so the runs stay
// separate in either case and only the growth of the first one varies.
TEST(RichStringEdits, ARunStoredWithModeZeroStopsItsNeighbourFromGrowing) {
    for (int32_t mode : {2, 0}) {
        ZTRichString r = Text(kTen);
        r.SetCharacterAttributesRun(SRange{0, 5}, 2, Attributes(1));
        r.SetCharacterAttributesRun(SRange{5, 3}, mode, Attributes(2));
        r.InsertText(5, u"ab", 2);
        // Two units typed at 5 move the second run from 5 to 7 in both cases. With mode 2 the
        // first run takes them and becomes {0,7}; with mode 0 it stays {0,5}, and units 5 and 6
        // belong to no run.
        const std::vector<Span> expected = mode == 2 ? std::vector<Span>{{0, 7, 1}, {7, 3, 1}}
                                                     : std::vector<Span>{{0, 5, 1}, {7, 3, 0}};
        EXPECT_EQ(Spans(r.GetCharacterAttributesRuns()), expected) << mode;
        SRichCharacterAttributes a;
        // Unit 6 is the second typed one, so it has attributes only if the first run grew.
        EXPECT_EQ(r.GetCharacterAttributes(6, a) != 0, mode == 2) << mode;
    }
}

// An empty run holds the attribute chosen at the caret for what is typed next. It becomes {3,2},
// not joinable, while the run at 6 only moves on by the two units to 8.
TEST(RichStringEdits, EmptyRunAtTheCaretTakesTypedUnits) {
    ZTRichString r = Text(kTen);
    r.SetUnderlineRun(SRange{3, 0}, 2, 1);
    r.SetUnderlineRun(SRange{6, 2}, 2, 1);
    r.InsertText(3, u"xy", 2);
    EXPECT_EQ(Spans(r.GetUnderlineRuns()), (std::vector<Span>{{3, 2, 0}, {8, 2, 1}}));
}

TEST(RichStringEdits, DeletingARunsUnitsKeepsAnEmptyRunButReplacingDoesNot) {
    ZTRichString r = Text(kTen);
    r.SetCharacterAttributesRun(SRange{2, 3}, 2, Attributes(1));
    // Copied before the deletion, so both edits start from the same run {2,3}.
    ZTRichString replaced(r);
    r.DeleteText(SRange{2, 3});
    EXPECT_EQ(Spans(r.GetCharacterAttributesRuns()), (std::vector<Span>{{2, 0, 1}}));
    SRichCharacterAttributes a;
    // The emptied run still answers at position 2 when the last argument is true, so text typed
    // there can take up the deleted text's attributes.
    EXPECT_NE(r.GetCharacterAttributes(2, a, nullptr, true), 0);
    // Three units give way to two: the run shrinks from {2,3} to {2,2} and stays over the new
    // text.
    replaced.ReplaceText(SRange{2, 3}, u"ab", 2);
    EXPECT_EQ(replaced.GetText().GetView(), std::u16string_view(u"01ab56789"));
    EXPECT_EQ(Spans(replaced.GetCharacterAttributesRuns()), (std::vector<Span>{{2, 2, 1}}));
}

TEST(RichStringEdits, DeletingABreakLeavesTheFirstParagraphsValue) {
    ZTRichString r = Text(u"abc\ndef");
    r.SetParagraphAlignmentRun(SRange{0, 0}, 2, 0);
    r.SetParagraphAlignmentRun(SRange{5, 0}, 2, 2);
    // A break belongs to the paragraph it ends, so "abc" and its break make {0,4} and "def" makes
    // {4,3}.
    ASSERT_EQ(Spans(r.GetParagraphAlignmentRuns()), (std::vector<Span>{{0, 4, 1}, {4, 3, 1}}));
    // Without the break at 3 the six units left are one paragraph and can hold only one alignment.
    // The first paragraph's 0 spreads over the second one's 2.
    r.DeleteText(SRange{3, 1});
    EXPECT_EQ(Spans(r.GetParagraphAlignmentRuns()), (std::vector<Span>{{0, 6, 1}}));
    // Starts at a value neither run holds, so the 0 checked below must have come from the run.
    int v = -1;
    EXPECT_EQ(r.GetParagraphAlignmentRun(5, v), 2);
    EXPECT_EQ(v, 0);
}

TEST(RichStringEdits, ReplaceWithAnEmptyRangeChangesNothing) {
    ZTRichString r = Text(kTen);
    r.SetUnderlineRun(SRange{1, 2}, 2, 1);
    const ZTData before = r.GetUnderlineRuns();
    // Three calls refused for different reasons: an empty range, a range starting past the ten
    // units, and a mode of -1.
    r.ReplaceText(SRange{4, 0}, u"zz", 2);
    r.ReplaceText(SRange{40, 3}, u"zz", 2);
    r.ReplaceText(SRange{2, 2}, u"zz", -1);
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(kTen));
    EXPECT_EQ(r.GetUnderlineRuns().GetSize(), before.GetSize());
    // An insertion is refused for a negative position and also for mode 0, although mode 0 is
    // valid when a run is set.
    r.InsertText(-1, u"zz", 2);
    r.InsertText(3, u"zz", 0);
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(kTen));
    r.InsertText(99, u"zz", 2);  // after the end means the end
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(u"0123456789zz"));
}

TEST(RichStringEdits, SubStringMovesAndCutsRuns) {
    ZTRichString r = Text(kTen);
    r.SetCharacterSpacingRun(SRange{0, 4}, 2, 3.0);
    r.SetUnderlineRun(SRange{3, 5}, 2, 1);
    ZTRichString sub;
    // Takes units 2 to 4. The spacing run {0,4} keeps its units 2 and 3 and becomes {0,2}; the
    // underline {3,5} keeps 3 and 4 and becomes {1,2}, counted from the new start.
    sub.SetSubString(r, SRange{2, 3});
    EXPECT_EQ(sub.GetText().GetView(), std::u16string_view(u"234"));
    EXPECT_EQ(Spans(sub.GetCharacterSpacingRuns()), (std::vector<Span>{{0, 2, 1}}));
    EXPECT_EQ(Spans(sub.GetUnderlineRuns()), (std::vector<Span>{{1, 2, 1}}));
    // A range past the end empties the target, so neither text nor runs of the earlier piece
    // remain.
    sub.SetSubString(r, SRange{20, 3});
    EXPECT_EQ(sub.GetLength(), 0);
    EXPECT_EQ(sub.CountRuns(16), 0);
    // Onto itself.
    r.SetSubString(r, SRange{1, 4});
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(u"1234"));
    EXPECT_EQ(Spans(r.GetCharacterSpacingRuns()), (std::vector<Span>{{0, 3, 1}}));
}

TEST(RichStringEdits, NormalizeDropsEmptyRunsAndJoinsByTheTable) {
    ZTRichString r = Text(kTen);
    // Each kind gets two touching runs and an empty one, with the same payload throughout.
    // Whatever stays apart after Normalize does so by the rule of its kind, not by a differing
    // value.
    for (int32_t kind : {11, 10, 18, 5}) {
        std::vector<uint8_t> payload(kind == 5 ? 40 : kind == 10 ? 14 : 2, 0);
        r.SetKindRun(kind, SRange{0, 2}, 0, payload.data(), int32_t(payload.size()));
        r.SetKindRun(kind, SRange{2, 2}, 0, payload.data(), int32_t(payload.size()));
        r.SetKindRun(kind, SRange{6, 0}, 2, payload.data(), int32_t(payload.size()));
    }
    // Kind 11 joins its runs and the result is joinable, though both were stored with mode 0.
    // Kinds 10 and 18 keep them apart but lose the empty run. Kind 5 keeps the empty one as well.
    r.Normalize();
    EXPECT_EQ(Spans(r.GetRunList(11)), (std::vector<Span>{{0, 4, 1}}));
    EXPECT_EQ(Spans(r.GetRunList(10)), (std::vector<Span>{{0, 2, 0}, {2, 2, 0}}));
    EXPECT_EQ(Spans(r.GetRunList(18)), (std::vector<Span>{{0, 2, 0}, {2, 2, 0}}));
    EXPECT_EQ(Spans(r.GetRunList(5)), (std::vector<Span>{{0, 2, 0}, {2, 2, 0}, {6, 0, 0}}));
}

TEST(RichStringEdits, RichInsertionSplitsTheSurroundingRun) {
    ZTRichString r = Text(kTen);
    r.SetCharacterAttributesRun(SRange{0, 10}, 2, Attributes(1));
    const ZTRichString plain = Text(u"abc");
    // The inserted text brings no attributes and does not take those around it. The run {0,10}
    // becomes {0,4} before the three new units and {7,6} after them.
    r.InsertRichString(4, plain);
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(u"0123abc456789"));
    EXPECT_EQ(Spans(r.GetCharacterAttributesRuns()), (std::vector<Span>{{0, 4, 1}, {7, 6, 1}}));
    // Equal attributes join again even when the inserted run is not joinable.
    ZTRichString bold = Text(u"xy");
    bold.SetCharacterAttributesRun(SRange{0, 2}, 0, Attributes(1));
    // The two bold units land at the end of {0,4} and join it to {0,6}. The rest of the old run
    // moves from 7 to 9, still cut off by the plain "abc" at 6 to 8.
    r.InsertRichString(4, bold);
    EXPECT_EQ(Spans(r.GetCharacterAttributesRuns()), (std::vector<Span>{{0, 6, 1}, {9, 6, 1}}));
    // Into itself.
    ZTRichString self = Text(u"ab");
    self.SetUnderlineRun(SRange{0, 1}, 2, 1);
    // The string is source and target at once; the appended copy must hold the two units and one
    // run from before the call, the run moved from 0 to 2.
    self.AppendRichString(self);
    EXPECT_EQ(self.GetText().GetView(), std::u16string_view(u"abab"));
    EXPECT_EQ(Spans(self.GetUnderlineRuns()), (std::vector<Span>{{0, 1, 1}, {2, 1, 1}}));
}

// Groups (rubies and upright runs) are the user's: a paste beside an equal group, and the joined texts of
// two BackSpaces merged into one undo record, keep them apart.
TEST(RichStringEdits, RichInsertionKeepsEqualGroupsApart) {
    for (const int32_t kind : {ZTRichString::kRichRuby, ZTRichString::kTateChuYoko}) {
        const std::vector<uint8_t> payload(kind == ZTRichString::kRichRuby ? 14 : 2, 3);
        ZTRichString word = Text(u"ab");
        // Mode 0 marks the group as not joinable, and that is what keeps equal neighbours apart
        // below.
        word.SetKindRun(kind, SRange{0, 2}, 0, payload.data(), int32_t(payload.size()));
        ZTRichString r = word;
        r.AppendRichString(word);
        EXPECT_EQ(Spans(r.GetRunList(kind)), (std::vector<Span>{{0, 2, 0}, {2, 2, 0}})) << "kind " << kind;
        // Inserting at 0 moves the two present groups on by two units, and the new one touches the
        // first without joining it.
        r.InsertRichString(0, word);
        EXPECT_EQ(Spans(r.GetRunList(kind)), (std::vector<Span>{{0, 2, 0}, {2, 2, 0}, {4, 2, 0}})) << "kind " << kind;
        // Joinable pieces still join, as after a deletion.
        ZTRichString piece = Text(u"c");
        // With mode 1 the same payload is joinable, so two one-unit pieces become a single run
        // {0,2}.
        piece.SetKindRun(kind, SRange{0, 1}, 1, payload.data(), int32_t(payload.size()));
        ZTRichString joined = piece;
        joined.AppendRichString(piece);
        EXPECT_EQ(Spans(joined.GetRunList(kind)), (std::vector<Span>{{0, 2, 1}})) << "kind " << kind;
    }
}

// A paste of a break into a paragraph run splits the run; both paragraphs it leaves stay covered whole,
// so that the next edit's widening does not reach past them.
TEST(RichStringEdits, RichInsertionOfABreakKeepsBothParagraphsCovered) {
    for (const int32_t kind : {ZTRichString::kParagraphAlignment, ZTRichString::kParagraphSettings,
                               ZTRichString::kParagraphLineSpacing}) {
        // After the first unit, in the middle, and just before the break: the pasted break leaves
        // different lengths on its two sides each time.
        for (const int32_t at : {1, 3, 6}) {
            ZTRichString r = Text(u"abcdef\ngh");
            const std::vector<uint8_t> payload(kind == ZTRichString::kParagraphSettings ? 36
                                               : kind == ZTRichString::kParagraphLineSpacing ? 18 : 2, 1);
            // Set on one unit, the run is widened to the first paragraph with its break, {0,7}.
            r.SetKindRun(kind, SRange{0, 1}, 2, payload.data(), int32_t(payload.size()));
            // The pasted text has no paragraph runs of its own. Pasted at 3, the text is "abcx",
            // "ydef" and "gh"; with their breaks the first two take five units each, so units 0 to
            // 9 must be covered.
            r.InsertRichString(at, Text(u"x\ny"));
            EXPECT_TRUE(ZTRichString::CheckRunList(r.GetRunList(kind), kind, r.GetLength()));
            for (int32_t i = 0; i < 10; ++i) {
                uint8_t out[64];
                EXPECT_GT(r.GetKindRun(kind, i, out, sizeof out, nullptr, false), 0)
                    << "kind " << kind << ", pasted at " << at << ": unit " << i << " of the two paragraphs";
            }
            uint8_t out[64];
            // Unit 10 is the "g" of the last paragraph, which had no run before the paste and must
            // not gain one.
            EXPECT_EQ(r.GetKindRun(kind, 10, out, sizeof out, nullptr, false), 0) << "kind " << kind;
        }
    }
}

TEST(RichStringEdits, InsertingAnEmptyRichStringChangesNoRunList) {
    // An empty string may still carry zero-length runs (an inline object's anchor); pasting it again and
    // again must not pile those runs up.
    ZTRichString empty;
    std::vector<uint8_t> object(40, 7);
    // The text has no units, so the run is {0,0}: an anchor without any text under it.
    empty.SetKindRun(5, SRange{0, 0}, 2, object.data(), int32_t(object.size()));
    ZTRichString r = Text(kTen);
    r.SetUnderlineRun(SRange{0, 10}, 2, 1);
    // The target has an equal anchor at 3, just where the empty string is inserted, so a second
    // one there would show in the list.
    r.SetKindRun(5, SRange{3, 0}, 2, object.data(), int32_t(object.size()));
    std::vector<ZTData> before;
    // Kinds are numbered from 1, so the list of a kind is found at index kind - 1 below.
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) before.push_back(r.GetRunList(kind));
    // Goes through insertion, appending and replacement of an empty range, several times over, so
    // that runs piling up on any of these ways would be seen.
    for (int i = 0; i < 8; ++i) {
        r.InsertRichString(3, empty);
        r.AppendRichString(empty);
        r.ReplaceWithRichString(SRange{5, 0}, empty);
    }
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(kTen));
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind)
        EXPECT_EQ(Spans(r.GetRunList(kind)), Spans(before[size_t(kind - 1)])) << "kind " << kind;
}

TEST(RichStringEdits, ReplaceWithRichStringTakesTheOthersAttributes) {
    ZTRichString r = Text(kTen);
    r.SetUnderlineRun(SRange{0, 10}, 2, 1);
    ZTRichString other = Text(u"XY");
    other.SetStrikeoutRun(SRange{0, 2}, 2, 1);
    // Units 3 to 6 go and two come in, leaving eight. The underline is cut into {0,3} and {5,3},
    // and the new units between them carry only the strikeout they brought along.
    r.ReplaceWithRichString(SRange{3, 4}, other);
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(u"012XY789"));
    EXPECT_EQ(Spans(r.GetUnderlineRuns()), (std::vector<Span>{{0, 3, 1}, {5, 3, 1}}));
    EXPECT_EQ(Spans(r.GetStrikeoutRuns()), (std::vector<Span>{{3, 2, 1}}));
    r.ReplaceWithRichString(SRange{30, 2}, other);  // nothing of the range is left
    EXPECT_EQ(r.GetLength(), 8);
    // Unlike ReplaceText, an empty range within the text, here at its end, works as an insertion.
    r.ReplaceWithRichString(SRange{8, 0}, other);
    EXPECT_EQ(r.GetText().GetView(), std::u16string_view(u"012XY789XY"));
}

TEST(RichStringEdits, KindCopiesTravelInPairsAndComeBack) {
    ZTRichString r = Text(u"ab\ncd\nef");
    // The empty range at 3 lies in the middle paragraph, "cd" and its break, so this run and the
    // line space run below become {3,3}.
    r.SetParagraphAlignmentRun(SRange{3, 0}, 2, 1);
    SRichParagraphSettings ps;
    ps.lineSpace = 2.0;
    r.SetLineSpaceRun(SRange{3, 0}, 2, ps);
    r.SetUnderlineRun(SRange{0, 8}, 2, 1);
    ZTRichString saved;
    // Asking for kind 3 also copies kind 8, its partner. The underline, kind 11, covers the same
    // units but is left out.
    saved.CopyKindRuns(3, r, SRange{3, 3});
    EXPECT_EQ(saved.CountRuns(3), 1);
    EXPECT_EQ(saved.CountRuns(8), 1);
    EXPECT_EQ(saved.CountRuns(11), 0);
    // Taken before the clearing, to compare with what comes back.
    const ZTData alignmentBefore = r.GetParagraphAlignmentRuns(), settingsBefore = r.GetLineSpaceRuns();
    r.ClearParagraphAlignmentRuns(SRange{3, 3});
    r.ClearLineSpaceRuns(SRange{3, 3});
    EXPECT_EQ(r.CountRuns(3), 0);
    // Asks for the other kind of the pair, 8, and gets both lists back: either number stands for
    // the two.
    r.InsertKindRuns(8, SRange{3, 3}, saved);
    EXPECT_EQ(Spans(r.GetParagraphAlignmentRuns()), Spans(alignmentBefore));
    EXPECT_EQ(Spans(r.GetLineSpaceRuns()), Spans(settingsBefore));
    // A kind outside 1 to 18 does nothing.
    saved.CopyKindRuns(0, r, SRange{0, 8});
    r.InsertKindRuns(19, SRange{0, 8}, saved);
    // The underline is still one run, untouched by the pair's round trip and by the two kinds out
    // of range.
    EXPECT_EQ(r.CountRuns(11), 1);
}

TEST(RichStringEdits, InsertAllRunsRestoresEveryKind) {
    ZTRichString r = Text(kTen);
    r.SetUnderlineRun(SRange{1, 3}, 2, 1);
    r.SetCharacterSpacingRun(SRange{2, 6}, 2, 1.0);
    // Widened to the whole text, so a paragraph kind takes part beside two character kinds whose
    // runs overlap.
    r.SetParagraphAlignmentRun(SRange{0, 0}, 2, 2);
    ZTRichString saved;
    saved.SetSubString(r, SRange{0, 10});
    ZTRichString bare = Text(kTen);
    // The target has the same ten units but no runs, so what the comparison finds there came from
    // the saved string.
    bare.InsertAllRuns(SRange{0, 10}, saved);
    // Goes through the kinds without runs as well, which must not have gained any.
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind)
        EXPECT_EQ(Spans(bare.GetRunList(kind)), Spans(r.GetRunList(kind))) << kind;
}
