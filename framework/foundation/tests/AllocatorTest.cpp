/*
 * Checks the bookkeeping of ZTAllocator. A block is charged to its owner's heap or virtual total
 * at the requested size plus a header, and freeing it takes the same amount off again; a region is
 * charged without a header. Further tests cover ownership: blocks keep their allocator alive, the
 * default allocator lives as long as it has users, and after the shut-down mark new container
 * blocks have no owner. Totals are compared exactly, so a change of the header size shows up
 * throughout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "testkit/ChildProcess.h"

using namespace Zantor;

namespace {

// Bytes charged per block on top of the requested size. The virtual block test also expects the
// block to start this far into its page.
constexpr int64_t kHeader = 16;

// Runs fn and expects the allocation exception. The requested size is the caller's own figure,
// without the header.
template <class Fn>
void ExpectAllocFailure(Fn fn, int64_t requested) {
    try {
        fn();
        // Reached only when fn returned normally. An exception of another type is not caught here
        // and fails the test through the framework.
        ADD_FAILURE() << "no exception";
    } catch (const ZTAllocException& e) {
        EXPECT_EQ(e.GetCode(), 400);
        EXPECT_EQ(e.GetRequestedSize(), requested);
    }
}

} // namespace

TEST(Allocator, HeapBlockCountsItsHeader) {
    auto owner = std::make_shared<ZTAllocator>();
    EXPECT_EQ(owner->GetHeapTotal(), 0);
    EXPECT_EQ(owner->GetHeapMark(), 0);
    void* block = ZTAllocator::AllocateHeap(owner, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Fills the whole block before size and owner are read back, so bookkeeping that overlapped
    // the caller's bytes would show.
    std::memset(block, 0x5A, 100);
    EXPECT_EQ(owner->GetHeapTotal(), 100 + kHeader);
    EXPECT_EQ(owner->GetVirtualTotal(), 0);
    EXPECT_EQ(ZTAllocator::GetBlockSize(block), 100);
    EXPECT_EQ(ZTAllocator::GetOwner(block), owner);
    ZTAllocator::Free(block);
    EXPECT_EQ(owner->GetHeapTotal(), 0);
}

TEST(Allocator, VirtualBlockCountsItsHeaderInTheVirtualTotal) {
    auto owner = std::make_shared<ZTAllocator>();
    const size_t size = 3 * 4096;  // with its header, one page more
    auto* block = static_cast<uint8_t*>(ZTAllocator::AllocateVirtual(owner, size));
    ASSERT_NE(block, nullptr);
    // The mapping starts on a page boundary with the header in front, so the caller's address lies
    // 16 bytes into the page.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, size_t(kHeader));
    block[0] = 1;
    // The last byte is at offset 16 + 12287 = 12303 of the mapping, in its fourth page. Had the
    // header been left out of the mapped size, this write could fault.
    block[size - 1] = 2;
    // Counts 12288 + 16 = 12304 bytes, not the 16384 that four pages take.
    EXPECT_EQ(owner->GetVirtualTotal(), int64_t(size) + kHeader);
    EXPECT_EQ(owner->GetHeapTotal(), 0);
    EXPECT_EQ(ZTAllocator::GetBlockSize(block), int64_t(size));
    ZTAllocator::Free(block);
    EXPECT_EQ(owner->GetVirtualTotal(), 0);
}

TEST(Allocator, TotalsAddUpOverManyBlocksOfBothKinds) {
    auto owner = std::make_shared<ZTAllocator>();
    std::vector<void*> blocks;
    int64_t heap = 0, pages = 0;
    // The seven sizes add up to 66585, so each total must reach 66585 + 7 * 16 = 66697. The sizes
    // 15, 16 and 17 would reveal a count rounded up to the alignment.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 1000u, 65536u}) {
        blocks.push_back(ZTAllocator::AllocateHeap(owner, n));
        heap += int64_t(n) + kHeader;
        blocks.push_back(ZTAllocator::AllocateVirtual(owner, n));
        pages += int64_t(n) + kHeader;
    }
    EXPECT_EQ(owner->GetHeapTotal(), heap);
    EXPECT_EQ(owner->GetVirtualTotal(), pages);
    for (void* b : blocks) ZTAllocator::Free(b);
    EXPECT_EQ(owner->GetHeapTotal(), 0);
    EXPECT_EQ(owner->GetVirtualTotal(), 0);
}

TEST(Allocator, EmptyBlocksAndNull) {
    auto owner = std::make_shared<ZTAllocator>();
    void* block = ZTAllocator::AllocateHeap(owner, 0);
    // A block of size 0 is still a real block: it has an address, costs its header and must be
    // freed.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ZTAllocator::GetBlockSize(block), 0);
    EXPECT_EQ(owner->GetHeapTotal(), kHeader);
    ZTAllocator::Free(block);
    EXPECT_EQ(owner->GetHeapTotal(), 0);

    ZTAllocator::Free(nullptr);
    EXPECT_EQ(ZTAllocator::GetBlockSize(nullptr), 0);
    EXPECT_EQ(ZTAllocator::GetOwner(nullptr), nullptr);
}

TEST(Allocator, OwnerlessBlocks) {
    // Both functions have the same signature, so the list deduces one pointer type and the loop
    // runs the same checks on each.
    for (auto allocate : {&ZTAllocator::AllocateHeap, &ZTAllocator::AllocateVirtual}) {
        void* block = allocate(nullptr, 40);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ZTAllocator::GetOwner(block), nullptr);
        // The size is known without an owner too, so it does not depend on any allocator's totals.
        EXPECT_EQ(ZTAllocator::GetBlockSize(block), 40);
        ZTAllocator::Free(block);
    }
}

TEST(Allocator, VirtualRegionCountsExactlyItsSize) {
    auto owner = std::make_shared<ZTAllocator>();
    SVirtualMemoryArea region;
    ZTAllocator::AllocateVirtualRegion(region, owner, 65536);
    ASSERT_NE(region.address, nullptr);
    // Unlike a block, a region starts exactly on the page boundary. Its size and owner are read
    // from the SVirtualMemoryArea, which is also what has to be handed back to free it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(region.address) % 4096, 0u);
    EXPECT_EQ(region.size, 65536u);
    EXPECT_EQ(region.allocator, owner);
    static_cast<uint8_t*>(region.address)[65535] = 7;
    EXPECT_EQ(owner->GetVirtualTotal(), 65536);
    EXPECT_EQ(owner->GetHeapTotal(), 0);

    ZTAllocator::FreeVirtualRegion(region);
    EXPECT_EQ(owner->GetVirtualTotal(), 0);
    // Freeing also resets the caller's struct, so it keeps neither a stale address nor a reference
    // to the allocator.
    EXPECT_EQ(region.address, nullptr);
    EXPECT_EQ(region.size, 0u);
    EXPECT_EQ(region.allocator, nullptr);

    SVirtualMemoryArea ownerless;
    ZTAllocator::AllocateVirtualRegion(ownerless, nullptr, 100);
    EXPECT_NE(ownerless.address, nullptr);
    ZTAllocator::FreeVirtualRegion(ownerless);
    EXPECT_EQ(ownerless.address, nullptr);
}

TEST(Allocator, RegionTotalsDoNotWrapAt32Bits) {
    // Reserved address space only: the pages are never touched.
    auto owner = std::make_shared<ZTAllocator>();
    // 3 GiB, already past the largest signed 32-bit value. Two of them make 6442450944, which a
    // 32-bit total would wrap to 2147483648.
    const size_t big = size_t(3) << 30;
    SVirtualMemoryArea a, b;
    ZTAllocator::AllocateVirtualRegion(a, owner, big);
    ZTAllocator::AllocateVirtualRegion(b, owner, big);
    EXPECT_EQ(owner->GetVirtualTotal(), int64_t(2 * big));
    ZTAllocator::FreeVirtualRegion(a);
    ZTAllocator::FreeVirtualRegion(b);
    EXPECT_EQ(owner->GetVirtualTotal(), 0);
}

TEST(Allocator, FailureThrows400AndCountsNothing) {
    auto owner = std::make_shared<ZTAllocator>();
    const size_t huge = size_t(1) << 54;  // more than the address space
    ExpectAllocFailure([&] { ZTAllocator::AllocateVirtual(owner, huge); }, int64_t(huge));
    SVirtualMemoryArea region;
    ExpectAllocFailure([&] { ZTAllocator::AllocateVirtualRegion(region, owner, huge); }, int64_t(huge));
    // A failed call must leave the region as it was constructed, with no address to free and no
    // owner held.
    EXPECT_EQ(region.address, nullptr);
    EXPECT_EQ(region.allocator, nullptr);
    // Sizes whose header would not fit are refused before the heap is asked.
    ExpectAllocFailure([&] { ZTAllocator::AllocateHeap(owner, SIZE_MAX - 4); }, int64_t(SIZE_MAX - 4));
    ExpectAllocFailure([&] { ZTAllocator::AllocateHeap(owner, size_t(1) << 60); }, int64_t(1) << 60);
    EXPECT_EQ(owner->GetVirtualTotal(), 0);
    EXPECT_EQ(owner->GetHeapTotal(), 0);
    // Nothing keeps the allocator alive after the failures.
    std::weak_ptr<ZTAllocator> weak = owner;
    owner.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(Allocator, BlocksKeepTheirAllocatorAlive) {
    auto owner = std::make_shared<ZTAllocator>();
    std::weak_ptr<ZTAllocator> weak = owner;
    void* a = ZTAllocator::AllocateHeap(owner, 10);
    void* b = ZTAllocator::AllocateVirtual(owner, 10);
    // From here on the two blocks hold the only references to the allocator. The weak.lock() calls
    // below borrow one just for their own expression, so they do not disturb the expiry checks.
    owner.reset();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(ZTAllocator::GetOwner(a), weak.lock());
    EXPECT_EQ(weak.lock()->GetHeapTotal(), 10 + kHeader);
    ZTAllocator::Free(a);
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->GetHeapTotal(), 0);
    // The last block takes its allocator with it: this call has to settle the total and then drop
    // the final reference.
    ZTAllocator::Free(b);
    EXPECT_TRUE(weak.expired());
}

TEST(Allocator, ThreadsAllocatingAndFreeingAcrossTheLastBlock) {
    auto owner = std::make_shared<ZTAllocator>();
    std::weak_ptr<ZTAllocator> weak = owner;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread's reference is copied here, before the thread starts, so the reset below
        // cannot take the allocator away from a thread that has not run yet.
        threads.emplace_back([shared = owner, t] {
            for (int i = 0; i < 2000; ++i) {
                // One block in eight is virtual, at a different i for each thread, and the sizes
                // run from 0 to 63.
                void* block = (i + t) % 8 ? ZTAllocator::AllocateHeap(shared, size_t(i % 64))
                                          : ZTAllocator::AllocateVirtual(shared, size_t(i % 64));
                if (ZTAllocator::GetOwner(block) != shared) std::abort();
                ZTAllocator::Free(block);
            }
        });
    }
    owner.reset();
    for (auto& t : threads) t.join();
    // The joined threads have dropped their copies, so a reference lost or leaked in the 8000
    // rounds would show here.
    EXPECT_TRUE(weak.expired());
}

TEST(Allocator, DefaultAllocatorLivesWhileItHasUsers) {
    // Something else in the process may already use the default allocator. Its end can be observed
    // only when nothing did, so those checks depend on this.
    const bool hadUsers = ZTAllocator::GetDefault() != nullptr;
    ZTAllocator::AcquireDefault();
    auto first = ZTAllocator::GetDefault();
    ASSERT_NE(first, nullptr);
    {
        ZTDefaultAllocatorUser another;
        // A second user joins the same allocator, and its leaving must not end it while the first
        // remains.
        EXPECT_EQ(ZTAllocator::GetDefault(), first);
    }
    EXPECT_EQ(ZTAllocator::GetDefault(), first);
    ZTAllocator::ReleaseDefault();
    if (!hadUsers) {
        EXPECT_EQ(ZTAllocator::GetDefault(), nullptr);
        // Held elsewhere, the old allocator survives its holder.
        EXPECT_EQ(first->GetHeapTotal(), 0);
        ZTAllocator::AcquireDefault();
        // Since first still holds the old allocator, the new one cannot land at the same address,
        // which makes this comparison meaningful.
        EXPECT_NE(ZTAllocator::GetDefault(), first);
        ZTAllocator::ReleaseDefault();
    }
}

TEST(Allocator, ContainerAdapterCountsInTheDefaultAllocator) {
    ZTDefaultAllocatorUser user;
    auto allocator = ZTAllocator::GetDefault();
    // The default allocator may already carry other blocks, so the checks below compare
    // differences from this figure.
    const int64_t before = allocator->GetHeapTotal();
    {
        std::vector<int64_t, ZTSTLHeapAllocator<int64_t>> numbers;
        // 100 elements of 8 bytes in one block of 800. The reserve also keeps the push_back calls
        // from reallocating, so the total stays still while the vector fills.
        numbers.reserve(100);
        EXPECT_EQ(allocator->GetHeapTotal() - before, 800 + kHeader);
        EXPECT_EQ(ZTAllocator::GetBlockSize(numbers.data()), 800);
        for (int i = 0; i < 100; ++i) numbers.push_back(i);
        const int64_t withVector = allocator->GetHeapTotal();
        std::list<int, ZTSTLHeapAllocator<int>> list{1, 2, 3};
        // The size of a list node depends on the standard library, so it is measured: three equal
        // nodes must divide the growth without remainder, and removing one must take off exactly
        // one share.
        const int64_t perNode = (allocator->GetHeapTotal() - withVector) / 3;
        EXPECT_EQ((allocator->GetHeapTotal() - withVector) % 3, 0);
        EXPECT_GT(perNode, kHeader);
        list.pop_front();
        EXPECT_EQ(allocator->GetHeapTotal() - withVector, 2 * perNode);
    }
    EXPECT_EQ(allocator->GetHeapTotal(), before);
}

// The shut-down mark is for good, so it is tried in a process of its own.
QV_CHILD_MAIN(AllocatorAfterShutDown) {
    // Keeps the default allocator in use for the whole run, so the "none" sent below comes from
    // the mark and not from a lack of users.
    ZTDefaultAllocatorUser user;
    // Taken before the mark, because GetDefault answers null afterwards and the totals could no
    // longer be read.
    auto allocator = ZTAllocator::GetDefault();
    void* early = ZTAllocator::AllocateHeap(allocator, 100);
    const int64_t counted = allocator->GetHeapTotal();
    ZTAllocator::MarkShutDown();
    ::testkit::ChildSend(ZTAllocator::GetDefault() ? "default" : "none");
    {
        // The container still gets its memory after the mark, but without an owner, so the total
        // must not move while the vector lives or after it is gone.
        std::vector<int, ZTSTLHeapAllocator<int>> late(1000, 7);
        ::testkit::ChildSend(ZTAllocator::GetOwner(late.data()) ? "owned" : "ownerless");
        ::testkit::ChildSend(std::to_string(allocator->GetHeapTotal() - counted));
    }
    ::testkit::ChildSend(std::to_string(allocator->GetHeapTotal() - counted));
    // This block was made before the mark and still belongs to its allocator, so freeing it takes
    // 100 + 16 = 116 off the total.
    ZTAllocator::Free(early);
    ::testkit::ChildSend(std::to_string(counted - allocator->GetHeapTotal()));
    return 0;
}

TEST(Allocator, AfterTheShutDownMarkBlocksHaveNoOwner) {
    testkit::ChildProcess child("AllocatorAfterShutDown");
    // The answers are read in the order the child sends them, so a new message there needs its
    // line at the same place here.
    EXPECT_EQ(child.Expect(), "none");
    EXPECT_EQ(child.Expect(), "ownerless");
    EXPECT_EQ(child.Expect(), "0");
    EXPECT_EQ(child.Expect(), "0");
    EXPECT_EQ(child.Expect(), "116");
    EXPECT_EQ(child.Wait(), 0);
}
