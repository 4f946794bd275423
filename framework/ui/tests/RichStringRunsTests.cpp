// Attribute runs of attributed text: the run-list operations, the per-kind setters and getters, paragraph
// ranges, and the bytes of run lists and payload records against Python's struct packing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/ui/text/ZTRichString.h"
#include "testkit/PythonOracle.h"
#include "testkit/StoredRuns.h"
#include "RichTestKit.h"

using namespace Zantor;
using namespace richtest;

namespace {

// Writes two lower-case digits for each byte, high half first, so 0x4F becomes "4f". Python's
// bytes.hex() uses the same form, which lets RunListBytesMatchStructPacking compare the two
// strings directly.
std::string Hex(const ZTData& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int32_t i = 0; i < d.GetSize(); ++i) {
        s += digits[d.GetBytes()[i] >> 4];
        s += digits[d.GetBytes()[i] & 15];
    }
    return s;
}

} // namespace

TEST(RichStringRuns, GettersOnAnEmptyListAnswerNothingAndTheWholeGap) {
    const ZTRichString r = Text(u"abcdef");
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) {
        uint8_t out[1100];
        // The range starts at an impossible value so that a getter which returned 0 without
        // filling it in would fail the comparison. With no runs at all, the gap starts at 0 and
        // its length is the largest int32.
        SRange range{-5, -5};
        EXPECT_EQ(r.GetKindRun(kind, 3, out, sizeof out, &range, true), 0) << kind;
        EXPECT_EQ(range, (SRange{0, 0x7FFFFFFF})) << kind;
    }
}

// An empty run holds a value for text yet to be typed at that position. It covers no index, so the
// last argument decides whether it is found: with true the getter answers its 2 payload bytes,
// with false 0. Although mode 2 is asked for, the run is stored with 0 in its third field.
TEST(RichStringRuns, EmptyRunAtTheCaretIsFoundOnlyWhenAskedFor) {
    ZTRichString r = Text(u"0123456789");
    r.SetUnderlineRun(SRange{5, 0}, 2, 1);
    EXPECT_EQ(Runs(r.GetUnderlineRuns()), (std::vector<RunView>{{5, 0, 0, 2}}));
    int value = 0;
    SRange range{};
    EXPECT_EQ(r.GetUnderlineRun(5, value, &range, true), 2);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(range, (SRange{5, 0}));
    EXPECT_EQ(r.GetUnderlineRun(5, value, &range, false), 0);
}

// Runs cover [0, 3) and [7, 9). Index 5 lies between them, so the gap is start 3, length 7 - 3 =
// 4. Index 12 lies after the last run, and there the length is 0x7FFFFFFF - 9, so that start plus
// length stays within int32. A hit returns the payload size, here the 8 bytes of a double, and the
// range of the run itself.
TEST(RichStringRuns, GapAroundAnIndexIsReportedAsTheRange) {
    ZTRichString r = Text(u"0123456789abcdef");
    r.SetCharacterSpacingRun(SRange{0, 3}, 0, 1.5);
    r.SetCharacterSpacingRun(SRange{7, 2}, 0, 2.5);
    double v = -1;
    SRange range{};
    EXPECT_EQ(r.GetCharacterSpacingRun(5, v, &range), 0);
    EXPECT_EQ(range, (SRange{3, 4}));
    EXPECT_EQ(r.GetCharacterSpacingRun(12, v, &range), 0);
    EXPECT_EQ(range, (SRange{9, 0x7FFFFFFF - 9}));
    EXPECT_EQ(r.GetCharacterSpacingRun(8, v, &range), 8);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(range, (SRange{7, 2}));
}

// Two equal values are set on [0, 3) and [3, 6). Modes 1 and 2 both store 1 in the run's third
// field and leave a single run of 6; mode 0 stores 0 and the two runs stay apart, even though
// their payloads are the same.
TEST(RichStringRuns, EqualNeighboursJoinByMode) {
    struct Case {
        int32_t mode;
        std::vector<RunView> expected;
    };
    const Case cases[] = {
        {2, {{0, 6, 1, 8}}},
        {1, {{0, 6, 1, 8}}},
        {0, {{0, 3, 0, 8}, {3, 3, 0, 8}}},
    };
    for (const Case& c : cases) {
        ZTRichString r = Text(u"0123456789");
        r.SetPercentValue17Run(SRange{0, 3}, c.mode, 40.0);
        r.SetPercentValue17Run(SRange{3, 3}, c.mode, 40.0);
        EXPECT_EQ(Runs(r.GetPercentValue17Runs()), c.expected) << "mode " << c.mode;
    }
}

// Mode 2 joins equal neighbours for other kinds, but two equal text values remain two runs, since
// each one belongs to its own stretch of text. Kind 4 is the list that SetTextValueRun writes to.
TEST(RichStringRuns, TextValuesAreNeverJoined) {
    ZTRichString r = Text(u"0123456789");
    SRichTextValue v;
    v.SetUnits(ZTString("ab"));
    r.SetTextValueRun(SRange{0, 3}, 2, v);
    r.SetTextValueRun(SRange{3, 3}, 2, v);
    EXPECT_EQ(r.CountRuns(4), 2);
}

// The first byte of the head decides the result. Both passes set the same ruby on [0, 2) and [2,
// 4) in mode 2; with 0 there the count stays 2, with 1 the runs become one.
TEST(RichStringRuns, RubyJoinsOnlyEmphasisMarks) {
    for (uint16_t rubyKind : {uint16_t(0), uint16_t(1)}) {
        ZTRichString r = Text(u"0123456789");
        SRichRuby ruby;
        ruby.head[0] = uint8_t(rubyKind);
        ruby.SetUnits(ZTString("x"));
        r.SetRubyRun(SRange{0, 2}, 2, ruby);
        r.SetRubyRun(SRange{2, 2}, 2, ruby);
        EXPECT_EQ(r.CountRubyRuns(), rubyKind == 1 ? 1 : 2);
    }
}

// Setting 9 on [2, 4) inside a run of 7 on [0, 6) leaves three runs: [0, 2), [2, 4) and [4, 6).
// The tail must carry a copy of the old payload, which the read at index 4 confirms.
TEST(RichStringRuns, ValueSetInsideARunSplitsIt) {
    ZTRichString r = Text(u"0123456789");
    r.SetShortValue6Run(SRange{0, 6}, 2, 7);
    r.SetShortValue6Run(SRange{2, 2}, 2, 9);
    EXPECT_EQ(Runs(r.GetShortValue6Runs()), (std::vector<RunView>{{0, 2, 1, 2}, {2, 2, 1, 2}, {4, 2, 1, 2}}));
    int v = 0;
    EXPECT_EQ(r.GetShortValue6Run(4, v), 2);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(r.GetShortValue6Run(3, v), 2);
    EXPECT_EQ(v, 9);
}

// Collapsing treats the two units as deleted from the text: the run shrinks from 6 to 4 and
// nothing is left between its halves. Without collapsing, positions stay put and the value is
// cleared from [2, 4), so a second run has to begin at 4.
TEST(RichStringRuns, RemoveRunRangeCollapsesOrSplits) {
    for (bool collapse : {true, false}) {
        ZTRichString r = Text(u"0123456789");
        r.SetShortValue6Run(SRange{0, 6}, 2, 7);
        ZTRichString::RemoveRunRange(r.GetShortValue6Runs(), SRange{2, 2}, collapse, false);
        const std::vector<RunView> expected =
            collapse ? std::vector<RunView>{{0, 4, 1, 2}} : std::vector<RunView>{{0, 2, 1, 2}, {4, 2, 1, 2}};
        EXPECT_EQ(Runs(r.GetShortValue6Runs()), expected) << collapse;
    }
}

// The text has 9 units in paragraphs [0, 4), [4, 7) and [7, 9), each including its line break. An
// empty range answers the paragraph around it, and a longer one grows to whole paragraphs at both
// ends: {2, 3} reaches index 4, so it becomes {0, 7}. Index 3 sits between the two halves of
// "\r\n"; the "\r" before it counts as a break there, which gives {3, 1}.
TEST(RichStringRuns, ParagraphRanges) {
    const ZTRichString r = Text(u"ab\r\ncd\nef");
    struct Case {
        SRange in, out;
    };
    const Case cases[] = {
        {{4, 0}, {4, 3}}, {{1, 0}, {0, 4}}, {{0, 0}, {0, 4}}, {{3, 0}, {3, 1}}, {{2, 3}, {0, 7}},
        {{7, 0}, {7, 2}}, {{9, 0}, {7, 2}}, {{6, 1}, {4, 3}}, {{4, 4}, {4, 5}},
        {{20, 3}, {7, 2}}, {{-3, 1}, {0, 4}},  // ranges outside the text stay inside it
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.GetParagraphRange(c.in), c.out) << c.in.start << "," << c.in.length;
    EXPECT_EQ(r.GetLastParagraphRange(), (SRange{7, 2}));
}

// A break that closes the text stays with the paragraph before it: "ab\ncd\n" answers {3, 3}, not
// an empty range at 6. The text of a single "\n" answers the empty range after it, while a single
// "\r\n" answers {0, 2}. A form feed does not end a paragraph, so "ab\fcd" is one range of 5.
TEST(RichStringRuns, LastParagraphRange) {
    struct Case {
        std::u16string text;
        SRange out;
    };
    const Case cases[] = {
        {u"", {0, 0}},          {u"abc", {0, 3}},        {u"ab\ncd", {3, 2}},   {u"ab\ncd\n", {3, 3}},
        {u"ab\r\ncd\r\n", {4, 4}}, {u"\n", {1, 0}},      {u"\r\n", {0, 2}},     {u"ab\rcd", {3, 2}},
        {u"ab\fcd", {0, 5}},    {u"a\n\n", {2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.text).GetLastParagraphRange(), c.out) << c.text.size();
}

TEST(RichStringRuns, BlockObjectsBoundParagraphs) {
    // Text "abcXdef" with a block object at 3 and an ordinary inline object at 5.
    ZTRichString r = Text(u"abcXdXf\nz");
    uint8_t record[40] = {};
    // Byte 24 of the record is what makes the object a block. The object at 5 is stored with 0
    // there and so does not interrupt its paragraph.
    record[24] = 1;
    r.SetInlineObject(SRange{3, 1}, 2, record, 40);
    record[24] = 0;
    r.SetInlineObject(SRange{5, 1}, 2, record, 40);
    struct Case {
        SRange in, out;
    };
    // The paragraph before the block object ends at 3 and the next starts at 4, so the object's
    // own index belongs to neither and {3, 0} stays empty. The range {1, 4} spans the object and
    // joins both sides, up to and including the "\n" at 7.
    const Case cases[] = {
        {{1, 0}, {0, 3}}, {{4, 0}, {4, 4}}, {{3, 0}, {3, 0}}, {{6, 0}, {4, 4}}, {{1, 4}, {0, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.GetParagraphRange(c.in), c.out) << c.in.start << "," << c.in.length;
}

// Paragraph setters widen even an empty range to its whole paragraph: {0, 0} becomes {0, 3} with
// the break, and {4, 0} becomes {3, 2}. The alignment getter answers the last paragraph's value at
// the end of the text and beyond it, where no run covers the index. The line spacing getter does
// not, so callers asking at the end must expect 0 from it.
TEST(RichStringRuns, ParagraphValueAtTheEndIsTheLastParagraphs) {
    ZTRichString r = Text(u"ab\ncd");
    r.SetParagraphAlignmentRun(SRange{0, 0}, 2, 1);
    r.SetParagraphAlignmentRun(SRange{4, 0}, 2, 2);
    EXPECT_EQ(Runs(r.GetParagraphAlignmentRuns()), (std::vector<RunView>{{0, 3, 1, 2}, {3, 2, 1, 2}}));
    int v = -1;
    SRange range{};
    EXPECT_EQ(r.GetParagraphAlignmentRun(5, v, &range), 2);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(range, (SRange{3, 2}));
    EXPECT_EQ(r.GetParagraphAlignmentRun(40, v), 2);
    SRichParagraphLineSpacing spacing;
    r.SetParagraphLineSpacingRun(SRange{4, 0}, 2, 1, 3.0, 120.0);
    // The payload is 18 bytes: a 2-byte number followed by two doubles, with no padding between
    // them.
    EXPECT_EQ(r.GetParagraphLineSpacingRun(4, spacing), 18);
    EXPECT_EQ(spacing.percent, 120.0);
    EXPECT_EQ(r.GetParagraphLineSpacingRun(5, spacing), 0);  // no fallback to the last unit
}

// For the range [2, 5), the empty run at its start is left out while the one at its end is taken.
// An empty range has no inside, so it takes whatever touches position 2: the run ending there, the
// empty run and the run starting there.
TEST(RichStringRuns, CollectRunsTakesOverlapsAndEmptyRunsByTheRules) {
    ZTData list;
    const std::vector<uint8_t> p{1, 0};
    AppendRun(list, 0, 2, 1, p);
    AppendRun(list, 2, 0, 0, p);
    AppendRun(list, 2, 2, 1, p);
    AppendRun(list, 5, 0, 0, p);
    AppendRun(list, 5, 2, 1, p);
    ZTData out;
    ASSERT_TRUE(ZTRichString::CollectRuns(list, SRange{2, 3}, out));
    EXPECT_EQ(Runs(out), (std::vector<RunView>{{2, 2, 1, 2}, {5, 0, 0, 2}}));
    ASSERT_TRUE(ZTRichString::CollectRuns(list, SRange{2, 0}, out));
    EXPECT_EQ(Runs(out), (std::vector<RunView>{{0, 2, 1, 2}, {2, 0, 0, 2}, {2, 2, 1, 2}}));
    // The list handed in still holds the runs of the call before, so this also shows that a miss
    // empties it.
    EXPECT_FALSE(ZTRichString::CollectRuns(list, SRange{8, 2}, out));
    EXPECT_EQ(out.GetSize(), 0);
}

// The ruby covers [3, 7). A range that touches part of it grows to take in all of it: [1, 4) keeps
// its start and ends at 7, giving {1, 6}. A range clear of it comes back unchanged.
TEST(RichStringRuns, ExpandToRichRubyCoversWholeRubies) {
    ZTRichString r = Text(u"0123456789");
    SRichRubyRecord ruby;
    RubyRecordSetText(ruby, ZTString("yomi"));
    r.SetRichRubyRun(SRange{3, 4}, 2, ruby);
    EXPECT_EQ(r.ExpandToRichRuby(SRange{5, 1}), (SRange{3, 4}));
    EXPECT_EQ(r.ExpandToRichRuby(SRange{1, 3}), (SRange{1, 6}));
    EXPECT_EQ(r.ExpandToRichRuby(SRange{8, 1}), (SRange{8, 1}));
}

TEST(RichStringRuns, RunCountStopsAtABadRun) {
    ZTData list;
    AppendRun(list, 0, 2, 1, {1, 0});
    AppendRun(list, 2, 2, 1, {1, 0});
    EXPECT_EQ(ZTRichString::RunCount(list), 2);
    // The position of this run is in order; what stops the walk is its payload size of 0. The
    // well-formed run appended after it is not counted, because the walk does not resume past a
    // bad head.
    const int32_t badHead[4] = {4, 1, 1, 0};
    list.Append(badHead, 16);
    AppendRun(list, 5, 2, 1, {1, 0});
    EXPECT_EQ(ZTRichString::RunCount(list), 2);
    // Each good run takes 16 bytes of head and 2 of payload. An index past the readable runs
    // therefore answers 2 * 18 = 36, the offset where the bad head begins.
    EXPECT_EQ(ZTRichString::RunOffset(list, 5), 36);
    // A payload reaching past the end.
    ZTData cut;
    AppendRun(cut, 0, 2, 1, {1, 0});
    // The head claims 1000 payload bytes and 2 follow, so the run is not counted and the whole
    // list fails the check.
    const int32_t longHead[4] = {2, 2, 1, 1000};
    cut.Append(longHead, 16);
    cut.Append("xy", 2);
    EXPECT_EQ(ZTRichString::RunCount(cut), 1);
    EXPECT_FALSE(ZTRichString::CheckRunList(cut, 11, 10));
}

TEST(RichStringRuns, ReplaceRunAtNeedsTheSameSize) {
    ZTRichString r = Text(u"0123456789");
    r.SetShortValue6Run(SRange{1, 2}, 2, 7);
    uint8_t run[18];
    ASSERT_TRUE(ZTRichString::RunAt(r.GetShortValue6Runs(), 0, run, 18));
    // The payload follows the 16-byte head, so this changes the low byte of the stored value from
    // 7 to 9. Start, length and size stay as they were, which lets the run be put back in place
    // without moving anything. A size of 17 or a run index past the last is refused.
    run[16] = 9;
    EXPECT_FALSE(ZTRichString::ReplaceRunAt(r.GetShortValue6Runs(), 0, 1040, run, 17));
    EXPECT_FALSE(ZTRichString::ReplaceRunAt(r.GetShortValue6Runs(), 1, 1040, run, 18));
    EXPECT_TRUE(ZTRichString::ReplaceRunAt(r.GetShortValue6Runs(), 0, 1040, run, 18));
    int v = 0;
    r.GetShortValue6Run(2, v);
    EXPECT_EQ(v, 9);
}

// Comparing the byte pointers shows that a copy holds no bytes of its own until it is written to.
// The first change to the copy must detach its list, or r would gain the second run as well. The
// new run starts at 6, apart from [0, 4), so it cannot join and the counts differ.
TEST(RichStringRuns, CopiesShareTheirRunBytes) {
    ZTRichString r = Text(u"0123456789");
    r.SetUnderlineRun(SRange{0, 4}, 2, 1);
    ZTRichString copy(r);
    EXPECT_EQ(copy.GetRunList(11).GetBytes(), r.GetRunList(11).GetBytes());
    copy.SetUnderlineRun(SRange{6, 2}, 2, 1);
    EXPECT_NE(copy.GetRunList(11).GetBytes(), r.GetRunList(11).GetBytes());
    EXPECT_EQ(r.CountUnderlineRuns(), 1);
    EXPECT_EQ(copy.CountUnderlineRuns(), 2);
}

TEST(RichStringRuns, GetAtThrowsOutsideTheText) {
    const ZTRichString r = Text(u"ab");
    EXPECT_EQ(r.GetAt(1), u'b');
    try {
        r.GetAt(2);
        // Reached when GetAt(2) returns; without it the test would pass although nothing was
        // thrown. Index 2 equals the length, the first index outside the text.
        ADD_FAILURE() << "no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
    EXPECT_EQ(ZTRichString().GetRunList(0).GetSize(), 0);
    // The addresses are compared: a kind outside the known ones answers the list of kind 1 itself,
    // so writing through such a reference would change the character attributes.
    EXPECT_EQ(&r.GetRunList(99), &r.GetRunList(1));
}

TEST(RichStringRuns, CheckRunListAcceptsWhatTheSettersMakeAndRefusesTheRest) {
    ZTRichString r = Text(u"0123456789");
    // The runs are set from the back to the front, and the check passes only if the setters put
    // them in order of start, with the empty run at 5 beside the text run that begins there. That
    // last run is [5, 8), so the same list fails for a text of 7 units.
    r.SetUnderlineRun(SRange{5, 0}, 2, 1);
    r.SetUnderlineRun(SRange{5, 3}, 0, 1);
    r.SetUnderlineRun(SRange{0, 2}, 0, 1);
    EXPECT_TRUE(ZTRichString::CheckRunList(r.GetUnderlineRuns(), 11, 10));
    EXPECT_FALSE(ZTRichString::CheckRunList(r.GetUnderlineRuns(), 11, 7));  // a run past the text
    struct Case {
        const char* what;
        std::vector<std::array<int32_t, 4>> heads;
        int32_t kind;
        bool ok;
    };
    const Case cases[] = {
        {"ascending", {{0, 2, 1, 2}, {2, 2, 1, 2}}, 11, true},
        {"descending", {{4, 2, 1, 2}, {0, 2, 1, 2}}, 11, false},
        {"overlap", {{0, 3, 1, 2}, {2, 2, 1, 2}}, 11, false},
        {"empty inside", {{0, 3, 1, 2}, {2, 0, 1, 2}}, 11, true},
        {"negative start", {{-1, 2, 1, 2}}, 11, false},
        {"negative length", {{1, -1, 1, 2}}, 11, false},
        {"payload over limit", {{0, 2, 1, 4}}, 11, false},
        {"kind 1 at limit", {{0, 2, 1, 1024}}, 1, true},
        {"kind 1 over limit", {{0, 2, 1, 1025}}, 1, false},
        {"bad kind", {{0, 2, 1, 2}}, 19, false},
    };
    for (const Case& c : cases) {
        ZTData list;
        // Payloads are filled with zeros to the size in the head, so the cases differ in their
        // heads and kind alone. The size limit depends on the kind: 4 bytes are too many for kind
        // 11, while kind 1 takes up to 1024.
        for (auto& h : c.heads) AppendRun(list, h[0], h[1], h[2], std::vector<uint8_t>(size_t(h[3]), 0));
        EXPECT_EQ(ZTRichString::CheckRunList(list, c.kind, 10), c.ok) << c.what;
    }
    ZTData trailing;
    AppendRun(trailing, 0, 2, 1, {1, 0});
    // Three bytes are too few for another head. A list must end exactly at the end of its last
    // run.
    trailing.Append("abc", 3);
    EXPECT_FALSE(ZTRichString::CheckRunList(trailing, 11, 10));
}

// Every damage of the stored-runs table: a reader that keeps what it can keeps every intact run and leaves
// out the damaged one; the test of a whole list refuses it, and takes the lists the reader keeps.
TEST(RichStringRuns, ADamagedStoredRunCostsOnlyItselfForEveryReaderOfARunList) {
    constexpr int32_t kUnderline = 11;
    const auto listOf = [](const std::vector<std::pair<int32_t, int32_t>>& runs) {
        ZTData list;
        for (const auto& [start, length] : runs) AppendRun(list, start, length, 1, {1, 0});
        return list;
    };
    EXPECT_TRUE(ZTRichString::CheckRunList(listOf(testkit::IntactStoredRuns()), kUnderline, testkit::kStoredRunText));
    for (const auto& c : testkit::StoredRunDamages()) {
        SCOPED_TRACE(c.what);
        ZTRichString::RunListCheck check(kUnderline, testkit::kStoredRunText);
        // Kept numbers the runs that Offer accepted, not the runs of the table, so the indices
        // have to be mapped back. If run 0 were refused, a kept index of 0 would mean run 1.
        std::vector<size_t> offered;
        for (size_t i = 0; i < c.runs.size(); ++i)
            if (check.Offer(c.runs[i].first, c.runs[i].second, 2)) offered.push_back(i);
        std::vector<size_t> kept;
        for (size_t k : check.Kept()) kept.push_back(offered[k]);
        EXPECT_EQ(kept, c.kept);
        std::vector<std::pair<int32_t, int32_t>> keptRuns;
        for (size_t i : c.kept) keptRuns.push_back(c.runs[i]);
        // Ties the two readers together: the whole list passes exactly when no run was left out,
        // and the list rebuilt from the kept runs passes below.
        EXPECT_EQ(ZTRichString::CheckRunList(listOf(c.runs), kUnderline, testkit::kStoredRunText),
                  kept.size() == c.runs.size());
        EXPECT_TRUE(ZTRichString::CheckRunList(listOf(keptRuns), kUnderline, testkit::kStoredRunText));
    }
}

// A long list whose first run reaches over all the others keeps the others; the choice grows as n log n.
TEST(RichStringRuns, TheRunThatReachesOverAllOthersIsTheOneLeftOut) {
    constexpr int32_t kRuns = 20000;
    // The text has 40002 units, all covered by the first run. The others are single units at 2, 4
    // and so on up to 40000, none touching the next. Keeping the first would cost the other 20000,
    // so the choice has to look at the longest chain rather than take runs as they come.
    ZTRichString::RunListCheck check(11, 2 * kRuns + 2);
    ASSERT_TRUE(check.Offer(0, 2 * kRuns + 2, 2));
    for (int32_t i = 1; i <= kRuns; ++i) ASSERT_TRUE(check.Offer(2 * i, 1, 2));
    const std::vector<size_t> kept = check.Kept();
    ASSERT_EQ(kept.size(), size_t(kRuns));
    EXPECT_EQ(kept.front(), 1u);
}

TEST(RichStringRuns, InlineObjectPayloadsAndTheirDataLength) {
    ZTRichString r = Text(u"a b c");
    // An object is 36 bytes of fixed fields and then its data, whose length stands at byte 32.
    // Here that makes 43 bytes, which are stored padded to 44.
    std::vector<uint8_t> record(36 + 7, 0);
    record[0] = 20;
    record[32] = 7;
    for (int i = 0; i < 7; ++i) record[36 + i] = uint8_t(0xA0 + i);
    r.SetInlineObject(SRange{1, 1}, 2, record.data(), int32_t(record.size()));
    EXPECT_EQ(Runs(r.GetInlineObjectRuns()), (std::vector<RunView>{{1, 1, 1, 44}}));
    std::vector<uint8_t> out(100, 0xEE);
    EXPECT_EQ(r.GetInlineObject(1, out.data(), 100), 44);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), out.begin()));
    EXPECT_EQ(out[43], 0xEE);  // the record's own length is handed back, not its padding
    // The buffer is shorter than the object, yet the answer is still the stored size of 44, so a
    // caller can tell that it did not receive everything.
    EXPECT_EQ(r.GetInlineObject(1, out.data(), 38), 44);
    // A data length larger than the record given is not trusted.
    record[32] = 200;
    r.SetInlineObject(SRange{3, 1}, 2, record.data(), int32_t(record.size()));
    SRange range{};
    EXPECT_EQ(r.GetInlineObject(3, out.data(), 100, &range), 44);
    EXPECT_EQ(range, (SRange{3, 1}));
    // A short object is stored with 40 bytes.
    std::vector<uint8_t> small(36, 0);
    r.SetInlineObject(SRange{4, 1}, 2, small.data(), 36);
    EXPECT_EQ(r.GetInlineObject(4, out.data(), 100), 40);
    // 35 bytes do not even hold the fixed fields, so the setter refuses the object.
    EXPECT_FALSE(r.SetInlineObject(SRange{0, 1}, 2, small.data(), 35));
}

// Records are read from bytes other programs wrote: a size or percentage stays within 4096, a spacing within
// 16384 layout units, whatever the bytes hold, and a value that is no number reads as 0 ("not given").
TEST(RichStringRuns, RecordsReadSizesPercentagesAndSpacingsBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double stored, size, spacing;
    } cases[] = {{12.5, 12.5, 12.5},     {-3, -3, -3},          {4096, 4096, 4096},       {5000, 4096, 5000},
                 {1e300, 4096, 16384},   {-2.6e289, -4096, -16384}, {inf, 4096, 16384}, {-inf, -4096, -16384},
                 {nan, 0, 0}};
    for (const auto& c : cases) {
        ZTRichString r = Text(u"abcdef");
        SRichCharacterAttributes a;
        a.size = c.stored;
        a.scale = c.stored;
        r.SetCharacterAttributesRun(SRange{0, 2}, 2, a);
        SRichParagraphSettings ps;
        ps.lineSpace = c.stored;
        ps.secondValue = c.stored;
        // The empty range widens to the whole paragraph, so the run covers index 1, where it is
        // read back below.
        r.SetLineSpaceRun(SRange{0, 0}, 1, ps);
        r.SetParagraphLineSpacingRun(SRange{0, 0}, 2, 1, c.stored, c.stored);

        SRichCharacterAttributes readA;
        ASSERT_GT(r.GetCharacterAttributes(1, readA), 0) << c.stored;
        EXPECT_EQ(readA.size, c.size) << c.stored;
        EXPECT_EQ(readA.scale, c.size) << c.stored;
        SRichParagraphSettings readPs;
        ASSERT_GT(r.GetLineSpaceRun(1, readPs), 0) << c.stored;
        EXPECT_EQ(readPs.lineSpace, c.spacing) << c.stored;
        EXPECT_EQ(readPs.secondValue, c.spacing) << c.stored;
        SRichParagraphLineSpacing readLs;
        ASSERT_GT(r.GetParagraphLineSpacingRun(1, readLs), 0) << c.stored;
        EXPECT_EQ(readLs.length, c.spacing) << c.stored;
        EXPECT_EQ(readLs.percent, c.size) << c.stored;
    }
}

// The bytes of run lists and records, packed independently by Python's struct module.
TEST(RichStringRuns, RunListBytesMatchStructPacking) {
    ZTRichString r = Text(u"0123456789abcdefghij");
    SRichCharacterAttributes a;
    a.flags = 0x1103;
    a.red = 0xFFFF;
    a.green = 0x1234;
    a.blue = 7;
    a.size = 12.5;
    a.scale = 80.25;
    a.SetFaceName(ZTString(u"IPAGothic\u65E5"));
    r.SetCharacterAttributesRun(SRange{2, 5}, 2, a);
    // An empty run again, to pin that its third field is written as 0 in mode 2, where the run
    // before it gets 1.
    r.SetCharacterAttributesRun(SRange{9, 0}, 2, a);
    r.SetCharacterScaleRun(SRange{0, 3}, 0, {90.0, 110.5});
    SRichParagraphSettings ps;
    for (int i = 0; i < 12; ++i) ps.reserved[i] = uint8_t(i + 1);
    ps.lineSpace = 4.5;
    ps.secondValue = -1.25;
    ps.alignment = 2;
    ps.entryCount = 3;
    ps.entries[0] = 10, ps.entries[1] = 0xFFFFFFFF, ps.entries[2] = 30;
    // The text has no line break, so this run and the line spacing run below widen to all 20
    // units. The expected bytes for kinds 8 and 15 therefore start at 0 with length 20.
    r.SetLineSpaceRun(SRange{1, 0}, 1, ps);
    SRichRubyRecord ruby;
    ruby.flags = 6;
    ruby.size = 50;
    ruby.firstLength = -150;
    ruby.secondLength = 25;
    ruby.placementValue = 300;
    RubyRecordSetFaceName(ruby, ZTString("Face"));
    RubyRecordSetText(ruby, ZTString(u"\u3088\u307F"));
    r.SetRichRubyRun(SRange{10, 3}, 0, ruby);
    SRichUnitRun unit;
    for (int i = 0; i < 18; ++i) unit.head[i] = uint8_t(0x40 + i);
    unit.SetUnits(ZTString("xyz"));
    r.SetUnitRun(SRange{14, 2}, 2, unit);
    r.SetParagraphLineSpacingRun(SRange{0, 0}, 2, 1, 6.5, 150.0);

    // The '<' in each format means little-endian without padding, which is the layout the stored
    // records must keep. In the ruby record both lengths come first, then the text units, then the
    // face name units. The script answers one line of hex for each kind number it reads.
    const std::string script = R"PY(
import struct, sys
def run(s, l, j, payload):
    return struct.pack('<iiii', s, l, j, len(payload)) + payload
face = 'IPAGothic\u65e5'.encode('utf-16-le')
attrs = struct.pack('<HHHHddH', 0x1103, 0xFFFF, 0x1234, 7, 12.5, 80.25, len(face) // 2) + face
ps = bytes(range(1, 13)) + struct.pack('<ddHHIII', 4.5, -1.25, 2, 3, 10, 0xFFFFFFFF, 30)
ruby_text = '\u3088\u307f'.encode('utf-16-le')
ruby = struct.pack('<HHhhhhh', 6, 50, -150, 25, 300, 2, 4) + ruby_text + 'Face'.encode('utf-16-le')
unit = bytes(range(0x40, 0x52)) + struct.pack('<H', 3) + 'xyz'.encode('utf-16-le')
lists = {
  1: run(2, 5, 1, attrs) + run(9, 0, 0, attrs),
  2: run(0, 3, 0, struct.pack('<dd', 90.0, 110.5)),
  8: run(0, 20, 1, ps),
  10: run(10, 3, 0, ruby),
  7: run(14, 2, 1, unit),
  15: run(0, 20, 1, struct.pack('<Hdd', 1, 6.5, 150.0)),
}
for line in sys.stdin:
    print(lists[int(line)].hex())
)PY";
    const std::vector<int32_t> kinds{1, 2, 8, 10, 7, 15};
    std::vector<std::string> lines;
    for (int32_t k : kinds) lines.push_back(std::to_string(k));
    const auto answers = testkit::RunPython(script, lines);
    // Stops the test here if the script failed or answered short, since the loop below indexes
    // answers by position.
    ASSERT_EQ(answers.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(Hex(r.GetRunList(kinds[i])), answers[i]) << kinds[i];

    // And back: the getters read what Python packed.
    SRichCharacterAttributes back;
    // The fixed part is four 2-byte fields, two doubles and the 2-byte name length, 26 bytes in
    // all; the name adds 10 units of 2 bytes.
    EXPECT_EQ(r.GetCharacterAttributes(4, back), 26 + 2 * 10);
    EXPECT_EQ(back.scale, 80.25);
    EXPECT_EQ(back.GetFaceName().GetView(), std::u16string_view(u"IPAGothic\u65E5"));
    SRichRubyRecord rubyBack;
    EXPECT_EQ(r.GetRichRubyRun(11, rubyBack), 14 + 12);
    ZTString s;
    EXPECT_TRUE(RubyRecordGetFaceName(rubyBack, s));
    EXPECT_EQ(s.GetView(), std::u16string_view(u"Face"));
    SRichParagraphSettings psBack;
    EXPECT_EQ(r.GetLineSpaceRun(19, psBack), 44);
    EXPECT_EQ(psBack.entries[1], 0xFFFFFFFFu);
    EXPECT_EQ(psBack.entryCount, 3);
}

TEST(RichStringRuns, RecordsTrustTheirCountsOnlyAsFarAsThePayload) {
    // A character-attributes payload claiming 400 face units but holding 3.
    ZTData list;
    std::vector<uint8_t> payload(26 + 6, 0);
    // Little-endian 0x0190, which is 400, although the 6 bytes after the fixed part hold 3 units.
    payload[24] = 0x90, payload[25] = 0x01;
    payload[26] = 'A', payload[28] = 'B', payload[30] = 'C';
    AppendRun(list, 0, 4, 1, payload);
    ZTRichString r = Text(u"abcd");
    // Writing through the reference bypasses the setters, which would have stored a matching
    // count. The getter still returns the payload size of 32, but cuts the name length to the
    // units present.
    r.GetRunList(1) = list;
    SRichCharacterAttributes a;
    EXPECT_EQ(r.GetCharacterAttributes(1, a), 32);
    EXPECT_EQ(a.faceNameLength, 3);
    EXPECT_EQ(a.GetFaceName().GetView(), std::u16string_view(u"ABC"));
    // A ruby payload whose lengths pass its buffer.
    std::vector<uint8_t> rp(14 + 4, 0);
    rp[10] = 0xFF, rp[11] = 0x7F;  // text length 32767
    // The 4 bytes after the fixed 14 hold 2 units. The text is read first and takes both, so
    // nothing is left for the face name and its length becomes 0 instead of 5.
    rp[12] = 5;
    ZTData rubyList;
    AppendRun(rubyList, 0, 2, 1, rp);
    r.GetRunList(10) = rubyList;
    SRichRubyRecord ruby;
    EXPECT_EQ(r.GetRichRubyRun(0, ruby), 18);
    EXPECT_EQ(ruby.textLength, 2);
    EXPECT_EQ(ruby.faceNameLength, 0);
}

// Chains of as many runs holding text: the one with more empty runs in order is the longer, whichever holds
// its text run later; an empty run at either end of the text is kept where it stands.
TEST(RichStringRuns, EmptyRunsCountInTheChainKept) {
    // Text runs are counted first and empty runs break ties. In the fifth case, runs 0 and 3 hold
    // as much text as runs 0 and 1, but the empty run at 24 can follow run 1 at [20, 24), so that
    // chain wins. In the sixth, [12, 16) and [0, 10) do not overlap but are stored in the wrong
    // order, so one run survives, the first stored.
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> runs;
        std::vector<size_t> kept;
    } cases[] = {
        {"a first start moved into the run after an empty one", {{7, 2}, {6, 0}, {6, 2}}, {1, 2}},
        {"two runs after an empty one, overlapping: the first", {{6, 0}, {7, 2}, {6, 2}}, {0, 1}},
        {"an empty run moved past a later text run", {{12, 0}, {0, 4}, {12, 4}}, {1, 2}},
        {"empty runs at both ends", {{0, 0}, {0, 4}, {6, 4}, {24, 0}}, {0, 1, 2, 3}},
        {"an empty run at the end and a moved run", {{0, 4}, {20, 4}, {24, 0}, {6, 4}}, {0, 1, 2}},
        {"overlapping runs in reverse order", {{12, 4}, {6, 8}, {0, 10}}, {0}},
        {"equal chains: the first stored holds its place", {{0, 4}, {2, 4}, {12, 4}}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZTRichString::RunListCheck check(11, 24);
        // Every offer must be accepted here, so the indices from Kept match the table without
        // mapping. The empty run at 24, equal to the text length, has to pass as well.
        for (const auto& [start, length] : c.runs) ASSERT_TRUE(check.Offer(start, length, 2));
        EXPECT_EQ(check.Kept(), c.kept);
    }
}
