// Run lookups of attributed text that resume where the thread's last search stopped: every answer equals
// the search from the list's start, whatever the order of the queries, the shape of the list, the changes
// made to the string between them, and the threads asking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichString.h"
#include "testkit/StoredValues.h"
#include "RichTestKit.h"

using namespace Zantor;
using namespace richtest;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();

// A copy whose lists have all been handed out for writing: its getters search every list from its start.
ZTRichString FromTheStart(const ZTRichString& r) {
    ZTRichString plain(r);
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) plain.GetRunList(kind);
    return plain;
}

struct Answer {
    int32_t size = 0;
    SRange range;
    std::vector<uint8_t> payload;
    bool operator==(const Answer&) const = default;
};

// Kind 0 asks for the inline object through its own getter.
Answer Ask(const ZTRichString& r, int32_t kind, int32_t index, bool matchEmpty) {
    std::vector<uint8_t> out(1100, 0);
    Answer a;
    a.range = SRange{-7, -7};
    a.size = kind == 0 ? r.GetInlineObject(index, out.data(), int32_t(out.size()), &a.range)
                       : r.GetKindRun(kind, index, out.data(), int32_t(out.size()), &a.range, matchEmpty);
    a.payload = std::move(out);
    return a;
}

struct Query {
    int32_t index;
    bool matchEmpty;
};

// Orders a layout asks in and orders it does not: on from where Walk left the cursors, ascending with each
// index asked under both rules, a second ascending walk lagging behind the first (a ruby's base),
// descending, scattered, and the edges.
std::vector<std::vector<Query>> Orders(int32_t n, int32_t from) {
    std::vector<std::vector<Query>> orders(6);
    for (int32_t i = from; i <= n + 2; ++i) orders[0].push_back({i, false});
    for (int32_t i = -2; i <= n + 2; ++i) {
        orders[1].push_back({i, i % 2 == 0});
        orders[1].push_back({i, i % 2 != 0});
        orders[1].push_back({i, i % 2 == 0});
        orders[2].push_back({i, false});
        orders[2].push_back({i / 2, true});
        orders[3].push_back({n + 1 - i, i % 3 == 0});
    }
    uint32_t seed = 99;
    for (int32_t k = 0; k < 3 * n + 12; ++k) {
        seed = seed * 1103515245u + 12345u;
        orders[4].push_back({int32_t((seed >> 8) % uint32_t(n + 8)) - 4, (seed >> 4) % 2 == 0});
    }
    for (const int32_t i : {kMin, kMin + 1, -1, 0, n - 1, n, kMax - 1, kMax, 0, kMax, kMin})
        orders[5].push_back({i, i % 2 == 0}), orders[5].push_back({i, i % 2 != 0});
    return orders;
}

const int32_t kKinds[] = {0, 1, 3, 5, 8, 9, 15, 16};

// Leaves the thread's cursors of every list at the index: a pass done so far.
void Walk(const ZTRichString& r, int32_t to) {
    for (const int32_t kind : kKinds)
        for (int32_t i = 0; i <= to; ++i) Ask(r, kind, i, false);
}

// Every answer of the string to every order equals the search from the start. The answers of the search
// from the start are taken on a thread of their own, so that nothing of them touches this thread's cursors.
void ExpectFollowed(const ZTRichString& r, const std::string& what, int32_t walked = 0) {
    const auto orders = Orders(std::max(r.GetLength(), 8), walked);
    std::vector<Answer> expected;
    std::thread([&] {
        const ZTRichString plain = FromTheStart(r);
        for (const auto& queries : orders)
            for (const int32_t kind : kKinds)
                for (const Query& q : queries) expected.push_back(Ask(plain, kind, q.index, q.matchEmpty));
    }).join();
    size_t k = 0;
    for (size_t o = 0; o < orders.size(); ++o)
        for (const int32_t kind : kKinds)
            for (const Query& q : orders[o])
                ASSERT_TRUE(Ask(r, kind, q.index, q.matchEmpty) == expected[k++])
                    << what << ": order " << o << ", kind " << kind << ", index " << q.index << ", empty "
                    << q.matchEmpty;
}

// The 32-bit values the stored integers leave in a run's head.
std::vector<int32_t> HeadValues() {
    std::vector<int32_t> out;
    for (const auto& v : testkit::StoredValues())
        if (v.integer) out.push_back(int32_t(uint32_t(uint64_t(*v.integer))));
    return out;
}

std::vector<uint8_t> Payload(uint8_t tag) { return std::vector<uint8_t>(16, tag); }

// A string with the list set on every kind, as read from outside, then copied: the copy has handed out
// nothing and follows its lists with cursors.
ZTRichString WithLists(const ZTData& list, int32_t length) {
    ZTRichString source = Text(std::u16string(size_t(length), u'x'));
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) source.GetRunList(kind) = list;
    return ZTRichString(source);
}

// Runs on every unit of every kind the lookups read, set through the setters.
ZTRichString Attributed(int32_t length) {
    std::u16string text;
    for (int32_t i = 0; i < length; ++i) text += i % 9 == 8 ? u'\n' : char16_t(u'a' + i % 26);
    ZTRichString r = Text(text);
    for (int32_t i = 0; i < length; ++i) {
        SRichCharacterAttributes a;
        a.flags = uint16_t(i % 4);
        a.size = 10 + i;
        r.SetCharacterAttributesRun(SRange{i, 1}, 0, a);
        r.SetCharacterSpacingRun(SRange{i, 1}, 0, double(i));
        if (i % 3 == 0) r.SetUnderlineRun(SRange{i, 2}, 0, i);
        if (i % 5 == 0) r.SetParagraphAlignmentRun(SRange{i, 0}, 0, i % 3);
    }
    r.SetCharacterSpacingRun(SRange{4, 0}, 0, 7.0);
    SRichRuby ruby;
    r.SetRubyRun(SRange{2, 3}, 0, ruby);
    r.SetParagraphLineSpacingRun(SRange{0, 1}, 0, 0, 12.0, 100.0);
    std::vector<uint8_t> object(40, 0);
    r.SetInlineObject(SRange{6, 1}, 2, object.data(), int32_t(object.size()));
    return r;
}

} // namespace

TEST(RichStringLookups, EveryOrderOfQueriesOnEveryShapeOfListAnswersAsTheSearchFromTheStart) {
    // Lists of runs by head (start, length, joinable), each run's payload its own.
    auto runs = [](std::initializer_list<std::array<int32_t, 3>> heads) {
        ZTData l;
        uint8_t tag = 0;
        for (const auto& h : heads) AppendRun(l, h[0], h[1], h[2], Payload(++tag));
        return l;
    };
    std::vector<std::pair<std::string, ZTData>> lists = {
        {"well formed", runs({{0, 2, 1}, {2, 2, 1}, {4, 2, 1}, {6, 2, 1}, {8, 2, 1}})},
        {"empty runs", runs({{0, 0, 0}, {0, 3, 1}, {3, 0, 0}, {3, 0, 0}, {5, 2, 1}, {9, 0, 0}})},
        {"overlapping", runs({{0, 6, 1}, {2, 3, 1}, {1, 1, 1}, {4, 6, 1}})},
        {"starts going back", runs({{6, 2, 1}, {0, 3, 1}, {8, 1, 1}, {3, 2, 1}})},
    };
    {
        ZTData l = runs({{0, 2, 1}});
        const int32_t bad[4] = {2, 2, 1, 0};
        l.Append(bad, 16);
        AppendRun(l, 4, 2, 1, Payload(2));
        lists.emplace_back("a head with no payload, then more runs", l);
    }
    {
        ZTData l = runs({{0, 2, 1}});
        const int32_t cut[4] = {2, 2, 1, 500};
        l.Append(cut, 16);
        l.Append("ab", 2);
        lists.emplace_back("a payload past the end", l);
    }
    for (const int32_t v : HeadValues()) {
        const std::string at = std::to_string(v);
        lists.emplace_back("a run starting at " + at, runs({{0, 2, 1}, {v, 3, 1}, {4, 2, 1}}));
        lists.emplace_back("a run of length " + at, runs({{1, 1, 1}, {2, v, 1}, {5, 1, 1}}));
        lists.emplace_back("a run of start and length " + at, runs({{v, v, 1}, {3, 0, 0}}));
    }
    for (const auto& [name, list] : lists) ExpectFollowed(WithLists(list, 10), name);
}

TEST(RichStringLookups, EveryChangeOfTheStringIsFollowed) {
    const ZTRichString other = Attributed(12);
    const std::vector<std::pair<const char*, std::function<void(ZTRichString&)>>> changes = {
        {"set a character run", [](ZTRichString& r) {
             SRichCharacterAttributes a;
             a.flags = 1;
             r.SetCharacterAttributesRun(SRange{3, 5}, 0, a);
         }},
        {"clear character runs", [](ZTRichString& r) { r.ClearCharacterAttributesRuns(SRange{10, 4}); }},
        {"set a kind's run", [](ZTRichString& r) {
             const uint8_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             r.SetKindRun(16, SRange{1, 9}, 1, v, 8);
         }},
        {"clear a kind's runs", [](ZTRichString& r) { r.ClearKindRuns(3, SRange{0, 30}); }},
        {"set an inline object", [](ZTRichString& r) {
             std::vector<uint8_t> object(40, 1);
             r.SetInlineObject(SRange{12, 1}, 2, object.data(), int32_t(object.size()));
         }},
        {"insert text", [](ZTRichString& r) { r.InsertText(5, ZTString(u"xyz")); }},
        {"append text", [](ZTRichString& r) { r.AppendText(u"tail", 4); }},
        {"delete text", [](ZTRichString& r) { r.DeleteText(SRange{2, 6}); }},
        {"replace text", [](ZTRichString& r) { r.ReplaceText(SRange{4, 3}, ZTString(u"QQQQQ")); }},
        {"set the text", [](ZTRichString& r) { r.SetText(ZTString(u"another text")); }},
        {"insert a rich string", [&](ZTRichString& r) { r.InsertRichString(7, other); }},
        {"replace with a rich string", [&](ZTRichString& r) { r.ReplaceWithRichString(SRange{1, 4}, other); }},
        {"append a rich string", [&](ZTRichString& r) { r.AppendRichString(other); }},
        {"take a substring", [&](ZTRichString& r) { r.SetSubString(other, SRange{1, 5}); }},
        {"copy a kind's runs", [&](ZTRichString& r) { r.CopyKindRuns(1, other, SRange{0, 5}); }},
        {"insert a kind's runs", [&](ZTRichString& r) { r.InsertKindRuns(16, SRange{2, 3}, other); }},
        {"insert all runs", [&](ZTRichString& r) { r.InsertAllRuns(SRange{5, 4}, other); }},
        {"normalize", [](ZTRichString& r) { r.Normalize(); }},
        {"assign", [&](ZTRichString& r) { r.Assign(other); }},
        {"copy-assign", [&](ZTRichString& r) { r = other; }},
        {"copy the runs", [&](ZTRichString& r) { r.CopyRunsFrom(other); }},
        {"clear the runs", [](ZTRichString& r) { r.ClearRuns(); }},
        {"clear", [](ZTRichString& r) { r.Clear(); }},
    };
    for (const auto& [name, change] : changes) {
        ZTRichString r = Attributed(30);
        // The cursors stand past the units the changes touch; the first order goes on from there.
        Walk(r, 14);
        change(r);
        ExpectFollowed(r, name, 14);
    }
}

TEST(RichStringLookups, WritesThroughAListHandedOutAreFollowed) {
    ZTRichString r = Attributed(30);
    Walk(r, 15);
    // Written in place at once, and again through the reference kept across lookups.
    ZTData& list = r.GetRunList(1);
    ZTRichString::ShiftRuns(list, 3, 0, 0, 0);
    ExpectFollowed(r, "shifted in place", 15);
    Walk(r, 15);
    const int32_t wide[2] = {0, 40};
    std::memcpy(list.GetWritableBytes(), wide, sizeof wide);
    ExpectFollowed(r, "the first run widened in place", 15);
    Walk(r, 15);
    ZTRichString::RemoveRunRange(list, SRange{0, 12}, true, false);
    ExpectFollowed(r, "a range removed in place", 15);
}

TEST(RichStringLookups, ThreadsSharingAStringEachFollowIt) {
    const ZTRichString shared = Attributed(1500);
    const ZTRichString plain = FromTheStart(shared);
    const auto orders = Orders(shared.GetLength(), 0);
    std::vector<std::vector<Answer>> expected(orders.size());
    for (size_t o = 0; o < orders.size(); ++o)
        for (const Query& q : orders[o]) expected[o].push_back(Ask(plain, 1, q.index, q.matchEmpty));
    std::vector<int32_t> wrong(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            // Each thread walks two orders in turn, so that the threads stand at different places.
            for (size_t k = 0; k < 2; ++k) {
                const size_t o = (t + k) % orders.size();
                for (size_t i = 0; i < orders[o].size(); ++i)
                    if (!(Ask(shared, 1, orders[o][i].index, orders[o][i].matchEmpty) == expected[o][i])) ++wrong[t];
            }
        });
    for (auto& t : threads) t.join();
    for (size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}
