#pragma once
// The process-wide parking place for events that cross threads. A sender stores a copy and posts the
// ticket it gets; the receiving thread takes the copy out by that ticket. Tickets are 32-bit counts,
// never 0 and never two alike while their events are parked, so they fit a message word on any build.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTSpinLock.h"

namespace Zantor {

class ZTEventPool {
public:
    using EventMap = std::map<uint32_t, std::shared_ptr<ZTEvent>, std::less<uint32_t>,
                              ZTSTLHeapAllocator<std::pair<const uint32_t, std::shared_ptr<ZTEvent>>>>;

    ZTEventPool();
    virtual ~ZTEventPool();
    ZTEventPool(const ZTEventPool&) = delete;
    ZTEventPool& operator=(const ZTEventPool&) = delete;

    // Parks the event and answers its ticket.
    uint32_t Store(std::shared_ptr<ZTEvent> event);
    // The event parked under the ticket, removed from the pool; null when there is none.
    std::shared_ptr<ZTEvent> Take(uint32_t ticket);
    size_t GetCount() const;

    // The count the next ticket is searched from (tests reach the wrap with it).
    void SetLastTicket(uint32_t ticket);

private:
    mutable ZTSpinLock m_lock = 0;
    uint32_t m_lastTicket = 0;
    EventMap m_events;
};

void CreateEventPool();
// Frees the pool with every event still parked in it.
void DestroyEventPool();
// The pool, or null between framework end and start.
ZTEventPool* GetEventPool() noexcept;

// Both throw ZTException code 1 without a pool. The copy is made before the pool is locked.
uint32_t StoreEvent(const ZTEvent& event);
std::shared_ptr<ZTEvent> TakeEvent(uint32_t ticket);

} // namespace Zantor
