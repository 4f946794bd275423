#pragma once
// The process-wide pool of the catalog items that banks hold, by identifier. It keeps no item alive: an
// entry hands out its item only while some pointer still owns it, and an item leaves the pool when it is
// destroyed. Banks load and save on job threads, so every access takes the pool's lock.
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>

#include "velkor/core/VKDUuid.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKCPooledItem;

class VKCCatalogItemPool {
public:
    static VKCCatalogItemPool& GetInstance();

    // The item under its identifier, in place of another item registered under it; an item registered
    // again under a new identifier leaves the old one. references is the item's own count, which the pool
    // raises only while it is above zero.
    void Register(VKCPooledItem& member, VKICatalogItem& item, const VKDUuid& uuid, std::atomic<uint32_t>& references);
    void Unregister(const VKCPooledItem& member) noexcept;
    // The living item registered under the identifier; empty when none.
    boost::intrusive_ptr<VKICatalogItem> Find(const VKDUuid& uuid) const;
    // Entries whose items still live.
    size_t GetCount() const;

private:
    VKCCatalogItemPool() = default;

    struct Entry {
        const VKCPooledItem* member;
        VKICatalogItem* item;
        std::atomic<uint32_t>* references;
    };
    // A new owning pointer, unless the item is already on its way out.
    static boost::intrusive_ptr<VKICatalogItem> TakeLiving(const Entry& entry);

    mutable std::mutex m_mutex;
    std::map<VKDUuid, Entry> m_byId;
    std::map<const VKCPooledItem*, VKDUuid> m_idOf;
};

// What a pooled item kind derives from: it joins the pool on request and leaves it when destroyed.
class VKCPooledItem {
public:
    virtual void JoinItemPool() = 0;
    bool IsInItemPool() const noexcept { return m_pooled.load(std::memory_order_acquire); }

protected:
    VKCPooledItem() = default;
    VKCPooledItem(const VKCPooledItem&) {}
    VKCPooledItem& operator=(const VKCPooledItem&) { return *this; }
    ~VKCPooledItem() {
        if (IsInItemPool()) VKCCatalogItemPool::GetInstance().Unregister(*this);
    }

private:
    friend class VKCCatalogItemPool;
    std::atomic<bool> m_pooled{false};
};

} // namespace Velkor
