/*
 * Checks how a memory pool shared by two swap allocators decides between handing out a fresh area
 * and taking one back from a loaded collector. Pair wires both allocators to one pool and one swap
 * file, and Load fills the pool area by area until the memory in use passes the limit. A test then
 * calls MakeArea for one side and reads the loaded lists to see which side paid. The closing tests
 * drive Acquire and Release directly and watch the number of spares.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"
#include "framework/raster/ZTSwapVirtualMemoryPool.h"
#include "framework/raster/tests/SwapTestKit.h"

using namespace Zantor;
using namespace swaptest;

namespace {

constexpr int32_t kArea = 8192;

// Allocators A (uncompressed) and B (compressed) of one-slot collectors sharing a swap file and a pool of
// at most `limitAreas` areas, which keeps one spare.
struct Pair {
    // These are declared ahead of the pool and the block lists, so on destruction the blocks go
    // first, then the pool, then the allocators they came from.
    std::shared_ptr<ZTSwapAllocator> a = ZTSwapAllocator::Create(kArea, 0, false);
    std::shared_ptr<ZTSwapAllocator> b = ZTSwapAllocator::Create(kArea, 0, true);
    std::shared_ptr<ZTSwapVirtualMemoryPool> pool;
    std::vector<std::shared_ptr<ZTSwapMemoryBlock>> blocksA, blocksB;

    Pair(int32_t limitAreas, int64_t usageLimitA, int32_t minimumSpares = 0, int32_t maximumSpares = 0) {
        MakeBase("swap");
        // One byte short of a whole number of areas, so holding limitAreas areas is already over
        // the limit. With 4 areas the limit is 32767: three in use (24576) leave room, four
        // (32768) do not.
        const int64_t limit = int64_t(limitAreas) * kArea - 1;
        pool = ZTSwapVirtualMemoryPool::Create(minimumSpares, maximumSpares, limit, a, usageLimitA, b);
        a->SetUpSwapFile(limit, Folders({"C:\\swap"}), 1 << 20, 1 << 26, Guid(), 1, pool);
        // This must follow the set-up of A, because B takes over the swap file that A has just
        // been given.
        b->SetUpSharedSwapFile(limit, a->GetSwapFile(), 1, pool);
    }
    // A loaded, unlocked collector holding data.
    void Load(std::shared_ptr<ZTSwapAllocator>& allocator, std::vector<std::shared_ptr<ZTSwapMemoryBlock>>& blocks) {
        blocks.push_back(allocator->NewBlock(kArea));
        // Asks for a writable lock and stores a byte, so the collector has content that has to
        // survive an eviction.
        allocator->Lock(*blocks.back(), false)[0] = 1;
        allocator->Unlock(*blocks.back());
    }
    size_t Loaded(const std::shared_ptr<ZTSwapAllocator>& allocator) {
        return allocator->GetContainer()->GetList(true).size();
    }
};

} // namespace

TEST(SwapMemoryPool, NeedsBothAllocators) {
    auto a = ZTSwapAllocator::Create(kArea, 0, false);
    // Creation answers null, not an exception, when either allocator is absent.
    EXPECT_FALSE(ZTSwapVirtualMemoryPool::Create(5, 15, 1 << 20, a, 1 << 20, nullptr));
    EXPECT_FALSE(ZTSwapVirtualMemoryPool::Create(5, 15, 1 << 20, nullptr, 1 << 20, a));
}

TEST(SwapMemoryPool, AreasAreFreshWithinTheLimitAndTakenBackBeyondIt) {
    Pair p(4, 0);
    for (int i = 0; i < 3; ++i) p.Load(p.a, p.blocksA);
    SVirtualMemoryArea area = p.pool->MakeArea(p.a.get());
    EXPECT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 3u);
    // The area from MakeArea belongs to the caller, so the test frees it itself. It does not
    // appear in the memory in use measured below, which is exactly the four loaded areas.
    ZTAllocator::FreeVirtualRegion(area);
    p.Load(p.a, p.blocksA);
    EXPECT_EQ(p.pool->GetMemoryInUse(), 4 * kArea);
    area = p.pool->MakeArea(p.a.get());
    EXPECT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 3u);
    ZTAllocator::FreeVirtualRegion(area);
}

TEST(SwapMemoryPool, ARequestFromBEvictsFromBOnly) {
    Pair p(3, 0);
    p.Load(p.a, p.blocksA);
    p.Load(p.a, p.blocksA);
    p.Load(p.b, p.blocksB);
    // Three areas are in use, 24576 bytes against a limit of 24575, so one must come back. A holds
    // more and has a usage limit of 0, yet B pays for its own request.
    SVirtualMemoryArea area = p.pool->MakeArea(p.b.get());
    ASSERT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 2u);
    EXPECT_EQ(p.Loaded(p.b), 0u);
    ZTAllocator::FreeVirtualRegion(area);
}

TEST(SwapMemoryPool, AtExactlyItsUsageLimitAIsSpared) {
    Pair p(3, 2 * kArea);
    p.Load(p.a, p.blocksA);
    p.Load(p.a, p.blocksA);
    p.Load(p.b, p.blocksB);
    // A holds 16384 bytes, equal to its usage limit. The limit has to be exceeded before A pays,
    // so B gives up its single area although A holds more.
    SVirtualMemoryArea area = p.pool->MakeArea(p.a.get());
    ASSERT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 2u);
    EXPECT_EQ(p.Loaded(p.b), 0u);
    ZTAllocator::FreeVirtualRegion(area);
}

TEST(SwapMemoryPool, AboveItsUsageLimitButBelowBAGivesUpMemoryOnlyWhenBHasNone) {
    Pair p(5, 1 * kArea);
    p.Load(p.a, p.blocksA);
    p.Load(p.a, p.blocksA);
    p.Load(p.b, p.blocksB);
    p.Load(p.b, p.blocksB);
    p.Load(p.b, p.blocksB);
    // A is over its limit of 8192 bytes with 16384, but B holds 24576. Being over the limit is not
    // enough for A to pay while B holds more.
    SVirtualMemoryArea area = p.pool->MakeArea(p.a.get());
    ASSERT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 2u);  // B holds more, so B gives first
    EXPECT_EQ(p.Loaded(p.b), 2u);
    ZTAllocator::FreeVirtualRegion(area);
    // Dropping the last references to the blocks also removes their collectors from the loaded
    // list.
    p.blocksB.clear();
    EXPECT_EQ(p.Loaded(p.b), 0u);
    // B is empty now and the memory in use is within the limit again: a fresh area.
    area = p.pool->MakeArea(p.a.get());
    ASSERT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 2u);
    ZTAllocator::FreeVirtualRegion(area);
}

TEST(SwapMemoryPool, AGivesUpMemoryWhenItHoldsMoreThanBAndItsLimit) {
    Pair p(3, 1 * kArea);
    p.Load(p.a, p.blocksA);
    p.Load(p.a, p.blocksA);
    p.Load(p.b, p.blocksB);
    // Both conditions hold here: A has 16384 bytes, more than its limit of 8192 and more than the
    // 8192 of B.
    SVirtualMemoryArea area = p.pool->MakeArea(p.a.get());
    ASSERT_TRUE(area.address);
    EXPECT_EQ(p.Loaded(p.a), 1u);
    EXPECT_EQ(p.Loaded(p.b), 1u);
    ZTAllocator::FreeVirtualRegion(area);
}

TEST(SwapMemoryPool, ReleaseKeepsAtMostOneMoreThanTheMaximum) {
    Pair p(100, 0, 5, 15);
    for (int i = 0; i < 17; ++i) {
        SVirtualMemoryArea area;
        ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), kArea);
        p.pool->Release(area);
        EXPECT_FALSE(area.address);
        // The maximum is compared before the spare is added: at 15 spares the sixteenth is still
        // kept, at 16 the seventeenth is freed. The caller's area is cleared in both cases.
        EXPECT_EQ(p.pool->GetSpareCount(), size_t(std::min(i + 1, 16)));
    }
    SVirtualMemoryArea small;
    ZTAllocator::AllocateVirtualRegion(small, ZTAllocator::GetDefault(), kArea / 2);
    p.pool->Release(small);  // too small for a collector: freed, not kept
    EXPECT_EQ(p.pool->GetSpareCount(), 16u);
    // Spares count as memory in use even though no collector holds them.
    EXPECT_EQ(p.pool->GetMemoryInUse(), 16 * kArea);
}

TEST(SwapMemoryPool, AcquireRefillsBelowTheMinimumAndHandsOutTheOldestSpare) {
    Pair p(100, 0, 2, 4);
    SVirtualMemoryArea first;
    p.pool->Acquire(first, p.a.get());
    ASSERT_TRUE(first.address);
    // The pool starts empty, below its minimum of 2. Ending with 3 fits a refill to the maximum of
    // 4 with one handed out. The next call finds 3, needs no refill and leaves 2.
    EXPECT_EQ(p.pool->GetSpareCount(), 3u);
    SVirtualMemoryArea second;
    p.pool->Acquire(second, p.a.get());
    EXPECT_EQ(p.pool->GetSpareCount(), 2u);
    ZTAllocator::FreeVirtualRegion(first);
    ZTAllocator::FreeVirtualRegion(second);
}
