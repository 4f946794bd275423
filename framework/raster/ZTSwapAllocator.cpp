/*
 * Gives out fixed-size slots and gets collector-sized memory for them when a slot is locked, not
 * when it is created. Lock has a short way for resident collectors and otherwise falls to
 * LockSlow, which calls AllocateMemory; that takes memory from the pool, from the system or,
 * through Reclaim, from another collector once SwapOut has saved its contents. Locks stamp their
 * collector from a shared clock, which gives the eviction order its ages. AllocateMemory adds an
 * area to m_bytesInUse, and the code that detaches one, or the caller of Reclaim, subtracts it.
 * SetUpSwapFile or SetUpSharedSwapFile supplies the file that eviction writes to.
 */
#include "framework/raster/ZTSwapAllocator.h"

#include <algorithm>
#include <exception>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMemory.h"
#include "framework/foundation/ZTSpinLock.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"
#include "framework/raster/ZTSwapVirtualMemoryPool.h"

namespace Zantor {

std::shared_ptr<ZTSwapAllocator> ZTSwapAllocator::Create(int32_t collectorBytes, int64_t ownAllowance,
                                                         bool reserveOnCreate) {
    return std::make_shared<ZTSwapAllocator>(collectorBytes, ownAllowance, reserveOnCreate);
}

ZTSwapAllocator::ZTSwapAllocator(int32_t collectorBytes, int64_t ownAllowance, bool reserveOnCreate)
    : m_reserveOnCreate(reserveOnCreate),
      m_collectorBytes(collectorBytes),
      m_container(ZTSwapMemoryBlockCollectorContainer::Create()),
      m_ownAllowance(ownAllowance) {}

ZTSwapAllocator::~ZTSwapAllocator() {
    m_pool.reset();
    m_hook = nullptr;
    // Every block holds its allocator, so only empty collectors can be left.
    if (m_container) {
        for (bool loaded : {true, false}) {
            for (ZTSwapMemoryBlockCollector* collector : m_container->GetList(loaded)) {
                ZTSwapMemoryBlockCollector* doomed = collector;
                m_container->Remove(doomed, loaded, true);
            }
        }
    }
    m_container.reset();
    m_swapFile.reset();
}

int64_t ZTSwapAllocator::GetMemoryInUse() const {
    if (m_pool) return m_pool->GetMemoryInUse();
    return GetUsedBytes();
}

std::shared_ptr<ZTSwapMemoryBlock> ZTSwapAllocator::NewBlock(int32_t size) {
    // A size of 10000 becomes 16384, and zero or a negative size still takes one granule of 8192.
    // A collector of 1 MiB then has room for 64 slots of 16384, unless kMaxSlots is lower.
    const int32_t item = std::max<int32_t>(int32_t(RoundUpToMultiple(std::max(size, 0), kItemGranule)), kItemGranule);
    const int32_t count = std::min<int32_t>(m_collectorBytes / item, ZTSwapMemoryBlockCollector::kMaxSlots);
    // No slot fits when the rounded size exceeds the collector, as a block cannot span two
    // collectors.
    if (count <= 0) throw ZTAllocException(400, "", 0, "", item);
    if (auto block = m_container->FindFreeSlot(item, 0)) return block;

    ZTSwapMemoryBlockCollector* collector = ZTSwapMemoryBlockCollector::Create(shared_from_this(), item, count, 0);
    std::shared_ptr<ZTSwapMemoryBlock> block;
    try {
        ZTAutoTryCriticalSection stripe(m_container->StripeLockFor(collector), false);
        if (m_reserveOnCreate && m_swapFile && !collector->HasFileSegment()) m_swapFile->Reserve(*collector);
        // Taken before Add makes the collector known to other threads, so none of them can meet it
        // without a block.
        block = collector->TakeSlot();
        m_container->Add(collector);
    } catch (...) {
        // The block is declared outside the try and goes away during unwinding, after the
        // collector is deleted, so its slot is given up first.
        if (block) collector->FreeSlot(*block);
        delete collector;
        throw;
    }
    return block;
}

void ZTSwapAllocator::NewBlock(const std::shared_ptr<ZTSwapAllocator>& allocator,
                               std::shared_ptr<ZTSwapMemoryBlock>& result, int32_t size) {
    if (!allocator || result) return;
    result = allocator->NewBlock(size);
}

uint8_t* ZTSwapAllocator::Lock(ZTSwapMemoryBlock& block, bool readOnly) {
    ZTSwapMemoryBlockCollector* collector = block.GetCollector();
    if (!collector) throw ZTException(2, "", 0, "");
    {
        ZTAutoSpinLock spin(collector->GetSpinLock());
        // A busy collector is being loaded or evicted, so its area is not ready or about to go,
        // and LockSlow waits on the stripe instead. The spin lock is let go before that call,
        // because the stripe must be taken first.
        if (!collector->IsBusy() && collector->HasArea()) {
            uint8_t* address = collector->LockSlot(block, readOnly);
            // fetch_add returns the value before the increment, so one is added to get the new
            // tick: a clock of 41 becomes 42, and so does the stamp.
            collector->SetStamp(m_clock.fetch_add(1, std::memory_order_relaxed) + 1);
            return address;
        }
    }
    return LockSlow(*collector, block, readOnly);
}

uint8_t* ZTSwapAllocator::LockSlow(ZTSwapMemoryBlockCollector& collector, ZTSwapMemoryBlock& block, bool readOnly) {
    std::shared_ptr<ZTSwapAllocator> self = shared_from_this();
    ZTAutoTryCriticalSection stripe(m_container->StripeLockFor(&collector), false);
    bool loaded;
    {
        ZTAutoSpinLock spin(collector.GetSpinLock());
        // Looked at again because another thread may have loaded the collector while this one
        // waited for the stripe. The busy mark, set under the same spin lock, keeps the short way
        // of Lock out until the pixels are read.
        loaded = collector.HasArea();
        if (!loaded) collector.MarkBusy();
    }
    CollectorBusyGuard pin(loaded ? nullptr : &collector);
    if (!loaded) {
        SVirtualMemoryArea area;
        AllocateMemory(area);
        if (!area.address || int64_t(area.size) < collector.GetByteSize()) {
            // AllocateMemory has already counted this area, whatever its size, so the same amount
            // comes off before it is given back.
            m_bytesInUse.fetch_sub(int64_t(area.size), std::memory_order_relaxed);
            GiveBack(area);
            throw ZTAllocException(400, "", 0, "", collector.GetByteSize());
        }
        {
            ZTAutoSpinLock spin(collector.GetSpinLock());
            collector.AttachArea(std::move(area));
        }
        m_container->MoveToLoaded(&collector);
        if (collector.HasFileSegment() && m_swapFile) {
            try {
                m_swapFile->Read(collector);
            } catch (...) {
                // Memory whose read failed holds no pixels: it goes back and the collector stays unloaded,
                // so that a later lock reads again.
                SVirtualMemoryArea back;
                {
                    ZTAutoSpinLock spin(collector.GetSpinLock());
                    back = collector.DetachArea();
                }
                m_container->MoveToUnloaded(&collector);
                m_bytesInUse.fetch_sub(int64_t(back.size), std::memory_order_relaxed);
                GiveBack(back);
                throw;
            }
        }
    }
    ZTAutoSpinLock spin(collector.GetSpinLock());
    uint8_t* address = collector.LockSlot(block, readOnly);
    collector.SetStamp(m_clock.fetch_add(1, std::memory_order_relaxed) + 1);
    return address;
}

void ZTSwapAllocator::Unlock(ZTSwapMemoryBlock& block) {
    ZTSwapMemoryBlockCollector* collector = block.GetCollector();
    if (!collector) return;
    ZTAutoSpinLock spin(collector->GetSpinLock());
    if (collector->HasArea()) collector->UnlockSlot(block);
}

// Leaves m_bytesInUse alone: the caller lowers it first from area.size, which is gone once the
// area has been emptied here. An empty area is accepted, so a failed allocation can come through
// as well.
void ZTSwapAllocator::GiveBack(SVirtualMemoryArea& area) {
    if (!area.address) return;
    if (m_pool) {
        m_pool->Release(area);
    } else {
        ZTAllocator::FreeVirtualRegion(area);
    }
    area = SVirtualMemoryArea();
}

void ZTSwapAllocator::ReleaseBlock(ZTSwapMemoryBlock& block) {
    ZTSwapMemoryBlockCollector* collector = block.GetCollector();
    if (!collector) return;
    // The block's reference may be the last one to this allocator.
    std::shared_ptr<ZTSwapAllocator> self = shared_from_this();
    ZTAutoTryCriticalSection stripe(m_container->StripeLockFor(collector), false);
    collector->FreeSlot(block);
    if (collector->IsEmpty()) {
        bool hadMemory, pinned;
        SVirtualMemoryArea area;
        {
            ZTAutoSpinLock spin(collector->GetSpinLock());
            // Read before the detach, because Remove must be told whether the collector stands in
            // the loaded or the unloaded list.
            hadMemory = collector->HasArea();
            pinned = collector->IsBusy();
            if (!pinned) area = collector->DetachArea();
        }
        if (area.address) {
            m_bytesInUse.fetch_sub(int64_t(area.size), std::memory_order_relaxed);
            GiveBack(area);
        }
        if (collector->HasFileSegment() && m_swapFile) m_swapFile->Release(*collector);
        // A pinned collector is left to the thread that pinned it.
        m_container->Remove(collector, hadMemory, !pinned);
    } else if (!collector->IsBusy()) {
        m_container->Reindex(collector, collector->HasArea());
    }
}

// Tries in order the pool, or else a fresh region and a reclaimed area, and last a fresh region
// under a cap based on physical memory. The area may still be empty afterwards, which LockSlow
// turns into ZTAllocException 400.
void ZTSwapAllocator::AllocateMemory(SVirtualMemoryArea& area) {
    std::shared_ptr<ZTSwapAllocator> self = shared_from_this();
    if (m_pool) {
        m_pool->Acquire(area, this);
    } else {
        // There is no pool in this branch, so both measures are this allocator's own bytes, and it
        // grows freely up to the larger of limit and allowance. With a limit of 100 MiB, an
        // allowance of 300 MiB and 250 MiB used, it still asks the system before evicting.
        const bool direct = !m_swapFile || GetMemoryInUse() <= m_processMemoryLimit ||
                            GetUsedBytes() < m_ownAllowance;
        if (direct) {
            try {
                ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), size_t(m_collectorBytes));
            } catch (const ZTAllocException&) {
                area = SVirtualMemoryArea();
            }
        }
        if (!area.address && m_swapFile) {
            const ReclaimHook hook = m_hook;
            area = Reclaim(hook);
            // The area is still counted for the collector that lost it; it comes off here because
            // the end of the method adds it again.
            if (area.address) m_bytesInUse.fetch_sub(int64_t(area.size), std::memory_order_relaxed);
        }
    }
    if (!area.address) {
        SMemoryStatus status;
        GetMemoryStatus(status);
        // With 8 GiB of physical memory the cap is 8192 MiB, and the last attempt is made up to
        // 8128 MiB in use; 128 MiB counts as 256 and allows 192. A smaller address space lowers
        // the cap, and it is clipped first so that the signed cast cannot turn negative.
        const int64_t cap = std::min<int64_t>(std::max<int64_t>(int64_t(status.totalPhysical), kMinimumPhysical),
                                              int64_t(std::min<uint64_t>(status.totalVirtual, INT64_MAX)));
        if (GetMemoryInUse() <= cap - kCapMargin)
            ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), size_t(m_collectorBytes));
    }
    m_bytesInUse.fetch_add(int64_t(area.size), std::memory_order_relaxed);
}

// Returns an area that is still counted in m_bytesInUse, so the caller has to lower the count. The
// loop goes on until a victim yields its memory or none is left.
SVirtualMemoryArea ZTSwapAllocator::Reclaim(const ReclaimHook& hook) {
    std::shared_ptr<ZTSwapAllocator> self = shared_from_this();
    m_container->ResortIfDue(GetClock(), kResortInterval);
    std::exception_ptr failure;
    bool readmitted = false;
    for (;;) {
        // Starts without a lock and is handed to FindVictim. It goes out of scope with each turn,
        // so one victim's stripe is released before the next victim is sought.
        ZTAutoTryCriticalSection stripe(nullptr, true);
        ZTSwapMemoryBlockCollector* victim = m_container->FindVictim(stripe);
        if (!victim) {
            // After a failed write in this call, running out of victims ends it with the first
            // failure. Readmission is for calls that had nothing to try, and happens at most once
            // per call so that the loop ends.
            if (failure) std::rethrow_exception(failure);
            // Collectors whose write failed earlier are tried again once nothing else is left: the disk
            // may have room again, and memory must not grow past the limit unseen.
            if (!readmitted && m_writeFailures.exchange(false) && m_container->ReadmitFailedWrites()) {
                readmitted = true;
                continue;
            }
            return {};
        }
        CollectorBusyGuard pin(victim);
        // Runs before the empty test because the hook may release the victim's blocks, and a
        // victim emptied that way gives up its memory without a write.
        if (hook) hook(*victim);
        SVirtualMemoryArea area;
        if (victim->IsEmpty()) {
            {
                ZTAutoSpinLock spin(victim->GetSpinLock());
                area = victim->DetachArea();
            }
            if (victim->HasFileSegment() && m_swapFile) m_swapFile->Release(*victim);
            // Remove destroys the victim, so the guard must let go of it first.
            pin.Dismiss();
            m_container->Remove(victim, true, true);
            return area;
        }
        try {
            SwapOut(*victim);
        } catch (const ZTAllocException& e) {
            // Pixels that could not be written keep their memory; the next victim is tried.
            if (e.GetCode() != 101) throw;
            victim->SetFailedWrite(true);
            m_writeFailures.store(true);
            if (!failure) failure = std::current_exception();
            continue;
        }
        // A write that worked suggests there is room again, so collectors with earlier failures
        // return to the eviction order. The exchange clears the flag in one step, so one thread
        // does this for a given failure mark.
        if (m_writeFailures.exchange(false)) m_container->ReadmitFailedWrites();
        {
            ZTAutoSpinLock spin(victim->GetSpinLock());
            area = victim->DetachArea();
        }
        m_container->MoveToUnloaded(victim);
        return area;
    }
}

void ZTSwapAllocator::SwapOut(ZTSwapMemoryBlockCollector& collector) {
    // One initialised block is enough to have the whole collector written. With none, the memory
    // can be dropped without touching the disk.
    bool content = false;
    for (int32_t i = 0; i < collector.GetSlotCount() && !content; ++i) {
        const ZTSwapMemoryBlock* block = collector.GetLiveBlock(i);
        content = block && block->IsInitialised();
    }
    if (!content) return;
    // Without a swap file the pixels have nowhere to go: that is a failed write, not a silent loss.
    if (!m_swapFile) throw ZTAllocException(101, "", 0, "", collector.GetByteSize());
    if (!collector.HasFileSegment()) m_swapFile->Reserve(collector);
    m_swapFile->Write(collector);
}

bool ZTSwapAllocator::ReclaimForPool(SVirtualMemoryArea& area, bool withHook) {
    const ReclaimHook hook = withHook ? m_hook : ReclaimHook();
    area = Reclaim(hook);
    if (!area.address) return false;
    m_bytesInUse.fetch_sub(int64_t(area.size), std::memory_order_relaxed);
    return true;
}

bool ZTSwapAllocator::SetUpSwapFile(int64_t processMemoryLimit, const ZTSwapFolderList& baseFolders,
                                    int64_t initialSize, int64_t maximumSize, const ZTString& applicationGuid,
                                    int32_t stripeCount, const std::shared_ptr<ZTSwapVirtualMemoryPool>& pool) {
    // An existing file is kept, and the folders and sizes of a later call are then ignored. A file
    // that cannot be created is not fatal: the answer is false, the allocator goes on without one,
    // and a later call tries again.
    if (!m_swapFile) {
        try {
            m_swapFile = ZTSwapFile::Create(baseFolders, m_collectorBytes, initialSize, maximumSize, applicationGuid);
        } catch (const ZTException&) {
            m_swapFile.reset();
        }
    }
    m_processMemoryLimit = processMemoryLimit;
    m_container->CreateStripeLocks(stripeCount);
    if (pool) m_pool = pool;
    return m_swapFile != nullptr;
}

bool ZTSwapAllocator::SetUpSharedSwapFile(int64_t processMemoryLimit, const std::shared_ptr<ZTSwapFile>& swapFile,
                                          int32_t stripeCount, const std::shared_ptr<ZTSwapVirtualMemoryPool>& pool) {
    // The file may be null when the allocator that should share it has none. The answer is then
    // false unless a file was set earlier, but limit, stripes and a given pool are set all the
    // same.
    if (!m_swapFile) m_swapFile = swapFile;
    m_processMemoryLimit = processMemoryLimit;
    m_container->CreateStripeLocks(stripeCount);
    if (pool) m_pool = pool;
    return m_swapFile != nullptr;
}

bool EvictFromAllocator(const std::shared_ptr<ZTSwapAllocator>& allocator, SVirtualMemoryArea& area) {
    return allocator && allocator->ReclaimForPool(area, true);
}

bool EvictFromAllocatorPlain(const std::shared_ptr<ZTSwapAllocator>& allocator, SVirtualMemoryArea& area) {
    return allocator && allocator->ReclaimForPool(area, false);
}

int64_t GetProcessMemoryInUse() {
    SMemoryStatus status;
    GetMemoryStatus(status);
    if (status.totalVirtual > 4294967295ull) return int64_t(status.processPrivate);
    return int64_t(status.totalVirtual - status.availableVirtual);
}

bool IsProcessMemoryWithin(int64_t limit) { return GetProcessMemoryInUse() <= limit; }

int64_t GetScaledMemoryBudget(int64_t numerator, int64_t denominator) {
    if (denominator <= 0) return 0;
    SMemoryStatus status;
    GetMemoryStatus(status);
    const uint64_t base = std::min<uint64_t>(std::max<uint64_t>(status.totalPhysical, uint64_t(ZTSwapAllocator::kMinimumPhysical)),
                                             status.totalVirtual);
    // The product is formed in 128 bits, as 16 GiB times a numerator of 2^30 is already 2^64. A
    // base of 16 GiB with 3 and 4 gives 12 GiB.
    return int64_t((unsigned __int128)base * uint64_t(numerator) / uint64_t(denominator));
}

} // namespace Zantor
