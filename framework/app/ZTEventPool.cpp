/*
 * Hands events between threads through one pool behind an atomic pointer. StoreEvent copies and
 * parks an event, and TakeEvent removes it, so a ticket works once. CreateEventPool must come
 * first, and DestroyEventPool only after the last use by any thread.
 */
#include "framework/app/ZTEventPool.h"

#include <atomic>

#include "framework/foundation/ZTException.h"

namespace Zantor {
namespace {

std::atomic<ZTEventPool*> gPool{nullptr};

ZTEventPool& RequirePool() {
    ZTEventPool* pool = gPool.load(std::memory_order_acquire);
    if (!pool) throw ZTException(1, "", 0, "");
    return *pool;
}

} // namespace

ZTEventPool::ZTEventPool() = default;

ZTEventPool::~ZTEventPool() = default;

uint32_t ZTEventPool::Store(std::shared_ptr<ZTEvent> event) {
    // The map node is made outside the lock; under it only the ticket is chosen and the node linked.
    EventMap scratch;
    // Key 0 is a placeholder; an extracted node's key can still be changed, which a linked one
    // does not allow.
    scratch.emplace(0u, std::move(event));
    EventMap::node_type node = scratch.extract(scratch.begin());
    ZTAutoSpinLock hold(&m_lock);
    // With every nonzero ticket parked, the search below would never end.
    if (m_events.size() >= size_t(UINT32_MAX)) throw ZTAllocException(400, "", 0, "", 0);
    uint32_t ticket = m_lastTicket;
    do {
        // After 4294967295 the count wraps to 0, which is skipped, so 1 is tried next, then 2 if 1
        // is still parked.
        ++ticket;
    } while (ticket == 0 || m_events.count(ticket) != 0);
    m_lastTicket = ticket;
    node.key() = ticket;
    m_events.insert(std::move(node));
    return ticket;
}

std::shared_ptr<ZTEvent> ZTEventPool::Take(uint32_t ticket) {
    // Declared before the lock's scope so that it outlives the lock.
    EventMap::node_type node;
    {
        ZTAutoSpinLock hold(&m_lock);
        auto it = m_events.find(ticket);
        if (it == m_events.end()) return nullptr;
        node = m_events.extract(it);
    }
    // The node is freed here, outside the lock.
    return std::move(node.mapped());
}

size_t ZTEventPool::GetCount() const {
    ZTAutoSpinLock hold(&m_lock);
    return m_events.size();
}

void ZTEventPool::SetLastTicket(uint32_t ticket) {
    ZTAutoSpinLock hold(&m_lock);
    m_lastTicket = ticket;
}

void CreateEventPool() {
    if (gPool.load(std::memory_order_acquire)) return;
    // Release pairs with the acquire loads: a thread that sees the pointer also sees the
    // constructed pool.
    gPool.store(new ZTEventPool, std::memory_order_release);
}

// The exchange leaves null behind, so a repeated call deletes nothing.
void DestroyEventPool() { delete gPool.exchange(nullptr, std::memory_order_acq_rel); }

ZTEventPool* GetEventPool() noexcept { return gPool.load(std::memory_order_acquire); }

uint32_t StoreEvent(const ZTEvent& event) {
    ZTEventPool& pool = RequirePool();
    return pool.Store(std::make_shared<ZTEvent>(event));
}

std::shared_ptr<ZTEvent> TakeEvent(uint32_t ticket) { return RequirePool().Take(ticket); }

} // namespace Zantor
