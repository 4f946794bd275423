/*
 * Exercises a string of 16-bit units that keeps short text in a buffer inside the object and
 * longer text in a heap array, which copies share until one of them writes. The tests check
 * storage as well as text: they compare buffer addresses and exact capacities, so a change to the
 * growth or sharing rules fails here even if the text stays right. Capacities count the
 * terminator. Bad arguments are expected to raise an exception whose code, read through CodeOf, is
 * 2. Later tests cover comparison, hashing, searching, splitting and joining, partly against plain
 * models, and the last one copies and edits shared text on eight threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/tests/ExceptionTestKit.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace {
ZTString S(std::u16string_view s) { return ZTString(s); }

// Decides by address alone: text is inline when its buffer starts within the object's own bytes.
// Both pointers are viewed as char so that the range is measured in bytes.
bool InlineOf(const ZTString& s) {
    const auto* p = reinterpret_cast<const char*>(s.GetBuffer());
    const auto* self = reinterpret_cast<const char*>(&s);
    return p >= self && p < self + sizeof(ZTString);
}

// `text` in an unshared heap array of exactly `capacity` units.
ZTString Heap(std::u16string_view text, int32_t capacity) {
    // Reserving first fixes the capacity, so the Append finds room and does not choose its own.
    // Capacity must exceed 8, or the text stays inline, and must leave a unit for the terminator:
    // ten digits need at least 11.
    ZTString s;
    s.Reserve(capacity);
    s.Append(text.data(), int32_t(text.size()));
    EXPECT_EQ(s.GetCapacity(), capacity);
    EXPECT_FALSE(InlineOf(s));
    return s;
}

// The text is always terminated inside its buffer.
void ExpectTerminated(const ZTString& s) {
    // Strictly less, because the terminator takes one unit of the capacity.
    EXPECT_LT(s.GetLength(), s.GetCapacity());
    EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
}
} // namespace

// ---- storage ----

TEST(ZTString, EmptyStringIsInline) {
    ZTString s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_TRUE(InlineOf(s));
    EXPECT_EQ(s.GetBuffer()[0], 0);
    EXPECT_TRUE(IsEmpty(s));
}

TEST(ZTString, EightBitTextStaysInlineWhileItFits) {
    const ZTString a("abc");
    EXPECT_TRUE(InlineOf(a));
    EXPECT_EQ(a.GetView(), u"abc");
    const ZTString seven("1234567");
    EXPECT_TRUE(InlineOf(seven));
    const ZTString eight("12345678");
    // Eight units and the terminator need 9, one more than the inline buffer holds, and the heap
    // array gets exactly that.
    EXPECT_FALSE(InlineOf(eight));
    EXPECT_EQ(eight.GetCapacity(), 9);
    // Bytes are units of the same value, no code page.
    const ZTString high("\xE9\xFF\x80");
    // Bytes above 0x7F must widen without sign extension: 0xE9 becomes 0x00E9, not 0xFFE9.
    EXPECT_EQ(high.GetView(), u"\u00E9\u00FF\u0080");
    // Assign goes through Reserve too.
    ZTString b;
    b.Assign("xy");
    EXPECT_TRUE(InlineOf(b));
    EXPECT_EQ(b.GetView(), u"xy");
    ExpectTerminated(b);
}

TEST(ZTString, AssignAlwaysBuildsAHeapArray) {
    ZTString s;
    s.Assign(u"abc", 3);
    EXPECT_FALSE(InlineOf(s));
    // Three units and a terminator need only 4, yet the array gets 8, while the ten units below
    // get exactly 11. So 8 is a floor for this Assign, not a step it rounds to.
    EXPECT_EQ(s.GetCapacity(), 8);
    ZTString t;
    t.Assign(u"0123456789", 10);
    EXPECT_EQ(t.GetCapacity(), 11);
    const char16_t* array = t.GetBuffer();
    t.Assign(u"xyz", 3); // fits the unshared array
    EXPECT_EQ(t.GetBuffer(), array);
    EXPECT_EQ(t.GetView(), u"xyz");
    ExpectTerminated(t);
    // The count is rejected before anything is written, so the old text survives the exception.
    EXPECT_EQ(CodeOf([&] { t.Assign(u"a", -1); }), 2);
    EXPECT_EQ(t.GetView(), u"xyz");
}

TEST(ZTString, CopyOnWrite) {
    ZTString a = S(u"shared text here");
    ZTString b(a);
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    // Append has to leave the shared array before it writes, or a would change too.
    b.Append(u"!", 1);
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(a.GetView(), u"shared text here");
    EXPECT_EQ(b.GetView(), u"shared text here!");
    // a now owns the old array alone and writes in place.
    const char16_t* array = a.GetBuffer();
    EXPECT_EQ(a.GetWritableBuffer(), array);

    // Inline text is copied whole.
    ZTString c("tiny");
    ZTString d;
    d = c;
    d.GetWritableBuffer()[0] = u'T';
    EXPECT_EQ(c.GetView(), u"tiny");
    EXPECT_EQ(d.GetView(), u"Tiny");

    // A shared array is cloned with its capacity on the first write.
    ZTString e = Heap(u"abc", 30);
    ZTString f = e;
    char16_t* w = f.GetWritableBuffer();
    EXPECT_NE(w, e.GetBuffer());
    EXPECT_EQ(f.GetCapacity(), 30);
    w[0] = u'X';
    EXPECT_EQ(e.GetView(), u"abc");
    EXPECT_EQ(f.GetView(), u"Xbc");
}

TEST(ZTString, MovedFromStringIsEmpty) {
    ZTString a = S(u"some heap text");
    const char16_t* array = a.GetBuffer();
    ZTString b(std::move(a));
    EXPECT_EQ(b.GetBuffer(), array);
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_TRUE(InlineOf(a));
    // Assigning into the moved-from string and appending to it shows that a move leaves the source
    // usable, not just empty.
    a = std::move(b);
    EXPECT_EQ(a.GetView(), u"some heap text");
    a.Append(u"+", 1);
    EXPECT_EQ(a.GetView(), u"some heap text+");
}

TEST(ZTString, AppendGrowth) {
    ZTString s = Heap(u"0123456789", 11);
    s.Append(u"x", 1);
    // The array was full: 10 units and the terminator in 11. One more unit grows it to 2 * 11 + 1
    // = 23, which then has room for the next two units without a new array.
    EXPECT_EQ(s.GetCapacity(), 23);
    EXPECT_EQ(s.GetView(), u"0123456789x");
    const char16_t* array = s.GetBuffer();
    s.Append(u"yz", 2);
    EXPECT_EQ(s.GetBuffer(), array);
    ExpectTerminated(s);

    ZTString t("ab"); // inline: Append builds a heap array
    t.Append(u"c", 1);
    EXPECT_FALSE(InlineOf(t));
    // The inline capacity of 8 is not doubled to 17 here. The first heap array starts at 8, even
    // though the three units would also have fitted inline.
    EXPECT_EQ(t.GetCapacity(), 8);
    EXPECT_EQ(t.GetView(), u"abc");

    ZTString self = S(u"echo");
    // Source and destination are the same text, so if the append needs a new array the old one
    // must last until its units are copied.
    self.Append(self);
    EXPECT_EQ(self.GetView(), u"echoecho");
    EXPECT_EQ(CodeOf([&] { self.Append(u"a", -2); }), 2);
}

TEST(ZTString, AppendSubstring) {
    const ZTString src = S(u"0123456789");
    ZTString s("<");
    // Ranges are a start and a length, cut to the source. {-2, 5} covers -2 to 2 and gives "012",
    // {8, 10} is cut at the end and gives "89", and {20, 1} lies past the end and adds nothing.
    s.AppendSubstring(src, SRange{-2, 5});
    s.AppendSubstring(src, SRange{8, 10});
    s.AppendSubstring(src, SRange{20, 1});
    EXPECT_EQ(s.GetView(), u"<01289");
}

TEST(ZTString, InsertCases) {
    ZTString s = S(u"hello");
    s.Insert(5, u"!", 1); // at the length: appends
    EXPECT_EQ(s.GetView(), u"hello!");
    s.Insert(0, S(u">> "));
    s.Insert(5, u"-", 1);
    EXPECT_EQ(s.GetView(), u">> he-llo!");
    ExpectTerminated(s);
    // The text is now 10 units long, so 10 would be the last valid position and 11 is an error.
    // Unlike ranges, insert positions are not clamped.
    EXPECT_EQ(CodeOf([&] { s.Insert(11, u"x", 1); }), 2);
    EXPECT_EQ(CodeOf([&] { s.Insert(-1, u"x", 1); }), 2);
    EXPECT_EQ(CodeOf([&] { s.Insert(0, u"x", -1); }), 2);
    EXPECT_EQ(s.GetView(), u">> he-llo!");

    // Its own text, with plenty of room: a new array is built all the same.
    ZTString own = Heap(u"abcd", 100);
    const char16_t* array = own.GetBuffer();
    // Shifting the tail "cd" in place would overwrite units that are still to be read as the
    // source. With a new array the result is "ab" + "abcd" + "cd", and the capacity carries over.
    own.Insert(2, own);
    EXPECT_EQ(own.GetView(), u"ababcdcd");
    EXPECT_NE(own.GetBuffer(), array);
    EXPECT_EQ(own.GetCapacity(), 100);

    ZTString room = Heap(u"abcd", 100);
    array = room.GetBuffer();
    room.Insert(1, u"xy", 2);
    // Foreign text does not have that problem, so the tail is shifted within the same array.
    EXPECT_EQ(room.GetBuffer(), array);
    EXPECT_EQ(room.GetView(), u"axybcd");
    ExpectTerminated(room);

    ZTString tight;
    tight.Assign(u"abcdefg", 7); // a heap array of 8 units, full
    tight.Insert(1, u"x", 1);
    // Eight units plus the terminator need 9, and growth follows the same rule as in Append: 2 * 8
    // + 1 = 17.
    EXPECT_EQ(tight.GetCapacity(), 17);
    EXPECT_EQ(tight.GetView(), u"axbcdefg");
}

TEST(ZTString, ReplaceCases) {
    // Ranges are clamped first: {-1, 2} becomes {0, 1} and {4, 9} becomes {4, 1}. A range that is
    // empty or starts at the end leaves the text alone, so Replace does not serve as an insert or
    // an append.
    const struct {
        SRange range;
        std::u16string_view with;
        std::u16string_view result;
    } cases[] = {
        {{5, 0}, u"XX", u"hello"}, {{5, 2}, u"XX", u"hello"}, {{1, 3}, u"EY", u"hEYo"},   {{1, 3}, u"", u"ho"},
        {{-1, 2}, u"J", u"Jello"}, {{4, 9}, u"p!", u"hellp!"}, {{0, 5}, u"", u""},        {{2, 1}, u"LLL", u"heLLLlo"},
        {{1, 0}, u"X", u"hello"},
    };
    for (const auto& c : cases) {
        ZTString s = S(u"hello");
        s.Replace(c.range, c.with.data(), int32_t(c.with.size()));
        EXPECT_EQ(s.GetView(), c.result) << c.range.start << "," << c.range.length;
        ExpectTerminated(s);
    }
    ZTString s = S(u"hello");
    EXPECT_EQ(CodeOf([&] { s.Replace(SRange{0, 1}, u"x", -1); }), 2);
    // The replacement is the text being edited, and it must be read as it was before the edit: "h"
    // + "hello" + "lo".
    s.Replace(SRange{1, 2}, s);
    EXPECT_EQ(s.GetView(), u"hhellolo");

    ZTString shared = Heap(u"abcdef", 40);
    ZTString keep(shared);
    // The lengths match, so an overwrite in place would fit, but it would also change keep. The
    // clone keeps the capacity of 40.
    shared.Replace(SRange{0, 1}, u"Z", 1);
    EXPECT_EQ(keep.GetView(), u"abcdef");
    EXPECT_EQ(shared.GetView(), u"Zbcdef");
    EXPECT_EQ(shared.GetCapacity(), 40);
}

TEST(ZTString, EraseCases) {
    ZTString s = S(u"hello");
    // {-2, 4} covers -2 to 1, so only the units at 0 and 1 go. The two calls after it have nothing
    // to remove: one starts at the length, the other is empty.
    s.Erase(SRange{-2, 4});
    EXPECT_EQ(s.GetView(), u"llo");
    s.Erase(SRange{3, 2});
    s.Erase(SRange{0, 0});
    EXPECT_EQ(s.GetView(), u"llo");
    ExpectTerminated(s);

    ZTString shared = Heap(u"abcdef", 20);
    ZTString keep(shared);
    // Closing the gap moves units, which counts as a write, so the shared array is cloned at its
    // full capacity first.
    shared.Erase(SRange{1, 2});
    EXPECT_EQ(shared.GetView(), u"adef");
    EXPECT_EQ(shared.GetCapacity(), 20);
    EXPECT_EQ(keep.GetView(), u"abcdef");
}

TEST(ZTString, ReserveResizeClear) {
    ZTString s;
    // Resize returns the writable buffer, and the caller fills in the units it added.
    char16_t* p = s.Resize(7);
    EXPECT_TRUE(InlineOf(s)); // seven units and the terminator fit inline
    std::char_traits<char16_t>::copy(p, u"seven!!", 7);
    EXPECT_EQ(s.GetView(), u"seven!!");
    s.Resize(3);
    EXPECT_EQ(s.GetView(), u"sev");
    ExpectTerminated(s);
    s.Resize(8);
    EXPECT_FALSE(InlineOf(s));
    EXPECT_EQ(s.GetCapacity(), 9);
    // Only the three old units are compared, since the five added ones have not been written by
    // the test.
    EXPECT_EQ(s.GetView().substr(0, 3), u"sev");
    EXPECT_EQ(CodeOf([&] { s.Resize(-1); }), 2);

    s.Reserve(50);
    EXPECT_EQ(s.GetCapacity(), 50);
    // A smaller request does not shrink the array.
    s.Reserve(10);
    EXPECT_EQ(s.GetCapacity(), 50);

    const char16_t* array = s.GetBuffer();
    s.Clear(); // unshared array kept
    EXPECT_EQ(s.GetBuffer(), array);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetBuffer()[0], 0);

    s.Append(u"x", 1);
    // With a second owner, clearing in place would empty keep as well, so s has to let go of the
    // array.
    ZTString keep(s);
    s.Clear(); // shared: back to the inline buffer
    EXPECT_TRUE(InlineOf(s));
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_EQ(keep.GetView(), u"x");
}

TEST(ZTString, AccessAndSubstrings) {
    const ZTString s = S(u"abc");
    EXPECT_EQ(s.GetAt(0), u'a');
    EXPECT_EQ(s.GetAt(2), u'c');
    // Valid indexes end at the length minus one, so the terminator at index 3 cannot be read this
    // way.
    EXPECT_EQ(CodeOf([&] { s.GetAt(3); }), 2);
    EXPECT_EQ(CodeOf([&] { s.GetAt(-1); }), 2);

    const ZTString src = S(u"0123456789");
    EXPECT_EQ(ZTString(src, SRange{3, 2}).GetView(), u"34");
    EXPECT_EQ(ZTString(src, SRange{-5, 7}).GetView(), u"01");
    EXPECT_EQ(ZTString(src, SRange{10, 1}).GetLength(), 0);
    ZTString t = S(u"something long enough");
    // The source is also the destination, so "long", units 10 to 13, must be taken before the old
    // text is dropped.
    t.AssignSubstring(t, SRange{10, 4});
    EXPECT_EQ(t.GetView(), u"long");
    ZTString keep = t;
    // An empty result returns to the inline buffer and leaves the shared array to keep.
    t.AssignSubstring(src, SRange{0, 0});
    EXPECT_TRUE(InlineOf(t));
    EXPECT_EQ(keep.GetView(), u"long");
}

TEST(ZTString, AssignZeroTerminated) {
    ZTString s;
    const char16_t units[] = {u'a', u'b', 0, u'c'};
    // The count is a limit on the scan, not a length: reading stops at the first zero, so the "c"
    // behind it is not taken.
    s.AssignZeroTerminated(units, 4);
    EXPECT_EQ(s.GetView(), u"ab");
    s.AssignZeroTerminated(units, 3);
    EXPECT_EQ(s.GetView(), u"ab");
    // A limit of 2 covers "a" and "b" but no zero. That is an error rather than a cut, and s keeps
    // its text. A limit of 0 fails likewise, as no terminator can be found in it.
    EXPECT_EQ(CodeOf([&] { s.AssignZeroTerminated(units, 2); }), 2);
    EXPECT_EQ(CodeOf([&] { s.AssignZeroTerminated(units, 0); }), 2);
    EXPECT_EQ(s.GetView(), u"ab");
    // The first unit is the zero itself, which is valid and gives an empty string.
    s.AssignZeroTerminated(units + 2, 1);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(ZTString, UnitsAreNotValidated) {
    // Lone surrogates and a zero in the middle are kept as they are. The length comes from the
    // count passed in, not from a scan for a terminator.
    const char16_t units[] = {0xD800, 0, u'x', 0xDFFF};
    const ZTString s(units, 4);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetAt(1), 0);
    EXPECT_EQ(s.GetAt(3), 0xDFFF);
}

// ---- comparison, hashing and search ----

TEST(ZTString, Compare) {
    // Bit 0 of the flags turns folding on, so 3 acts like 1 and 2 like 0. Results are matched
    // exactly, so Compare must return -1, 0 or 1 and not just a value of the right sign.
    const struct {
        std::u16string_view a, b;
        uint32_t flags;
        int result;
    } cases[] = {
        {u"abc", u"ABD", 1, -1},
        {u"abc", u"ABC", 1, 0},
        {u"abc", u"ABC", 0, 1},
        {u"ab", u"abc", 0, -1},
        {u"b", u"abc", 0, 1},
        {u"", u"", 0, 0},
        {u"", u"a", 1, -1},
        {u"\uFF21\uFF22", u"\uFF41\uFF42", 1, 0},
        {u"\uFF21\uFF22", u"\uFF41\uFF42", 0, -1},
        {u"\u00C0", u"\u00E0", 1, -1}, // no folding outside the two blocks
        {u"\uFFFF", u"a", 0, 1},        // units compare unsigned
        {u"[", u"a", 1, -1},            // "[" (0x5B) sorts before the folded "a" (0x61)
        {u"[", u"A", 0, 1},
        {u"Z", u"z", 3, 0}, // other flag bits are ignored
        {u"Z", u"z", 2, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZTString::Compare(S(c.a), S(c.b), c.flags), c.result);
        // Swapping the sides must negate the result, which tests each case in both directions.
        EXPECT_EQ(ZTString::Compare(S(c.b), S(c.a), c.flags), -c.result);
        EXPECT_EQ(ZTString::IsEqual(S(c.a), S(c.b), c.flags), c.result == 0);
    }
}

TEST(ZTString, Hash) {
    EXPECT_EQ(ZTString::Hash(ZTString()), 0u);
    EXPECT_EQ(ZTString::Hash(S(u"a")), 97u);
    // Each step multiplies by 137 and adds the unit, so "ab" gives 97 * 137 + 98 = 13387.
    EXPECT_EQ(ZTString::Hash(S(u"ab")), 97u * 137 + 98);
    // Wrapping 32-bit arithmetic, then modulo 2147483629.
    uint64_t h = 0;
    const std::u16string_view text = u"The quick brown fox \u30D5\u30A9\u30C3\u30AF\u30B9";
    // The wrap to 32 bits happens at every step but the modulo only once, at the end. Reducing
    // inside the loop would give other hashes once the value has wrapped.
    for (char16_t u : text) h = (h * 137 + u) & 0xFFFFFFFFu;
    EXPECT_EQ(ZTString::Hash(S(text)), uint32_t(h % 2147483629u));
    EXPECT_LT(ZTString::Hash(S(text)), 2147483629u);
    // Copies and equal text hash alike.
    const ZTString a = S(u"same"), b("same");
    EXPECT_EQ(ZTString::Hash(a), ZTString::Hash(b));
}

TEST(ZTString, Find) {
    // Hits are counted from the start of the text, not of the range: "ab" searched in {1, 4} of
    // "abxab" is reported at 3. An empty pattern is not found, and {-5, 100} is cut to the text.
    const struct {
        std::u16string_view text;
        SRange range;
        std::u16string_view pattern;
        uint32_t flags;
        bool found;
        SRange hit;
    } cases[] = {
        {u"abc", {0, 3}, u"", 0, false, {}},
        {u"xxab", {-5, 100}, u"ab", 0, true, {2, 2}},
        {u"abxab", {0, 5}, u"ab", 0, true, {0, 2}},
        {u"abxab", {1, 4}, u"ab", 0, true, {3, 2}},
        {u"abxab", {0, 4}, u"xab", 0, false, {}}, // must lie inside the range
        {u"abxab", {0, 5}, u"AB", 0, false, {}},
        {u"abxab", {1, 4}, u"AB", 1, true, {3, 2}},
        {u"ab", {0, 2}, u"abc", 0, false, {}},
        {u"abc", {5, 3}, u"a", 0, false, {}},
        {u"\uFF41\uFF42c", {0, 3}, u"\uFF22C", 1, true, {1, 2}},
    };
    for (const auto& c : cases) {
        // No search can report -7, so this value shows whether a failed Find has written to hit.
        SRange hit{-7, -7};
        EXPECT_EQ(ZTString::Find(hit, S(c.text), c.range, S(c.pattern), c.flags), c.found);
        if (c.found) {
            EXPECT_EQ(hit, c.hit);
        } else {
            EXPECT_EQ(hit, (SRange{-7, -7})); // untouched
        }
    }
}

TEST(ZTString, FindLast) {
    // The whole match must lie in the range: with {0, 4} the "ab" at 3 would end at 5, so the one
    // at 0 is reported. Overlapping places count too: "aa" in "aaaa" is found at 4 - 2 = 2.
    const struct {
        std::u16string_view text;
        SRange range;
        std::u16string_view pattern;
        uint32_t flags;
        bool found;
        SRange hit;
    } cases[] = {
        {u"abxab", {0, 5}, u"ab", 0, true, {3, 2}},
        {u"abxab", {0, 4}, u"ab", 0, true, {0, 2}},
        {u"abxAB", {0, 5}, u"ab", 1, true, {3, 2}},
        {u"abxAB", {0, 5}, u"ab", 0, true, {0, 2}},
        {u"aaaa", {0, 4}, u"aa", 0, true, {2, 2}},
        {u"abc", {0, 3}, u"", 0, false, {}},
    };
    for (const auto& c : cases) {
        SRange hit{};
        EXPECT_EQ(ZTString::FindLast(hit, S(c.text), c.range, S(c.pattern), c.flags), c.found);
        if (c.found) {
            EXPECT_EQ(hit, c.hit);
        }
    }
    SRange hit{};
    EXPECT_TRUE(ZTString::FindLastInWhole(hit, S(u"abxab"), S(u"ab"), 0));
    EXPECT_EQ(hit, (SRange{3, 2}));
    EXPECT_TRUE(ZTString::FindInWhole(hit, S(u"abxab"), S(u"XA"), 1));
    EXPECT_EQ(hit, (SRange{2, 2}));
    // Contains respects case and treats an empty pattern as absent, in line with Find without
    // flags.
    EXPECT_TRUE(Contains(S(u"abxab"), S(u"bxa")));
    EXPECT_FALSE(Contains(S(u"abxab"), S(u"BXA")));
    EXPECT_FALSE(Contains(S(u"abxab"), ZTString()));
}

// Searches and hashes agree with plain models on random texts of every length round the eight-unit steps,
// drawn from units at and beside the edges of the folded ranges, with the match anywhere or nowhere.
TEST(ZTString, FindAndHashAgreeWithPlainModels) {
    const char16_t alphabet[] = {u'@', u'A', u'Z', u'[', u'`', u'a', u'z', u'{', 0xFF20, 0xFF21, 0xFF3A,
                                 0xFF3B, 0xFF41, 0xFF5A, 0x8000, 0xFFFF};
    // Folding of single units comes from FoldCaseChar, so the model below checks the search built
    // on top of it.
    auto fold = [](char16_t u) { return FoldCaseChar(u); };
    // A fixed seed and a local generator make the sequence repeat on each run, so the round
    // printed by a failure can be reproduced.
    uint32_t seed = 12345;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the modulo. The bound must not be zero.
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 3000; ++round) {
        // Texts have 0 to 39 units. Patterns have at least one, because the model would accept an
        // empty pattern at the start while Find rejects it.
        std::u16string text(next(40), u'a'), pattern(1 + next(round % 3 == 0 ? 12 : 3), u'a');
        // Small alphabets for the pattern make matches and near misses common.
        for (auto& u : text) u = alphabet[next(round % 2 ? 16 : 4)];
        for (auto& u : pattern) u = alphabet[next(round % 2 ? 16 : 4)];
        if (!text.empty() && round % 5 == 0) {
            const size_t at = next(uint32_t(text.size()));
            // Near the end the pattern overhangs and lengthens the text: a pattern of 5 put at 8
            // in a text of 10 replaces 2 units and leaves 13.
            text.replace(at, std::min(pattern.size(), text.size() - at), pattern);
        }
        const SRange range{int32_t(next(4)), int32_t(next(44))};
        for (uint32_t flags : {0u, uint32_t(kStringFoldCase)}) {
            const bool folding = flags != 0;
            int32_t expected = -1;
            // Both ends are cut to the text as Find does it. The start drawn here is not negative,
            // so only the upper bound matters.
            const int32_t start = std::min<int32_t>(range.start, int32_t(text.size()));
            const int32_t end = std::min<int32_t>(range.start + range.length, int32_t(text.size()));
            // Tries each start from the left and stops at the first match. The pattern has to end
            // within the range, not merely begin there.
            for (int32_t i = start; expected < 0 && i + int32_t(pattern.size()) <= end; ++i) {
                bool same = true;
                for (size_t k = 0; same && k < pattern.size(); ++k)
                    same = folding ? fold(text[size_t(i) + k]) == fold(pattern[k]) : text[size_t(i) + k] == pattern[k];
                if (same) expected = i;
            }
            SRange hit{-7, -7};
            const bool found = ZTString::Find(hit, S(text), range, S(pattern), flags);
            ASSERT_EQ(found, expected >= 0) << "round " << round << " flags " << flags;
            if (found) {
                ASSERT_EQ(hit, (SRange{expected, int32_t(pattern.size())})) << "round " << round;
            }
        }
        uint32_t h = 0;
        for (char16_t u : text) h = h * 137u + u;
        ASSERT_EQ(ZTString::Hash(S(text)), h % 2147483629u) << "round " << round;
    }
}

TEST(ZTString, ReplaceAll) {
    // The search resumes behind each replacement, so "aaa" with "a" to "aa" ends at six units
    // instead of feeding on its own output. An empty pattern changes nothing, and case matters.
    const struct {
        std::u16string_view text, pattern, replacement, result;
    } cases[] = {
        {u"aaa", u"a", u"aa", u"aaaaaa"},
        {u"a.b.c", u".", u"", u"abc"},
        {u"abab", u"ab", u"b", u"bb"}, // "bab" formed by the replacement is not replaced again
        {u"xyz", u"", u"q", u"xyz"},
        {u"Hello", u"hello", u"x", u"Hello"},
        {u"one two two", u"two", u"2", u"one 2 2"},
    };
    for (const auto& c : cases) {
        ZTString s = S(c.text);
        ZTString::ReplaceAll(s, S(c.pattern), S(c.replacement));
        EXPECT_EQ(s.GetView(), c.result) << std::string(c.text.begin(), c.text.end());
    }
    ZTString s = S(u"self");
    // The pattern is the string being rewritten, so it must still be readable while the result is
    // built.
    ZTString::ReplaceAll(s, s, S(u"other"));
    EXPECT_EQ(s.GetView(), u"other");
}

TEST(ZTString, Split) {
    // Separators are not merged or trimmed: the three commas in "a,,b," give four pieces, two of
    // them empty. Empty text gives one empty piece, and an empty separator gives the whole text.
    const struct {
        std::u16string_view text, separator;
        uint32_t flags;
        std::vector<std::u16string_view> pieces;
    } cases[] = {
        {u"a,,b,", u",", 0, {u"a", u"", u"b", u""}},
        {u"", u",", 0, {u""}},
        {u",a", u",", 0, {u"", u"a"}},
        {u"abc", u"", 0, {u"abc"}},
        {u"one::two", u"::", 0, {u"one", u"two"}},
        {u"aXbxc", u"x", 0, {u"aXb", u"c"}},
        {u"aXbxc", u"x", 1, {u"a", u"b", u"c"}},
    };
    for (const auto& c : cases) {
        ZTStringList list;
        // An entry left from before must be gone afterwards; if Split only appended, the size
        // check would fail.
        list.push_back(std::make_shared<ZTString>("stale"));
        ZTString::Split(list, S(c.text), S(c.separator), c.flags);
        ASSERT_EQ(list.size(), c.pieces.size());
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_TRUE(list[i]);
            EXPECT_EQ(list[i]->GetView(), c.pieces[i]);
        }
    }
    // The text may be one of the list's own entries.
    ZTStringList list;
    list.push_back(std::make_shared<ZTString>(S(u"p;q")));
    // The list owns the text being split, so dropping its entries before the text has been read
    // would destroy the source.
    ZTString::Split(list, *list[0], S(u";"), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->GetView(), u"q");
}

TEST(ZTString, Join) {
    ZTStringList list;
    list.push_back(std::make_shared<ZTString>("a"));
    list.push_back(nullptr);
    list.push_back(std::make_shared<ZTString>("b"));
    ZTString out("old");
    ZTString::Join(out, list, S(u"-"));
    // The null entry counts as an empty piece and keeps its separator, hence two dashes. The old
    // text of out is replaced, not extended.
    EXPECT_EQ(out.GetView(), u"a--b");
    ExpectTerminated(out);

    ZTString::Join(out, ZTStringList(), S(u"-"));
    EXPECT_EQ(out.GetLength(), 0);

    // Round trip with Split, and out being one of the pieces.
    ZTStringList pieces;
    ZTString::Split(pieces, S(u"x, y, , z"), S(u", "), 0);
    // The target is also the first piece, so its "x" must be read before the result overwrites it.
    ZTString::Join(*pieces[0], pieces, S(u"+"));
    EXPECT_EQ(pieces[0]->GetView(), u"x+y++z");

    // Reserved once: no regrowth while joining.
    ZTStringList many;
    for (int i = 0; i < 50; ++i) many.push_back(std::make_shared<ZTString>("word"));
    ZTString::Join(out, many, S(u" "));
    EXPECT_EQ(out.GetLength(), 50 * 4 + 49);
    // 200 units of words, 49 separators and the terminator make exactly 250. Growth by appending
    // from an array of 8 would pass through 143 and end at 287.
    EXPECT_EQ(out.GetCapacity(), 50 * 4 + 49 + 1);
}

TEST(ZTString, UpperCaseAndSurrogates) {
    EXPECT_EQ(ToUpperChar(u'a'), u'A');
    EXPECT_EQ(ToUpperChar(u'z'), u'Z');
    EXPECT_EQ(ToUpperChar(u'A'), u'A');
    // The neighbours of the letter ranges must stay as they are. The full-width letters shift by
    // 0x20 like the ASCII ones, and 0x00E9 is left alone because it lies in neither block.
    EXPECT_EQ(ToUpperChar(u'{'), u'{');
    EXPECT_EQ(ToUpperChar(u'`'), u'`');
    EXPECT_EQ(ToUpperChar(0xFF41), 0xFF21);
    EXPECT_EQ(ToUpperChar(0xFF5A), 0xFF3A);
    EXPECT_EQ(ToUpperChar(0xFF5B), 0xFF5B);
    EXPECT_EQ(ToUpperChar(0x00E9), 0x00E9);
    // Each check takes the first and last unit of a range and a unit just outside it.
    EXPECT_TRUE(IsHighSurrogate(0xD800) && IsHighSurrogate(0xDBFF) && !IsHighSurrogate(0xDC00));
    EXPECT_TRUE(IsLowSurrogate(0xDC00) && IsLowSurrogate(0xDFFF) && !IsLowSurrogate(0xDBFF));
    EXPECT_TRUE(IsSurrogate(0xD800) && IsSurrogate(0xDFFF) && !IsSurrogate(0xD7FF) && !IsSurrogate(0xE000));
}

// ---- threads ----

TEST(ZTString, SharersOnManyThreads) {
    const ZTString original = S(u"a text shared by every thread of the test");
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the vector has its full size before the first
    // thread starts, so the counters need no lock.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop goes on changing t. The references stay
        // valid since all threads are joined before the function ends.
        threads.emplace_back([&original, &mismatches, t] {
            for (int i = 0; i < 3000; ++i) {
                ZTString copy(original);
                ZTString second = copy;
                // The two edits fall in different rounds: at i = 5 only second detaches, at i = 2
                // only copy, at i = 10 both, and at i = 1 neither, so owners are released in
                // varying order.
                if (i % 2 == 0) copy.Append(u"!", 1);
                if (i % 5 == 0) second.Replace(SRange{0, 1}, u"A", 1);
                // Detects writes that leak between sharers: the "A" put into second must not show
                // in copy, and the unit appended to copy must not lengthen second.
                if (copy.GetAt(0) != u'a' || second.GetLength() != original.GetLength()) ++mismatches[t];
            }
        });
    }
    // Joining first makes it valid to read the counters, and the expectations then run on the
    // test's own thread.
    for (auto& t : threads) t.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
    EXPECT_EQ(original.GetView(), u"a text shared by every thread of the test");
}
