// The row blocks kept between loads: a freed block is taken again by a table that fits it, within the
// limit of kept bytes; a block far larger than asked is left for a table of its size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "velkor/file/VKUHugePages.h"

using namespace Velkor;

namespace {

class RowBlocks : public ::testing::Test {
protected:
    void SetUp() override { DropKeptRowBlocks(); }
    void TearDown() override { DropKeptRowBlocks(); }
};

} // namespace

TEST_F(RowBlocks, AFreedBlockServesTheNextTableThatFitsIt) {
    uint8_t* first = TakeRowBlock(3 * kHugePageBytes + 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % kHugePageBytes, 0u);
    // Every byte asked for is there to write.
    std::memset(first, 0x5A, 3 * kHugePageBytes + 5);
    GiveRowBlock(first, 3 * kHugePageBytes + 5);
    EXPECT_EQ(TakeRowBlock(3 * kHugePageBytes), first);  // four huge pages, enough for three
    GiveRowBlock(first, 3 * kHugePageBytes);
    // Kept with its true size: a table of four huge pages still fits it.
    EXPECT_EQ(TakeRowBlock(4 * kHugePageBytes), first);
    GiveRowBlock(first, 4 * kHugePageBytes);
    // More than twice the size asked: left for a larger table.
    uint8_t* small = TakeRowBlock(kHugePageBytes);
    EXPECT_NE(small, first);
    GiveRowBlock(small, kHugePageBytes);
    EXPECT_EQ(DropKeptRowBlocks(), 5 * kHugePageBytes);
    EXPECT_EQ(DropKeptRowBlocks(), 0u);
}

TEST_F(RowBlocks, NoMoreThanTheLimitIsKept) {
    const size_t each = kKeptRowBytes / 2 + kHugePageBytes;  // two do not fit together
    uint8_t* a = TakeRowBlock(each);
    uint8_t* b = TakeRowBlock(each);
    GiveRowBlock(a, each);
    GiveRowBlock(b, each);  // freed: past the limit
    EXPECT_EQ(DropKeptRowBlocks(), each);
}

TEST_F(RowBlocks, TheRowAllocatorTakesLargeTablesFromTheKeptBlocks) {
    using Rows = std::vector<double, VKURowAllocator<double>>;
    const double* first = nullptr;
    {
        Rows rows;
        rows.reserve(kHugePageBytes / sizeof(double) + 1);
        rows.push_back(1.5);
        first = rows.data();
    }
    Rows again;
    again.reserve(kHugePageBytes / sizeof(double) + 1);
    EXPECT_EQ(again.data(), first);
    // A small table comes from the heap and keeps nothing.
    { Rows small(10, 2.0); }
    again = Rows();
    EXPECT_EQ(DropKeptRowBlocks(), 2 * kHugePageBytes);
}
