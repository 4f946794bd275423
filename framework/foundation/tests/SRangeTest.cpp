/*
 * Checks a range type held as a start and a length, and the free functions that ask whether a
 * value or another range falls into it. Most tests walk a table of cases through one operation.
 * Intersect and Union store their result in the range they are called on, so each loop first
 * copies the table row and leaves the original for the comparison or the message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/foundation/SRange.h"

using namespace Zantor;

namespace {
::testing::AssertionResult Is(const SRange& r, int32_t start, int32_t length) {
    if (r.start == start && r.length == length) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << r.start << ", " << r.length << "} instead of {" << start << ", "
                                         << length << "}";
}
} // namespace

TEST(SRange, Intersect) {
    const struct {
        // The result starts at the larger of the two starts, and its length drops to 0 when
        // nothing is shared: {2, 5} ends at 7, where {7, 3} begins, which gives {7, 0}. A negative
        // length comes out as 0 too.
        SRange a, b, result;
        bool overlap;
    } cases[] = {
        {{2, 5}, {4, 10}, {4, 3}, true},
        {{2, 5}, {7, 3}, {7, 0}, false},
        {{0, 5}, {-3, 4}, {0, 1}, true},
        {{-5, 100}, {0, 4}, {0, 4}, true},
        {{3, 0}, {0, 10}, {3, 0}, false},
        {{8, -2}, {0, 10}, {8, 0}, false},
        {{20, 5}, {0, 10}, {20, 0}, false},
        {{5, 0}, {0, 5}, {5, 0}, false},
        // Ends beyond 32 bits neither wrap nor overflow.
        {{10, std::numeric_limits<int32_t>::max()}, {0, 100}, {10, 90}, true},
        {{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}, {-10, 20}, {-10, 9}, true},
    };
    for (const auto& c : cases) {
        SRange r = c.a;
        EXPECT_EQ(r.Intersect(c.b), c.overlap);
        EXPECT_TRUE(Is(r, c.result.start, c.result.length)) << "{" << c.a.start << ", " << c.a.length << "}";
    }
}

TEST(SRange, Union) {
    const struct {
        // The union also covers a gap: 2..5 and 10..12 give start 2 and length 10. An operand of
        // length 0 or below adds nothing, so its start must not pull the result towards it.
        SRange a, b, result;
    } cases[] = {
        {{2, 3}, {10, 2}, {2, 10}},
        {{0, 0}, {10, 2}, {10, 2}},
        {{4, 2}, {0, 0}, {4, 2}},
        {{4, 2}, {9, -1}, {4, 2}},
        {{4, 6}, {5, 1}, {4, 6}},
        {{5, 1}, {-3, 2}, {-3, 9}},
    };
    for (const auto& c : cases) {
        SRange r = c.a;
        r.Union(c.b);
        EXPECT_TRUE(Is(r, c.result.start, c.result.length));
    }
}

TEST(SRange, FromIndices) {
    EXPECT_TRUE(Is(SRange::FromIndices(7, 3), 3, 5));
    // Both indices belong to the range and may come in either order: 3 to 7 holds five values.
    EXPECT_TRUE(Is(SRange::FromIndices(3, 7), 3, 5));
    EXPECT_TRUE(Is(SRange::FromIndices(4, 4), 4, 1));
    EXPECT_TRUE(Is(SRange::FromIndices(-2, 1), -2, 4));
}

TEST(SRange, RangeContainsTakesTheStartAndLeavesTheEnd) {
    struct Case {
        int32_t value;
        // The range 5+3 holds 5, 6 and 7. With a start near INT32_MAX, an end computed in 32 bits
        // would wrap to a negative number and reject the start itself.
        SRange range;
        int32_t expected;
    } cases[] = {
        {5, {5, 3}, 1},   {7, {5, 3}, 1},   {8, {5, 3}, 0},  {4, {5, 3}, 0},
        {5, {5, 0}, 0},   {5, {5, -2}, 0},  {4, {5, -2}, 0}, {-3, {-5, 3}, 1},
        {INT32_MAX - 1, {INT32_MAX - 1, 10}, 1},  // the end lies beyond the 32-bit range
        {INT32_MIN, {INT32_MAX, 2}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeContains(c.value, &c.range), c.expected) << c.value << " in " << c.range.start << "+" << c.range.length;
    EXPECT_EQ(RangeContains(0, nullptr), 0);
}

TEST(SRange, RangesOverlapWhenEachStartsBeforeTheOtherEnds) {
    struct Case {
        // For {4, 0} and {0, 10}, 4 < 10 and 0 < 4 both hold. For {0, 0} and {0, 10}, 0 < 0 fails.
        SRange a, b;
        bool expected;
    } cases[] = {
        {{0, 3}, {2, 3}, true},  {{0, 3}, {3, 3}, false}, {{3, 3}, {0, 3}, false}, {{0, 10}, {4, 1}, true},
        {{4, 0}, {0, 10}, true},  // the rule compares starts with ends, so an empty range inside counts
        {{0, 0}, {0, 10}, false}, {{10, 0}, {0, 10}, false},
        {{2, -3}, {0, 5}, false},  {{INT32_MAX - 1, 5}, {INT32_MAX - 1, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangesOverlap(c.a, c.b), c.expected) << c.a.start << "+" << c.a.length << " " << c.b.start << "+" << c.b.length;
        // Swapping the operands must not change the answer.
        EXPECT_EQ(RangesOverlap(c.b, c.a), c.expected);
    }
}
