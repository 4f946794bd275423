/*
 * Hands memory areas to two allocators and takes them back, with a queue of spares in between.
 * Acquire serves from the front of the queue and refills it through MakeArea, which allocates
 * within the memory limit and otherwise turns to eviction; Release adds at the back. m_spareBytes
 * follows each push and pop, so GetMemoryInUse can count the spares without taking the lock.
 */
#include "framework/raster/ZTSwapVirtualMemoryPool.h"

#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTSwapAllocator.h"

namespace Zantor {

std::shared_ptr<ZTSwapVirtualMemoryPool> ZTSwapVirtualMemoryPool::Create(
    int32_t minimumSpares, int32_t maximumSpares, int64_t memoryLimit, const std::shared_ptr<ZTSwapAllocator>& allocatorA,
    int64_t usageLimitA, const std::shared_ptr<ZTSwapAllocator>& allocatorB) {
    if (!allocatorA || !allocatorB) return {};
    return std::make_shared<ZTSwapVirtualMemoryPool>(minimumSpares, maximumSpares, memoryLimit, allocatorA,
                                                     usageLimitA, allocatorB);
}

// The references are weak, so the pool does not keep its allocators alive. The area size comes
// from allocator A alone and applies to requests from B as well.
ZTSwapVirtualMemoryPool::ZTSwapVirtualMemoryPool(int32_t minimumSpares, int32_t maximumSpares, int64_t memoryLimit,
                                                 const std::shared_ptr<ZTSwapAllocator>& allocatorA,
                                                 int64_t usageLimitA,
                                                 const std::shared_ptr<ZTSwapAllocator>& allocatorB)
    : m_allocatorA(allocatorA),
      m_allocatorB(allocatorB),
      m_areaSize(allocatorA ? allocatorA->GetCollectorBytes() : 0),
      m_minimumSpares(minimumSpares),
      m_maximumSpares(maximumSpares),
      m_usageLimitA(usageLimitA),
      m_memoryLimit(memoryLimit) {}

ZTSwapVirtualMemoryPool::~ZTSwapVirtualMemoryPool() {
    for (SVirtualMemoryArea& area : m_spares) {
        if (area.address) ZTAllocator::FreeVirtualRegion(area);
    }
    m_spares.clear();
}

bool ZTSwapVirtualMemoryPool::IsValid(const SVirtualMemoryArea& area) const {
    return area.address && int64_t(area.size) >= m_areaSize;
}

int64_t ZTSwapVirtualMemoryPool::GetMemoryInUse() const {
    int64_t total = m_spareBytes.load(std::memory_order_relaxed);
    // An allocator that no longer exists counts as 0.
    if (auto a = m_allocatorA.lock()) total += a->GetUsedBytes();
    if (auto b = m_allocatorB.lock()) total += b->GetUsedBytes();
    return total;
}

size_t ZTSwapVirtualMemoryPool::GetSpareCount() {
    ZTAutoCriticalSection hold(m_lock);
    return m_spares.size();
}

SVirtualMemoryArea ZTSwapVirtualMemoryPool::MakeArea(const ZTSwapAllocator* requester) {
    std::shared_ptr<ZTSwapAllocator> a = m_allocatorA.lock();
    std::shared_ptr<ZTSwapAllocator> b = m_allocatorB.lock();
    SVirtualMemoryArea area;
    // The check comes before the allocation, so a total exactly at the limit still gets a fresh
    // area and ends above it. A failed allocation goes on to eviction, just as a total over the
    // limit does.
    if (GetMemoryInUse() <= m_memoryLimit) {
        try {
            ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), size_t(m_areaSize));
        } catch (const ZTAllocException&) {
            area = SVirtualMemoryArea();
        }
    }
    const bool fromA = a && requester == a.get();
    const bool fromB = b && requester == b.get();
    auto use = [](const std::shared_ptr<ZTSwapAllocator>& allocator) {
        return allocator ? allocator->GetUsedBytes() : int64_t(0);
    };
    // With a usage limit of 100, A at 150 and B at 40, A is evicted first. With B at 200, B goes
    // first and A follows only if that yields no area. A request from B does not evict from A
    // here.
    if (!area.address && fromA && use(a) > m_usageLimitA && use(a) > use(b)) EvictFromAllocator(a, area);
    if (!area.address && (fromA || fromB)) EvictFromAllocatorPlain(b, area);
    if (!area.address && fromA && use(a) > m_usageLimitA) EvictFromAllocator(a, area);
    return area;
}

void ZTSwapVirtualMemoryPool::Acquire(SVirtualMemoryArea& area, const ZTSwapAllocator* requester) {
    ZTAutoTryCriticalSection lock(&m_lock, true);
    if (!lock.IsHeld()) {
        area = MakeArea(requester);
        return;
    }
    // The flag is taken only here, under m_lock, so finding it taken means this thread is already
    // inside a refill. The nested call must not start another; it takes a spare only if one
    // remains for the outer call.
    ZTAutoSpinLock refill(&m_refillFlag, true);
    auto takeOldest = [&] {
        area = std::move(m_spares.front());
        m_spares.pop_front();
        m_spareBytes.fetch_sub(int64_t(area.size), std::memory_order_relaxed);
    };
    if (refill.IsTaken()) {
        if (int32_t(m_spares.size()) < m_minimumSpares) {
            // With a minimum of 2, a maximum of 5 and 1 spare left, 4 areas are tried; failed
            // tries are not repeated.
            const int32_t wanted = m_maximumSpares - int32_t(m_spares.size());
            for (int32_t i = 0; i < wanted; ++i) {
                SVirtualMemoryArea made = MakeArea(requester);
                if (IsValid(made)) {
                    // Counting the area at once lets the next MakeArea include it in its limit
                    // check.
                    m_spareBytes.fetch_add(int64_t(made.size), std::memory_order_relaxed);
                    m_spares.push_back(std::move(made));
                } else if (made.address) {
                    ZTAllocator::FreeVirtualRegion(made);
                }
            }
        }
        if (!m_spares.empty()) takeOldest();
    } else if (m_spares.size() > 1) {
        takeOldest();
    } else {
        area = MakeArea(requester);
    }
}

void ZTSwapVirtualMemoryPool::Release(SVirtualMemoryArea& area) {
    ZTAutoTryCriticalSection lock(&m_lock, true);
    // If the lock is held elsewhere or the area is too small, the memory is freed instead of
    // queued. Either way the caller's area ends up empty.
    if (!lock.IsHeld() || !IsValid(area)) {
        if (area.address) ZTAllocator::FreeVirtualRegion(area);
        area = SVirtualMemoryArea();
        return;
    }
    // Trimming comes before adding: with a maximum of 4, a queue of 6 shrinks to 4 and then grows
    // to 5.
    while (int32_t(m_spares.size()) > m_maximumSpares) {
        SVirtualMemoryArea oldest = std::move(m_spares.front());
        m_spares.pop_front();
        m_spareBytes.fetch_sub(int64_t(oldest.size), std::memory_order_relaxed);
        ZTAllocator::FreeVirtualRegion(oldest);
    }
    m_spareBytes.fetch_add(int64_t(area.size), std::memory_order_relaxed);
    m_spares.push_back(std::move(area));
    area = SVirtualMemoryArea();
}

} // namespace Zantor
