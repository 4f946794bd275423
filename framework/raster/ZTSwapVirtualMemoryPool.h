#pragma once
// The memory areas of both swap allocators come from here: fresh areas while the swap memory stays within
// its limit, a short list of spares so that a load does not always pay for an allocation, and beyond the
// limit an area taken from a collector by eviction, from the uncompressed-data allocator (A) or the
// compressed-data one (B) by their use.
//
// The pool's lock is only ever tried: a thread never waits for another's refill, it makes its own area.
// The lock may be entered again by its owner: an eviction from A compresses into B, whose allocation comes
// back here on the same thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTSpinLock.h"

namespace Zantor {

class ZTSwapAllocator;

class ZTSwapVirtualMemoryPool {
public:
    // Empty unless both allocators are given.
    static std::shared_ptr<ZTSwapVirtualMemoryPool> Create(int32_t minimumSpares, int32_t maximumSpares,
                                                           int64_t memoryLimit,
                                                           const std::shared_ptr<ZTSwapAllocator>& allocatorA,
                                                           int64_t usageLimitA,
                                                           const std::shared_ptr<ZTSwapAllocator>& allocatorB);
    ZTSwapVirtualMemoryPool(int32_t minimumSpares, int32_t maximumSpares, int64_t memoryLimit,
                            const std::shared_ptr<ZTSwapAllocator>& allocatorA, int64_t usageLimitA,
                            const std::shared_ptr<ZTSwapAllocator>& allocatorB);
    virtual ~ZTSwapVirtualMemoryPool();
    ZTSwapVirtualMemoryPool(const ZTSwapVirtualMemoryPool&) = delete;
    ZTSwapVirtualMemoryPool& operator=(const ZTSwapVirtualMemoryPool&) = delete;

    // An area for the requester, possibly empty.
    void Acquire(SVirtualMemoryArea& area, const ZTSwapAllocator* requester);
    // Takes back an area a collector no longer needs.
    void Release(SVirtualMemoryArea& area);
    SVirtualMemoryArea MakeArea(const ZTSwapAllocator* requester);

    // The bytes the limit is measured against: the areas both allocators hold plus the spares.
    int64_t GetMemoryInUse() const;
    int64_t GetMemoryLimit() const { return m_memoryLimit; }
    int64_t GetAreaSize() const { return m_areaSize; }
    size_t GetSpareCount();

private:
    bool IsValid(const SVirtualMemoryArea& area) const;

    std::deque<SVirtualMemoryArea> m_spares;
    std::weak_ptr<ZTSwapAllocator> m_allocatorA;
    std::weak_ptr<ZTSwapAllocator> m_allocatorB;
    ZTCriticalSection m_lock;
    ZTSpinLock m_refillFlag = 0;
    int64_t m_areaSize;
    int32_t m_minimumSpares;
    int32_t m_maximumSpares;
    int64_t m_usageLimitA;
    int64_t m_memoryLimit;
    std::atomic<int64_t> m_spareBytes{0};
};

} // namespace Zantor
