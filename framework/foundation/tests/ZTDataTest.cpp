/*
 * Tests a byte buffer that keeps small content inside the object and larger content in a heap
 * array which copies share until one of them writes. Comparing GetBytes pointers shows whether two
 * buffers share, whether a write stayed in place and whether the bytes are inline. Capacities are
 * checked as exact numbers, so a change to the growth rule has to be made here as well. Invalid
 * arguments are expected to throw code 2, and where the contents are checked afterwards they are
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/tests/ExceptionTestKit.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace {
std::string Bytes(const ZTData& d) { return std::string(reinterpret_cast<const char*>(d.GetBytes()), d.GetSize()); }

// A buffer holding `text` in an unshared heap array of exactly `capacity` bytes.
ZTData Heap(const std::string& text, int32_t capacity) {
    ZTData d;
    // Reserving first fixes the capacity, so the append fits without growing. The text must not be
    // longer than the capacity, or the check below fails.
    d.Reserve(capacity);
    d.Append(text.data(), int32_t(text.size()));
    EXPECT_EQ(d.GetCapacity(), capacity);
    return d;
}

bool InlineOf(const ZTData& d) {
    const auto* p = d.GetBytes();
    const auto* self = reinterpret_cast<const uint8_t*>(&d);
    // The bytes are inline when their address falls within the object itself.
    return p >= self && p < self + sizeof(ZTData);
}

} // namespace

TEST(ZTData, EmptyBufferIsInline) {
    ZTData d;
    EXPECT_EQ(d.GetSize(), 0);
    EXPECT_EQ(d.GetCapacity(), 8);
    EXPECT_TRUE(InlineOf(d));
}

TEST(ZTData, AppendGrowth) {
    ZTData a = Heap("12345678", 8);
    // Growth reserves twice the size needed: 9 bytes lead to a capacity of 18, not to twice the
    // old 8.
    a.Append("9", 1);
    EXPECT_EQ(a.GetCapacity(), 18);
    EXPECT_EQ(Bytes(a), "123456789");

    ZTData b = Heap("abc", 10);
    const uint8_t* before = b.GetBytes();
    b.Append("d", 1);
    EXPECT_EQ(b.GetBytes(), before);
    EXPECT_EQ(b.GetCapacity(), 10);
    EXPECT_EQ(Bytes(b), "abcd");

    // From the inline buffer a heap array is always built.
    const struct {
        // The capacity is 8 up to eight bytes and double the size beyond, so 20 bytes give 40.
        // Even appending nothing leaves the inline buffer.
        int32_t n, capacity;
    } fromEmpty[] = {{0, 8}, {1, 8}, {8, 8}, {9, 18}, {20, 40}};
    for (const auto& c : fromEmpty) {
        ZTData d;
        d.Append(std::string(c.n, 'x').data(), c.n);
        EXPECT_FALSE(InlineOf(d)) << c.n;
        EXPECT_EQ(d.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(d.GetSize(), c.n);
    }
}

TEST(ZTData, AssignGrowth) {
    ZTData a;
    a.Assign("12345", 5);
    EXPECT_EQ(a.GetCapacity(), 8);
    EXPECT_FALSE(InlineOf(a));
    ZTData b;
    // Assign does not double: 20 bytes get exactly 20, and 5 bytes get the minimum of 8.
    b.Assign(std::string(20, 'z').data(), 20);
    EXPECT_EQ(b.GetCapacity(), 20);
    const uint8_t* before = b.GetBytes();
    b.Assign("abc", 3); // fits the unshared array
    EXPECT_EQ(b.GetBytes(), before);
    EXPECT_EQ(Bytes(b), "abc");
    EXPECT_EQ(CodeOf([&] { b.Assign("x", -1); }), 2);
    EXPECT_EQ(Bytes(b), "abc");
}

TEST(ZTData, CopiesShareUntilWritten) {
    ZTData a("hello world", 11);
    ZTData b(a);
    EXPECT_EQ(a.GetBytes(), b.GetBytes());
    // Asking for writable bytes is what separates the two. A pointer fetched from b before this
    // call would still point to the array that a keeps.
    b.GetWritableBytes()[0] = 'J';
    EXPECT_NE(a.GetBytes(), b.GetBytes());
    EXPECT_EQ(Bytes(a), "hello world");
    EXPECT_EQ(Bytes(b), "Jello world");
    // The clone keeps the capacity of the array, not just the room for its size.
    EXPECT_EQ(b.GetCapacity(), a.GetCapacity());

    // Now a owns its array alone and writes in place.
    const uint8_t* p = a.GetBytes();
    EXPECT_EQ(a.GetWritableBytes(), p);

    ZTData c;
    c = a;
    // c shares the array of a at this point, so appending has to build its own array first.
    c.Append("!", 1);
    EXPECT_EQ(Bytes(a), "hello world");
    EXPECT_EQ(Bytes(c), "hello world!");
}

TEST(ZTData, ReplaceOnSharedBuffer) {
    ZTData a = Heap("abcdefgh", 8);
    ZTData other(a);
    // Three bytes for two make 9, one more than the 8 available, so the new array follows the
    // doubling rule and gets 18.
    a.Replace(SRange{0, 2}, "XYZ", 3);
    EXPECT_EQ(a.GetCapacity(), 18);
    EXPECT_EQ(Bytes(a), "XYZcdefgh");
    EXPECT_EQ(Bytes(other), "abcdefgh");
}

TEST(ZTData, ReplaceCases) {
    const struct {
        // The range is cut to the contents before it is replaced: {-2, 3} covers -2 to 0, and only
        // the h at index 0 is real. A range starting at the end replaces nothing, and its new
        // bytes are dropped, not appended.
        SRange range;
        const char* with;
        const char* result;
    } cases[] = {
        {{1, 3}, "EY", "hEYo"}, {{1, 3}, "", "ho"},       {{5, 0}, "XX", "hello"}, {{5, 3}, "XX", "hello"},
        {{-2, 3}, "J", "Jello"}, {{3, 9}, "p!", "help!"}, {{0, 5}, "", ""},
    };
    for (const auto& c : cases) {
        ZTData d("hello", 5);
        d.Replace(c.range, c.with, int32_t(std::char_traits<char>::length(c.with)));
        EXPECT_EQ(Bytes(d), c.result) << c.range.start << "," << c.range.length;
    }
    ZTData d("hello", 5);
    EXPECT_EQ(CodeOf([&] { d.Replace(SRange{0, 1}, "x", -1); }), 2);
}

TEST(ZTData, ReplaceWithOwnBytes) {
    // The spare room keeps the work in the same array, so moving the tail also moves the bytes
    // being copied from.
    ZTData d = Heap("abcdef", 64);
    d.Replace(SRange{0, 2}, d.GetBytes() + 2, 4);
    EXPECT_EQ(Bytes(d), "cdefcdef");
    // The source cde spans the insertion point at index 1. It must go in as it stood before the
    // shift.
    d.Insert(1, d.GetBytes(), 3);
    EXPECT_EQ(Bytes(d), "ccdedefcdef");
    d.Append(d.GetBytes(), 2);
    EXPECT_EQ(Bytes(d), "ccdedefcdefcc");
}

TEST(ZTData, EraseCases) {
    ZTData d("abcdefgh", 8);
    // The return value counts the bytes really removed: {6, 10} reaches past the end and takes
    // just g and h.
    EXPECT_EQ(d.Erase(SRange{6, 10}), 2);
    EXPECT_EQ(Bytes(d), "abcdef");
    EXPECT_EQ(d.Erase(SRange{-2, 3}), 1);
    EXPECT_EQ(Bytes(d), "bcdef");
    EXPECT_EQ(d.Erase(SRange{5, 1}), 0);
    EXPECT_EQ(d.Erase(SRange{1, 0}), 0);
    EXPECT_EQ(Bytes(d), "bcdef");

    ZTData shared(d);
    // Erasing from a shared array must clone it, or the other holder would lose its first byte.
    EXPECT_EQ(d.Erase(SRange{0, 1}), 1);
    EXPECT_EQ(Bytes(d), "cdef");
    EXPECT_EQ(Bytes(shared), "bcdef");
    EXPECT_EQ(d.GetCapacity(), shared.GetCapacity());
}

TEST(ZTData, InsertBounds) {
    ZTData d("abc", 3);
    d.Insert(3, "de", 2); // at the size: appends
    EXPECT_EQ(Bytes(d), "abcde");
    d.Insert(0, ">", 1);
    d.Insert(3, "-", 1);
    EXPECT_EQ(Bytes(d), ">ab-cde");
    // The size is 7 here, so 7 would still append and 8 is the first position refused.
    EXPECT_EQ(CodeOf([&] { d.Insert(8, "x", 1); }), 2);
    EXPECT_EQ(CodeOf([&] { d.Insert(-1, "x", 1); }), 2);
    EXPECT_EQ(CodeOf([&] { d.Insert(0, "x", -1); }), 2);
    EXPECT_EQ(Bytes(d), ">ab-cde");
}

TEST(ZTData, GetAtBounds) {
    ZTData d("xyz", 3);
    EXPECT_EQ(d.GetAt(0), 'x');
    EXPECT_EQ(d.GetAt(2), 'z');
    // Reading is stricter than inserting: an index equal to the size is already out of bounds.
    EXPECT_EQ(CodeOf([&] { d.GetAt(3); }), 2);
    EXPECT_EQ(CodeOf([&] { d.GetAt(-1); }), 2);
}

TEST(ZTData, RangesOfAnotherBuffer) {
    const ZTData src("0123456789", 10);
    EXPECT_EQ(Bytes(ZTData(src, SRange{2, 3})), "234");
    EXPECT_EQ(Bytes(ZTData(src, SRange{8, 10})), "89");
    ZTData d("keep", 4);
    // The part before the start is cut away, so -3 to 1 leaves the indices 0 and 1. It is not
    // moved to take five bytes.
    d.AppendRange(src, SRange{-3, 5});
    EXPECT_EQ(Bytes(d), "keep01");
    d.AppendRange(src, SRange{10, 5});
    EXPECT_EQ(Bytes(d), "keep01");
    ZTData shared(d);
    d.AssignRange(src, SRange{20, 1}); // nothing left: dropped as Clear
    EXPECT_EQ(d.GetSize(), 0);
    EXPECT_TRUE(InlineOf(d));
    EXPECT_EQ(Bytes(shared), "keep01");
}

TEST(ZTData, ReserveSetSizeClear) {
    ZTData d;
    uint8_t* p = d.SetSize(4);
    EXPECT_TRUE(InlineOf(d)); // the inline buffer serves small sizes
    std::memcpy(p, "abcd", 4);
    EXPECT_EQ(Bytes(d), "abcd");
    d.SetSize(8);
    EXPECT_TRUE(InlineOf(d));
    d.Reserve(100);
    EXPECT_EQ(d.GetCapacity(), 100);
    // Only the first four bytes were written; SetSize(8) made room for more without this test
    // filling it, so the rest is not compared.
    EXPECT_EQ(Bytes(d).substr(0, 4), "abcd");
    d.Reserve(50); // never shrinks
    EXPECT_EQ(d.GetCapacity(), 100);
    EXPECT_EQ(CodeOf([&] { d.SetSize(-1); }), 2);

    const uint8_t* array = d.GetBytes();
    d.Clear(); // unshared array kept
    EXPECT_EQ(d.GetSize(), 0);
    EXPECT_EQ(d.GetBytes(), array);
    EXPECT_EQ(d.GetCapacity(), 100);

    d.Append("x", 1);
    ZTData shared(d);
    d.Clear(); // shared: reference dropped
    EXPECT_TRUE(InlineOf(d));
    EXPECT_EQ(d.GetCapacity(), 8);
    EXPECT_EQ(Bytes(shared), "x");

    // Writing through SetSize on a shared buffer clones first.
    ZTData e("shared!!!", 9);
    ZTData f(e);
    // The returned pointer is for writing, so it must already belong to a private copy when the
    // size shrinks.
    e.SetSize(3)[0] = 'S';
    EXPECT_EQ(Bytes(e), "Sha");
    EXPECT_EQ(Bytes(f), "shared!!!");
}

TEST(ZTData, SwapExchangesEverything) {
    ZTData small;
    small.SetSize(3);
    std::memcpy(small.GetWritableBytes(), "abc", 3);
    ZTData big(std::string(40, 'q').data(), 40);
    const uint8_t* bigArray = big.GetBytes();
    // The heap array changes its owner and keeps its address. The inline bytes live inside their
    // object, so they have to be copied across, and the other buffer must then point into itself.
    small.Swap(big);
    EXPECT_EQ(small.GetBytes(), bigArray);
    EXPECT_EQ(small.GetSize(), 40);
    EXPECT_TRUE(InlineOf(big));
    EXPECT_EQ(Bytes(big), "abc");
    EXPECT_EQ(big.GetCapacity(), 8);
}

// Eight threads copy, clone and drop references to one array at the same time, so its reference
// count must be updated atomically. A lost update could free the array early or let a writer
// believe it is the sole owner.
TEST(ZTData, SharersOnManyThreads) {
    const ZTData original(std::string(1000, 'a').data(), 1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&original, t] {
            for (int i = 0; i < 2000; ++i) {
                ZTData copy(original);
                if (i % 3 == 0) {
                    // Every third round writes to the copy, which must leave the shared array
                    // alone.
                    copy.GetWritableBytes()[0] = uint8_t('b' + t);
                    ASSERT_EQ(copy.GetAt(0), 'b' + t);
                }
                // This second copy shares either the common array or the fresh clone, and both
                // references go at the end of the round.
                ZTData again = copy;
            }
        });
    }
    // The threads hold a reference to original, so they must finish before it is checked and
    // destroyed.
    for (auto& t : threads) t.join();
    EXPECT_EQ(original.GetAt(0), 'a');
}
