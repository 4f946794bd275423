#pragma once
// Swap allocator: hands out the memory behind image blocks as slots of collectors, one memory decision per
// collector. When memory runs short the least recently used collector is taken back (written to the swap
// file when it holds anything) and its memory reused; a locked block of a swapped-out collector brings it
// back.
//
// Locks of one collector: its stripe (serialises loading, release and eviction) before its spin lock
// (guards slots, lock and busy counts, the area); the swap file's lock is taken inside the stripe.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTSwapFile.h"

namespace Zantor {

class ZTSwapMemoryBlock;
class ZTSwapMemoryBlockCollector;
class ZTSwapMemoryBlockCollectorContainer;
class ZTSwapVirtualMemoryPool;

class ZTSwapAllocator : public std::enable_shared_from_this<ZTSwapAllocator> {
public:
    using ReclaimHook = std::function<void(ZTSwapMemoryBlockCollector&)>;

    static constexpr int32_t kItemGranule = 8192;
    static constexpr uint64_t kResortInterval = 5000;
    static constexpr int64_t kMinimumPhysical = 268435456;
    static constexpr int64_t kCapMargin = 67108864;

    static std::shared_ptr<ZTSwapAllocator> Create(int32_t collectorBytes, int64_t ownAllowance, bool reserveOnCreate);
    ZTSwapAllocator(int32_t collectorBytes, int64_t ownAllowance, bool reserveOnCreate);
    virtual ~ZTSwapAllocator();
    ZTSwapAllocator(const ZTSwapAllocator&) = delete;
    ZTSwapAllocator& operator=(const ZTSwapAllocator&) = delete;

    // A block of one slot of round-up(size, 8192) bytes; with reserve-on-create a new collector gets its
    // swap range at once (no room throws ZTAllocException 500).
    std::shared_ptr<ZTSwapMemoryBlock> NewBlock(int32_t size);
    // Does nothing when the allocator is empty or result is already set.
    static void NewBlock(const std::shared_ptr<ZTSwapAllocator>& allocator, std::shared_ptr<ZTSwapMemoryBlock>& result,
                         int32_t size);
    // The block's bytes, its collector made resident first. No memory throws ZTAllocException 400; a failed
    // swap read throws 100 and leaves the collector unloaded.
    uint8_t* Lock(ZTSwapMemoryBlock& block, bool readOnly);
    void Unlock(ZTSwapMemoryBlock& block);
    // Called when the last reference to a block goes.
    void ReleaseBlock(ZTSwapMemoryBlock& block);
    // Fills area with collector bytes, or leaves it empty.
    void AllocateMemory(SVirtualMemoryArea& area);
    // The memory of the least recently used collector, or an empty area. A victim whose swap write fails
    // keeps its memory and leaves the eviction order (the next one is tried) until a later write succeeds
    // or no other victim is left; when victims were tried and none could be written, the first write's
    // ZTAllocException 101 goes out.
    SVirtualMemoryArea Reclaim(const ReclaimHook& hook);
    void SwapOut(ZTSwapMemoryBlockCollector& collector);

    // For the memory pool: runs Reclaim (with this allocator's hook or without) and lowers bytes in use.
    bool ReclaimForPool(SVirtualMemoryArea& area, bool withHook);

    bool SetUpSwapFile(int64_t processMemoryLimit, const ZTSwapFolderList& baseFolders, int64_t initialSize,
                       int64_t maximumSize, const ZTString& applicationGuid, int32_t stripeCount,
                       const std::shared_ptr<ZTSwapVirtualMemoryPool>& pool);
    bool SetUpSharedSwapFile(int64_t processMemoryLimit, const std::shared_ptr<ZTSwapFile>& swapFile,
                             int32_t stripeCount, const std::shared_ptr<ZTSwapVirtualMemoryPool>& pool);
    void SetReclaimHook(ReclaimHook hook) { m_hook = std::move(hook); }

    const std::shared_ptr<ZTSwapFile>& GetSwapFile() const { return m_swapFile; }
    const std::shared_ptr<ZTSwapMemoryBlockCollectorContainer>& GetContainer() const { return m_container; }
    const std::shared_ptr<ZTSwapVirtualMemoryPool>& GetPool() const { return m_pool; }
    int32_t GetCollectorBytes() const { return m_collectorBytes; }
    int64_t GetUsedBytes() const { return m_bytesInUse.load(std::memory_order_relaxed); }
    int64_t GetProcessMemoryLimit() const { return m_processMemoryLimit; }
    uint64_t GetClock() const { return m_clock.load(std::memory_order_relaxed); }
    // Memory that the limits are measured against: with a pool, what the pool's allocators and spares hold;
    // without, this allocator's collectors.
    int64_t GetMemoryInUse() const;

private:
    uint8_t* LockSlow(ZTSwapMemoryBlockCollector& collector, ZTSwapMemoryBlock& block, bool readOnly);
    void GiveBack(SVirtualMemoryArea& area);

    bool m_reserveOnCreate;
    std::shared_ptr<ZTSwapFile> m_swapFile;
    int32_t m_collectorBytes;
    std::shared_ptr<ZTSwapMemoryBlockCollectorContainer> m_container;
    std::atomic<int64_t> m_bytesInUse{0};
    int64_t m_ownAllowance;
    int64_t m_processMemoryLimit = 0;
    std::atomic<uint64_t> m_clock{0};
    // Some collector carries a failed-write mark.
    std::atomic<bool> m_writeFailures{false};
    ReclaimHook m_hook;
    std::shared_ptr<ZTSwapVirtualMemoryPool> m_pool;
};

// The pool's eviction entries: Reclaim with the allocator's hook, or without; true when an area came back.
bool EvictFromAllocator(const std::shared_ptr<ZTSwapAllocator>& allocator, SVirtualMemoryArea& area);
bool EvictFromAllocatorPlain(const std::shared_ptr<ZTSwapAllocator>& allocator, SVirtualMemoryArea& area);

// The process's memory in use as the system reports it: private bytes when the address space is larger
// than 4 GiB, else the address space in use.
int64_t GetProcessMemoryInUse();
bool IsProcessMemoryWithin(int64_t limit);
// floor(numerator / denominator x min(max(physical memory, 256 MiB), address space)).
int64_t GetScaledMemoryBudget(int64_t numerator, int64_t denominator);

} // namespace Zantor
