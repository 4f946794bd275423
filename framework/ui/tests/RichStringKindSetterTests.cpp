// The per-kind setter over ranges that reach outside the text, and a setter call repeated unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/text/ZTRichString.h"
#include "RichTestKit.h"

using namespace Zantor;
using namespace richtest;

namespace {

// A payload the setters of every kind accept: kind 5's record needs 40 bytes with a zero data length.
std::vector<uint8_t> PayloadOf(int32_t kind, uint8_t value) {
    // Kind 5 aside, two bytes are enough, so a stored run shows size 2 in the tables below.
    std::vector<uint8_t> p(kind == ZTRichString::kInlineObject ? 40 : 2, 0);
    // The first byte alone tells two payloads of one kind apart.
    p[0] = value;
    return p;
}

// Prints the run heads only, so two lists whose runs differ just in payload bytes or payload size
// give the same string.
std::string Dump(const ZTData& list) {
    std::string s;
    for (const RunView& r : Runs(list))
        s += "{" + std::to_string(r.start) + "," + std::to_string(r.length) + "," + std::to_string(r.joinable) + "}";
    return s;
}

} // namespace

TEST(RichStringKindSetter, RangeIsLimitedToTheText) {
    struct Case {
        std::u16string_view text;
        SRange given;
        std::vector<RunView> expected;  // kind 12, mode 0
    };
    // Each expected run reads start, length, joinable, payload size. {-4, 20} spans -4 to 16 and
    // is cut to the units 0 to 10. {-5, 5} ends exactly at 0 and covers no unit, so it stores
    // nothing rather than an empty run at 0. {5, 2147483647} ends past the 32-bit maximum, so the
    // end has to be computed without wrapping for the run to be cut to the last five units.
    const Case cases[] = {
        {u"0123456789", {2, 3}, {{2, 3, 0, 2}}},
        {u"0123456789", {-3, 5}, {{0, 2, 0, 2}}},
        {u"0123456789", {8, 5}, {{8, 2, 0, 2}}},
        {u"0123456789", {-4, 20}, {{0, 10, 0, 2}}},
        {u"0123456789", {12, 3}, {}},
        {u"0123456789", {10, 4}, {}},
        {u"0123456789", {-5, 3}, {}},
        {u"0123456789", {-5, 5}, {}},
        {u"0123456789", {4, -2}, {}},
        {u"0123456789", {4, -20}, {}},
        {u"0123456789", {2147483600, 100}, {}},
        {u"0123456789", {5, 2147483647}, {{5, 5, 0, 2}}},
        // An empty range inside the text or at its end is a caret's attribute and stays; outside it is not.
        {u"0123456789", {5, 0}, {{5, 0, 0, 2}}},
        {u"0123456789", {10, 0}, {{10, 0, 0, 2}}},
        {u"0123456789", {11, 0}, {}},
        {u"0123456789", {-1, 0}, {}},
        {u"", {0, 0}, {{0, 0, 0, 2}}},
        {u"", {0, 3}, {}},
        {u"", {-2, 4}, {}},
    };
    for (const Case& c : cases) {
        ZTRichString r = Text(c.text);
        const auto p = PayloadOf(12, 1);
        r.SetKindRun(12, c.given, 0, p.data(), int32_t(p.size()));
        EXPECT_EQ(Runs(r.GetRunList(12)), c.expected)
            << "text of " << c.text.size() << " units, range {" << c.given.start << "," << c.given.length << "}";
    }
}

TEST(RichStringKindSetter, ParagraphKindsWidenTheLimitedRange) {
    // Paragraphs [0, 3) "ab\n" and [3, 5) "cd".
    struct Case {
        SRange given;
        std::vector<RunView> expected;  // kind 3, mode 0
    };
    // Cutting comes first, widening second: {-3, 4} is cut to [0, 1) and grows to the first
    // paragraph, [0, 3). {-3, 6} ends at 3, right on the boundary, and must not pull in the second
    // paragraph, while {-3, 9} reaches into it and takes both. A range with nothing left after the
    // cut has no paragraph to widen to.
    const Case cases[] = {
        {{-3, 4}, {{0, 3, 0, 2}}},
        {{4, 9}, {{3, 2, 0, 2}}},
        {{-3, 6}, {{0, 3, 0, 2}}},
        {{-3, 9}, {{0, 5, 0, 2}}},
        {{7, 2}, {}},
        {{2, -1}, {}},
    };
    for (const Case& c : cases) {
        ZTRichString r = Text(u"ab\ncd");
        const auto p = PayloadOf(3, 1);
        r.SetKindRun(3, c.given, 0, p.data(), int32_t(p.size()));
        EXPECT_EQ(Runs(r.GetRunList(3)), c.expected) << "range {" << c.given.start << "," << c.given.length << "}";
    }
}

TEST(RichStringKindSetter, SettingTheSameRunAgainChangesNothing) {
    // Ranges that store nothing are included too: for them both calls must leave the neighbour's
    // run as it was.
    const SRange ranges[] = {{2, 3}, {0, 10}, {5, 0}, {0, 0}, {10, 0}, {9, 1}, {-2, 5}, {8, 4}, {4, -2}, {12, 3}, {-5, 3}, {11, 0}, {-1, 0}, {6, -6}, {3, -1}};
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) {
        for (int32_t mode = 0; mode <= 2; ++mode) {
            for (const SRange range : ranges) {
                // The line break at unit 5 gives the paragraph kinds two paragraphs, [0, 6) and
                // [6, 10), to widen to.
                ZTRichString r = Text(u"01234\n6789");
                // A neighbour on each side, so that joins and splits have something to work on.
                const auto other = PayloadOf(kind, 9), p = PayloadOf(kind, 1);
                r.SetKindRun(kind, SRange{0, 1}, mode, other.data(), int32_t(other.size()));
                r.SetKindRun(kind, range, mode, p.data(), int32_t(p.size()));
                // Held by value, because GetRunList returns a reference to the live list and the
                // second call would otherwise be compared with itself.
                const ZTData once = r.GetRunList(kind);
                r.SetKindRun(kind, range, mode, p.data(), int32_t(p.size()));
                EXPECT_EQ(Dump(r.GetRunList(kind)), Dump(once))
                    << "kind " << kind << " mode " << mode << " range {" << range.start << "," << range.length << "}";
            }
        }
    }
}

TEST(RichStringKindSetter, ClearingNoUnitsRemovesNothing) {
    // Read backwards, {4, -2} would span 2 to 4 and take in the empty run at 3. Zero lengths are
    // left out, since clearing an empty range does drop an empty run standing there.
    const SRange ranges[] = {{4, -2}, {6, -6}, {12, 3}, {-5, 3}, {3, -1}, {10, -4}};
    for (const SRange range : ranges) {
        ZTRichString r = Text(u"0123456789");
        const auto p = PayloadOf(12, 1);
        r.SetKindRun(12, SRange{0, 10}, 0, p.data(), int32_t(p.size()));
        // Mode 0 leaves the runs not joinable, so this empty run splits the long one at 3 and the
        // equal payloads do not merge again.
        r.SetKindRun(12, SRange{3, 0}, 0, p.data(), int32_t(p.size()));
        const ZTData before = r.GetRunList(12);
        r.ClearKindRuns(12, range);
        EXPECT_EQ(Dump(r.GetRunList(12)), Dump(before)) << "range {" << range.start << "," << range.length << "}";
    }
}
