#pragma once
// The registry of one allocator's collectors: loaded collectors in least-recently-used order, unloaded
// ones in arrival order, indexes of those with free slots, and the stripe locks that serialise loading,
// release and eviction of each collector.
//
// Lock order: a thread holding a collector's stripe may take the container's lock; a thread holding the
// container's lock only ever tries stripes and collectors' spin locks.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTSwapMemoryBlock;
class ZTSwapMemoryBlockCollector;

class ZTSwapMemoryBlockCollectorContainer {
public:
    static constexpr int32_t kVictimPasses = 1000;
    static constexpr int32_t kSpinTries = 4000;
    static constexpr uint64_t kStampGroup = 200;

    static std::shared_ptr<ZTSwapMemoryBlockCollectorContainer> Create();
    ZTSwapMemoryBlockCollectorContainer();
    virtual ~ZTSwapMemoryBlockCollectorContainer();
    ZTSwapMemoryBlockCollectorContainer(const ZTSwapMemoryBlockCollectorContainer&) = delete;
    ZTSwapMemoryBlockCollectorContainer& operator=(const ZTSwapMemoryBlockCollectorContainer&) = delete;

    // Replaces the stripes by n new ones; only before the container is shared.
    void CreateStripeLocks(int32_t n);
    // Null when there are no stripes.
    ZTCriticalSection* StripeLockFor(const ZTSwapMemoryBlockCollector* collector) const;

    void Add(ZTSwapMemoryBlockCollector* collector);
    // With deleteIt the collector is destroyed and the caller's pointer cleared.
    void Remove(ZTSwapMemoryBlockCollector*& collector, bool loaded, bool deleteIt);
    void MoveToLoaded(ZTSwapMemoryBlockCollector* collector);
    void MoveToUnloaded(ZTSwapMemoryBlockCollector* collector);
    void Reindex(ZTSwapMemoryBlockCollector* collector, bool loaded);
    std::shared_ptr<ZTSwapMemoryBlock> FindFreeSlot(int32_t slotBytes, int32_t kind);
    // Re-sorts the loaded list by stamp groups when now has moved more than interval since the last sort.
    bool ResortIfDue(uint64_t now, uint64_t interval);
    // A collector that is neither busy nor locked nor marked with a failed write, marked busy, its stripe
    // handed to holder; null when none.
    ZTSwapMemoryBlockCollector* FindVictim(ZTAutoTryCriticalSection& holder);
    // Clears the failed-write marks of the loaded collectors; true when there was one.
    bool ReadmitFailedWrites();

    uint64_t GetCount();
    // The loaded or unloaded list from its head, for inspection.
    std::vector<ZTSwapMemoryBlockCollector*> GetList(bool loaded);
    bool IsIndexed(const ZTSwapMemoryBlockCollector* collector, bool loaded);

private:
    struct PointerHash {
        size_t operator()(const ZTSwapMemoryBlockCollector* p) const {
            const auto v = reinterpret_cast<uintptr_t>(p);
            return size_t(v + (v >> 3));
        }
    };
    using CollectorSet = std::unordered_set<ZTSwapMemoryBlockCollector*, PointerHash>;
    using Index = std::map<int32_t, std::map<int32_t, std::shared_ptr<CollectorSet>>>;

    void IndexCollector(ZTSwapMemoryBlockCollector* collector, bool loaded);
    void Unindex(ZTSwapMemoryBlockCollector* collector, bool loaded);
    void Append(ZTSwapMemoryBlockCollector* collector, bool loaded);
    void Detach(ZTSwapMemoryBlockCollector* collector, bool loaded);
    std::shared_ptr<ZTSwapMemoryBlock> TakeFromIndex(int32_t slotBytes, int32_t kind, bool loaded);

    uint64_t m_count = 0;
    ZTSwapMemoryBlockCollector* m_loadedHead = nullptr;
    ZTSwapMemoryBlockCollector* m_loadedTail = nullptr;
    ZTSwapMemoryBlockCollector* m_unloadedHead = nullptr;
    ZTSwapMemoryBlockCollector* m_unloadedTail = nullptr;
    Index m_loadedIndex;
    Index m_unloadedIndex;
    ZTCriticalSection m_lock;
    std::vector<std::shared_ptr<ZTCriticalSection>> m_stripes;
    uint64_t m_sortStamp = 0;
};

} // namespace Zantor
