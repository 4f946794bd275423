/*
 * Tests the collectors that split one memory area into equal slots for swap blocks, and the
 * container that looks for a collector with a free slot or for a victim. A collector hands out
 * slots from a free bitmap, and locking a slot gives the address of its part of the area. The
 * container keeps loaded and unloaded lists, indexes collectors that have free slots, and respects
 * their stripe locks while searching. Registry fills a container with stamped collectors and
 * removes them when a test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"

using namespace Zantor;

TEST(Collector, SlotsAreTakenLowestFirstAndReused) {
    ZTSwapMemoryBlockCollector collector(327680, 4);
    EXPECT_EQ(collector.GetFreeBitmap(), std::vector<uint32_t>{0x0000000Fu});
    EXPECT_EQ(collector.GetFreeCount(), 4);
    std::vector<std::shared_ptr<ZTSwapMemoryBlock>> blocks;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(collector.TakeSlot());
        ASSERT_TRUE(blocks.back());
        EXPECT_EQ(blocks.back()->GetSlot(), i);
    }
    EXPECT_FALSE(collector.TakeSlot());
    EXPECT_TRUE(collector.IsSlotInUse(2));
    collector.FreeSlot(*blocks[2]);
    EXPECT_FALSE(collector.IsSlotInUse(2));
    // FreeSlot also cuts the block's link to its collector, so the pointer still held here names
    // no slot.
    EXPECT_EQ(blocks[2]->GetSlot(), ZTSwapMemoryBlock::kNoSlot);
    EXPECT_EQ(blocks[2]->GetCollector(), nullptr);
    auto again = collector.TakeSlot();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetSlot(), 2);
}

TEST(Collector, BitmapWordsCoverOnlyTheSlots) {
    ZTSwapMemoryBlockCollector collector(8192, 40);
    // A set bit is a free slot. 40 slots need two words: 32 bits in the first and 8 in the second,
    // whose upper bits stay 0 so that no slot past the end is found.
    EXPECT_EQ(collector.GetFreeBitmap(), (std::vector<uint32_t>{0xFFFFFFFFu, 0x000000FFu}));
    std::vector<std::shared_ptr<ZTSwapMemoryBlock>> blocks;
    for (int i = 0; i < 33; ++i) blocks.push_back(collector.TakeSlot());
    // Slots 0 to 32 are taken. FindFreeSlot searches upward from the given slot and only reports:
    // it gives 33 again further down, since nothing was taken.
    EXPECT_EQ(collector.FindFreeSlot(0), 33);
    collector.FreeSlot(*blocks[31]);
    EXPECT_EQ(collector.FindFreeSlot(0), 31);
    EXPECT_EQ(collector.FindFreeSlot(32), 33);
    EXPECT_EQ(collector.FindFreeSlot(40), -1);
}

TEST(Collector, TheFirstLockZeroFillsAndCountsAsWritten) {
    ZTSwapMemoryBlockCollector collector(8192, 2);
    auto block = collector.TakeSlot();
    // A lock that fails for want of an area is not counted, so it needs no unlock.
    EXPECT_EQ(collector.LockSlot(*block, true), nullptr);  // no area yet
    EXPECT_FALSE(collector.IsLocked());
    SVirtualMemoryArea area;
    ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), 2 * 8192);
    // Filled with a pattern and marked as not zeroed, so the zeros read below must come from
    // LockSlot clearing the slot.
    std::memset(area.address, 0x77, 2 * 8192);
    area.zeroed = false;  // written: no longer as the system handed it out
    collector.AttachArea(std::move(area));
    EXPECT_EQ(area.address, nullptr);
    uint8_t* p = collector.LockSlot(*block, true);
    ASSERT_TRUE(p);
    EXPECT_TRUE(collector.IsLocked());
    EXPECT_EQ(p[0] | p[8191], 0);
    // Dirty although the lock was for reading, because the first lock filled the slot with zeros.
    EXPECT_EQ(block->GetFlags(), uint32_t(ZTSwapMemoryBlock::kInitialised | ZTSwapMemoryBlock::kDirty));
    p[5] = 9;
    collector.UnlockSlot(*block);
    // Leaves out the dirty flag, so the next two locks show which kind sets it again.
    block->SetFlags(ZTSwapMemoryBlock::kInitialised);
    p = collector.LockSlot(*block, true);
    EXPECT_EQ(p[5], 9);  // data stays; a read lock does not dirty
    EXPECT_EQ(block->GetFlags(), uint32_t(ZTSwapMemoryBlock::kInitialised));
    collector.UnlockSlot(*block);
    collector.LockSlot(*block, false);
    EXPECT_TRUE(block->GetFlags() & ZTSwapMemoryBlock::kDirty);
    collector.UnlockSlot(*block);
    // Detaching hands the area back to the test, which then has to free it.
    SVirtualMemoryArea back = collector.DetachArea();
    EXPECT_FALSE(collector.HasArea());
    ZTAllocator::FreeVirtualRegion(back);
}

TEST(Collector, LinksInsertAndUnlink) {
    ZTSwapMemoryBlockCollector a(8192, 1), b(8192, 1), c(8192, 1);
    // The argument goes behind the object: first a, c, then b between them as a, b, c.
    a.InsertAfter(&c);
    a.InsertAfter(&b);
    EXPECT_EQ(a.GetNext(), &b);
    EXPECT_EQ(b.GetNext(), &c);
    EXPECT_EQ(c.GetPrevious(), &b);
    b.Unlink();
    EXPECT_EQ(a.GetNext(), &c);
    EXPECT_EQ(c.GetPrevious(), &a);
    EXPECT_EQ(b.GetNext(), nullptr);
    a.Unlink();
    EXPECT_EQ(c.GetPrevious(), nullptr);
}

namespace {

// Collectors owned by the test and registered as loaded with given stamps.
struct Registry {
    std::shared_ptr<ZTSwapMemoryBlockCollectorContainer> container = ZTSwapMemoryBlockCollectorContainer::Create();
    std::vector<ZTSwapMemoryBlockCollector*> collectors;

    // Makes a collector of two 8192-byte slots. It is added first and then moved to the loaded
    // list, and kept in collectors so that the destructor can remove it.
    ZTSwapMemoryBlockCollector* AddLoaded(uint64_t stamp) {
        auto* c = ZTSwapMemoryBlockCollector::Create(nullptr, 8192, 2, 0);
        c->SetStamp(stamp);
        container->Add(c);
        container->MoveToLoaded(c);
        collectors.push_back(c);
        return c;
    }
    // Runs before the members are destroyed, so the container is still there to remove from.
    ~Registry() {
        for (auto* c : collectors) container->Remove(c, true, true);
    }
};

} // namespace

TEST(CollectorContainer, ResortOrdersByStampGroupsAndKeepsTiesInPlace) {
    Registry r;
    auto* a = r.AddLoaded(450);
    auto* b = r.AddLoaded(30);
    auto* c = r.AddLoaded(399);
    auto* d = r.AddLoaded(350);
    EXPECT_TRUE(r.container->ResortIfDue(10000, 5000));  // the first one always runs
    // Stamps 399 and 350 fall into one group, so c stays ahead of d as they were added; 30 sorts
    // before that group and 450 after it.
    EXPECT_EQ(r.container->GetList(true), (std::vector<ZTSwapMemoryBlockCollector*>{b, c, d, a}));
    // Exactly 5000 after the last sort is not yet due; 15001 is the first time that is.
    EXPECT_FALSE(r.container->ResortIfDue(15000, 5000));
    EXPECT_TRUE(r.container->ResortIfDue(15001, 5000));
}

TEST(CollectorContainer, MovingBetweenListsKeepsTheIndexes) {
    Registry r;
    auto* a = r.AddLoaded(1);
    EXPECT_TRUE(r.container->IsIndexed(a, true));
    EXPECT_EQ(r.container->GetCount(), 1u);
    r.container->MoveToUnloaded(a);
    EXPECT_FALSE(r.container->IsIndexed(a, true));
    EXPECT_TRUE(r.container->IsIndexed(a, false));
    EXPECT_EQ(r.container->GetList(false), std::vector<ZTSwapMemoryBlockCollector*>{a});
    // Taking the last free slots un-indexes it; freeing one indexes it again.
    auto s0 = r.container->FindFreeSlot(8192, 0);
    auto s1 = r.container->FindFreeSlot(8192, 0);
    ASSERT_TRUE(s0 && s1);
    EXPECT_FALSE(r.container->FindFreeSlot(8192, 0));
    EXPECT_FALSE(r.container->IsIndexed(a, false));
    // The slot is freed on the collector itself, so Reindex has to bring the container's index up
    // to date.
    a->FreeSlot(*s1);
    r.container->Reindex(a, false);
    EXPECT_TRUE(r.container->IsIndexed(a, false));
    a->FreeSlot(*s0);
}

TEST(CollectorContainer, FreeSlotsOfLoadedCollectorsComeFirst) {
    Registry r;
    // Added before the loaded collector, so order of arrival alone would favour this one.
    auto* unloaded = ZTSwapMemoryBlockCollector::Create(nullptr, 8192, 2, 0);
    r.container->Add(unloaded);
    r.collectors.push_back(unloaded);
    auto* loaded = r.AddLoaded(1);
    auto block = r.container->FindFreeSlot(8192, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetCollector(), loaded);
    // A request for 16384 is not met by joining two slots of 8192.
    EXPECT_FALSE(r.container->FindFreeSlot(16384, 0));
    loaded->FreeSlot(*block);
}

TEST(CollectorContainer, VictimIsTheFirstCollectorNeitherBusyNorLocked) {
    Registry r;
    r.container->CreateStripeLocks(4);
    auto* busy = r.AddLoaded(1);
    auto* locked = r.AddLoaded(2);
    auto* free = r.AddLoaded(3);
    busy->MarkBusy();
    SVirtualMemoryArea area;
    ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), 2 * 8192);
    // The collector needs an area, because LockSlot without one gives null and would leave it
    // unlocked.
    locked->AttachArea(std::move(area));
    auto block = locked->TakeSlot();
    locked->LockSlot(*block, true);
    ZTAutoTryCriticalSection stripe(nullptr, true);
    // The victim comes back marked busy and with its stripe held through the argument, so no other
    // search can pick it meanwhile.
    EXPECT_EQ(r.container->FindVictim(stripe), free);
    EXPECT_TRUE(stripe.IsHeld());
    EXPECT_EQ(stripe.GetSection(), r.container->StripeLockFor(free));
    EXPECT_TRUE(free->IsBusy());
    locked->UnlockSlot(*block);
    locked->FreeSlot(*block);
}

TEST(CollectorContainer, SearchesSkipCollectorsWhoseStripeAnotherThreadHolds) {
    Registry r;
    auto* c = r.AddLoaded(1);
    std::atomic<int> phase{0};
    std::thread holder([&] {
        ZTAutoCriticalSection hold(*r.container->StripeLockFor(c));
        phase = 1;
        while (phase != 2) std::this_thread::yield();
    });
    while (phase != 1) std::this_thread::yield();
    ZTAutoTryCriticalSection stripe(nullptr, true);
    EXPECT_EQ(r.container->FindVictim(stripe), nullptr);
    EXPECT_FALSE(r.container->FindFreeSlot(8192, 0));
    phase = 2;
    // Joining makes sure the holder has released the stripe before the same search is tried again.
    holder.join();
    auto block = r.container->FindFreeSlot(8192, 0);
    EXPECT_TRUE(block);
    c->FreeSlot(*block);
}

TEST(CollectorContainer, WithoutStripesNoCollectorCanBeTaken) {
    Registry r;
    r.AddLoaded(1);
    // With no stripes there is no lock to take, so both searches come back empty although the
    // collector is loaded, idle and has free slots.
    r.container->CreateStripeLocks(0);
    EXPECT_EQ(r.container->StripeLockFor(nullptr), nullptr);
    ZTAutoTryCriticalSection stripe(nullptr, true);
    EXPECT_EQ(r.container->FindVictim(stripe), nullptr);
    EXPECT_FALSE(r.container->FindFreeSlot(8192, 0));
}
