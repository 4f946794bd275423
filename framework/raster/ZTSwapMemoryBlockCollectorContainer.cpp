/*
 * Moves collectors between two linked lists and keeps, for each list, an index by kind and slot
 * size from which free slots are handed out. A collector enters the unloaded list through Add,
 * changes sides through MoveToLoaded and MoveToUnloaded, and leaves through Remove; the list tag
 * it carries, not the caller's flag, tells where it is. FindFreeSlot picks from the indexes, while
 * ResortIfDue orders the loaded list that FindVictim walks from its head. The private helpers do
 * not take m_lock themselves, so their callers must hold it.
 */
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"

#include <algorithm>

#include "framework/foundation/ZTSpinLock.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"

namespace Zantor {

std::shared_ptr<ZTSwapMemoryBlockCollectorContainer> ZTSwapMemoryBlockCollectorContainer::Create() {
    auto container = std::make_shared<ZTSwapMemoryBlockCollectorContainer>();
    // A single stripe serves all collectors until CreateStripeLocks is called with a larger count.
    container->CreateStripeLocks(1);
    return container;
}

ZTSwapMemoryBlockCollectorContainer::ZTSwapMemoryBlockCollectorContainer() = default;

ZTSwapMemoryBlockCollectorContainer::~ZTSwapMemoryBlockCollectorContainer() {
    m_stripes.clear();
    m_loadedIndex.clear();
    m_unloadedIndex.clear();
}

void ZTSwapMemoryBlockCollectorContainer::CreateStripeLocks(int32_t n) {
    m_stripes.clear();
    for (int32_t i = 0; i < n; ++i) m_stripes.push_back(std::make_shared<ZTCriticalSection>());
}

ZTCriticalSection* ZTSwapMemoryBlockCollectorContainer::StripeLockFor(const ZTSwapMemoryBlockCollector* collector) const {
    if (m_stripes.empty()) return nullptr;
    if (!collector) return m_stripes.front().get();
    // The unsigned cast keeps the remainder in range for a negative serial too. With 4 stripes,
    // serials 1, 5 and 9 share stripe 1, so holding the stripe of one also holds off work on the
    // others.
    const auto serial = uint32_t(collector->GetSerial());
    return m_stripes[serial % m_stripes.size()].get();
}

void ZTSwapMemoryBlockCollectorContainer::IndexCollector(ZTSwapMemoryBlockCollector* collector, bool loaded) {
    // A full collector stays out of the index; Reindex can bring it in once a slot is free again.
    if (!collector->HasFreeSlot()) return;
    auto& bySize = (loaded ? m_loadedIndex : m_unloadedIndex)[collector->GetKind()];
    auto& set = bySize[collector->GetSlotBytes()];
    if (!set) {
        set = std::make_shared<CollectorSet>(11);
    }
    set->insert(collector);
}

// Does nothing when the collector is not there, so callers may clear both sides without knowing
// which one holds it. An emptied set stays in the map for the next collector of that size.
void ZTSwapMemoryBlockCollectorContainer::Unindex(ZTSwapMemoryBlockCollector* collector, bool loaded) {
    Index& index = loaded ? m_loadedIndex : m_unloadedIndex;
    auto kind = index.find(collector->GetKind());
    if (kind == index.end()) return;
    auto size = kind->second.find(collector->GetSlotBytes());
    if (size == kind->second.end() || !size->second) return;
    size->second->erase(collector);
}

void ZTSwapMemoryBlockCollectorContainer::Append(ZTSwapMemoryBlockCollector* collector, bool loaded) {
    auto& head = loaded ? m_loadedHead : m_unloadedHead;
    auto& tail = loaded ? m_loadedTail : m_unloadedTail;
    if (tail) {
        tail->InsertAfter(collector);
    } else {
        head = collector;
    }
    tail = collector;
    collector->SetList(loaded ? ZTSwapMemoryBlockCollector::kInLoadedList : ZTSwapMemoryBlockCollector::kInUnloadedList);
}

void ZTSwapMemoryBlockCollectorContainer::Detach(ZTSwapMemoryBlockCollector* collector, bool loaded) {
    auto& head = loaded ? m_loadedHead : m_unloadedHead;
    auto& tail = loaded ? m_loadedTail : m_unloadedTail;
    // Head and tail step to the neighbours before Unlink takes the collector out of the chain.
    if (head == collector) head = collector->GetNext();
    if (tail == collector) tail = collector->GetPrevious();
    collector->Unlink();
    collector->SetList(ZTSwapMemoryBlockCollector::kInNoList);
}

// The collector must be in no list yet: nothing here detaches it first, and a second Add would
// count it twice.
void ZTSwapMemoryBlockCollectorContainer::Add(ZTSwapMemoryBlockCollector* collector) {
    ZTAutoCriticalSection hold(m_lock);
    IndexCollector(collector, false);
    Append(collector, false);
    ++m_count;
}

void ZTSwapMemoryBlockCollectorContainer::Remove(ZTSwapMemoryBlockCollector*& collector, bool loaded, bool deleteIt) {
    if (!collector) return;
    {
        ZTAutoCriticalSection hold(m_lock);
        // The list the collector is really in decides; the flag serves one that is in none.
        const auto list = collector->GetList();
        if (list != ZTSwapMemoryBlockCollector::kInNoList) {
            loaded = list == ZTSwapMemoryBlockCollector::kInLoadedList;
            Detach(collector, loaded);
            if (m_count) --m_count;
        }
        // Clearing both sides leaves no index entry pointing at a collector that may be deleted
        // below.
        Unindex(collector, loaded);
        Unindex(collector, !loaded);
    }
    // Deletion waits until m_lock is released, so the destructor does not run under it.
    if (deleteIt) {
        delete collector;
        collector = nullptr;
    }
}

void ZTSwapMemoryBlockCollectorContainer::MoveToLoaded(ZTSwapMemoryBlockCollector* collector) {
    ZTAutoCriticalSection hold(m_lock);
    if (collector->GetList() == ZTSwapMemoryBlockCollector::kInNoList) return;
    // A collector that is already loaded is detached as well and goes to the tail, the end
    // FindVictim reaches last.
    Detach(collector, collector->GetList() == ZTSwapMemoryBlockCollector::kInLoadedList);
    Unindex(collector, false);
    Unindex(collector, true);
    IndexCollector(collector, true);
    Append(collector, true);
}

void ZTSwapMemoryBlockCollectorContainer::MoveToUnloaded(ZTSwapMemoryBlockCollector* collector) {
    ZTAutoCriticalSection hold(m_lock);
    // A collector that Remove has already taken out is not put back.
    if (collector->GetList() == ZTSwapMemoryBlockCollector::kInNoList) return;
    Detach(collector, collector->GetList() == ZTSwapMemoryBlockCollector::kInLoadedList);
    // Dropping both entries before indexing again leaves the collector in one index at most, and
    // in none when it is full.
    Unindex(collector, true);
    Unindex(collector, false);
    IndexCollector(collector, false);
    Append(collector, false);
}

void ZTSwapMemoryBlockCollectorContainer::Reindex(ZTSwapMemoryBlockCollector* collector, bool loaded) {
    ZTAutoCriticalSection hold(m_lock);
    const auto list = collector->GetList();
    if (list == ZTSwapMemoryBlockCollector::kInNoList) return;
    // The list tag overrides the caller's flag, which may be out of date by the time m_lock is
    // held.
    loaded = list == ZTSwapMemoryBlockCollector::kInLoadedList;
    IndexCollector(collector, loaded);
}

std::shared_ptr<ZTSwapMemoryBlock> ZTSwapMemoryBlockCollectorContainer::TakeFromIndex(int32_t slotBytes, int32_t kind,
                                                                                    bool loaded) {
    Index& index = loaded ? m_loadedIndex : m_unloadedIndex;
    auto byKind = index.find(kind);
    if (byKind == index.end()) return {};
    auto bySize = byKind->second.find(slotBytes);
    if (bySize == byKind->second.end() || !bySize->second || bySize->second->empty()) return {};
    CollectorSet& set = *bySize->second;
    for (ZTSwapMemoryBlockCollector* collector : set) {
        // Only a try, as the lock order demands under m_lock. A collector whose stripe is held
        // elsewhere is passed over, so an empty answer does not prove that no slot is free.
        ZTAutoTryCriticalSection stripe(StripeLockFor(collector), true);
        if (!stripe.IsHeld() || !collector->HasFreeSlot()) continue;
        std::shared_ptr<ZTSwapMemoryBlock> block = collector->TakeSlot();
        if (!block) continue;
        // Erasing invalidates the loop's iterator, so the return has to follow without another
        // step of the loop.
        if (!collector->HasFreeSlot()) set.erase(collector);
        return block;
    }
    return {};
}

std::shared_ptr<ZTSwapMemoryBlock> ZTSwapMemoryBlockCollectorContainer::FindFreeSlot(int32_t slotBytes, int32_t kind) {
    ZTAutoCriticalSection hold(m_lock);
    // Loaded collectors come first, since their slots already have memory behind them.
    if (auto block = TakeFromIndex(slotBytes, kind, true)) return block;
    return TakeFromIndex(slotBytes, kind, false);
}

bool ZTSwapMemoryBlockCollectorContainer::ResortIfDue(uint64_t now, uint64_t interval) {
    ZTAutoCriticalSection hold(m_lock);
    // A sort stamp of 0 means not sorted yet, so the first call sorts whatever the interval. The
    // subtraction is unsigned: a now slightly before the last sort wraps to a huge distance.
    if (m_sortStamp != 0 && now - m_sortStamp <= interval) return false;
    std::multimap<uint64_t, ZTSwapMemoryBlockCollector*> order;
    // Stamps count in groups: 400 and 599 both give key 2, 600 gives key 3. A multimap keeps equal
    // keys in insertion order, so collectors of one group keep their relative order.
    for (auto* c = m_loadedHead; c; c = c->GetNext()) order.emplace(c->GetStamp() / kStampGroup, c);
    while (auto* head = m_loadedHead) {
        m_loadedHead = head->GetNext();
        head->Unlink();
    }
    // With head and tail both null the first Append starts the list anew. Ascending keys put the
    // lowest stamps at the head, where FindVictim begins.
    m_loadedTail = nullptr;
    for (auto& [key, collector] : order) Append(collector, true);
    m_sortStamp = now;
    return true;
}

ZTSwapMemoryBlockCollector* ZTSwapMemoryBlockCollectorContainer::FindVictim(ZTAutoTryCriticalSection& holder) {
    ZTAutoCriticalSection hold(m_lock);
    // A try can fail just because another thread holds a lock for a moment, hence the repeated
    // passes.
    for (int32_t pass = 0; pass < kVictimPasses && m_loadedHead; ++pass) {
        for (auto* collector = m_loadedHead; collector; collector = collector->GetNext()) {
            if (collector->HasFailedWrite()) continue;
            ZTAutoTryCriticalSection stripe(StripeLockFor(collector), true);
            if (!stripe.IsHeld()) continue;
            // The spin lock covers both the check of the counts and MarkBusy, so another thread
            // that takes it cannot come in between the two.
            ZTAutoSpinLock spin(collector->GetSpinLock(), true, kSpinTries);
            if (!spin.IsTaken() || collector->IsBusy() || collector->IsLocked()) continue;
            collector->MarkBusy();
            // Without the handover the stripe would be released at the end of this scope, before
            // the caller could evict. The caller must also lower the busy count when done.
            holder.Adopt(stripe);
            return collector;
        }
    }
    return nullptr;
}

bool ZTSwapMemoryBlockCollectorContainer::ReadmitFailedWrites() {
    ZTAutoCriticalSection hold(m_lock);
    bool any = false;
    for (auto* collector = m_loadedHead; collector; collector = collector->GetNext()) {
        if (!collector->HasFailedWrite()) continue;
        // Clearing the mark is enough: it did not take the collector out of the loaded list, it
        // only made FindVictim skip it.
        collector->SetFailedWrite(false);
        any = true;
    }
    return any;
}

uint64_t ZTSwapMemoryBlockCollectorContainer::GetCount() {
    ZTAutoCriticalSection hold(m_lock);
    return m_count;
}

std::vector<ZTSwapMemoryBlockCollector*> ZTSwapMemoryBlockCollectorContainer::GetList(bool loaded) {
    ZTAutoCriticalSection hold(m_lock);
    std::vector<ZTSwapMemoryBlockCollector*> list;
    // The result is a snapshot: once m_lock is released, collectors may change lists or be
    // deleted.
    for (auto* c = loaded ? m_loadedHead : m_unloadedHead; c; c = c->GetNext()) list.push_back(c);
    return list;
}

bool ZTSwapMemoryBlockCollectorContainer::IsIndexed(const ZTSwapMemoryBlockCollector* collector, bool loaded) {
    ZTAutoCriticalSection hold(m_lock);
    Index& index = loaded ? m_loadedIndex : m_unloadedIndex;
    auto kind = index.find(collector->GetKind());
    if (kind == index.end()) return false;
    auto size = kind->second.find(collector->GetSlotBytes());
    return size != kind->second.end() && size->second &&
           size->second->count(const_cast<ZTSwapMemoryBlockCollector*>(collector));
}

} // namespace Zantor
