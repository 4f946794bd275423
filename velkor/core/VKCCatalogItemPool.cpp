/*
 * Finds living catalog items by identifier without owning them. Two maps are changed together
 * under one mutex: m_byId leads from an identifier to its entry, m_idOf from a member back to its
 * identifier, which lets Unregister work from the member alone. Find raises an item's reference
 * count itself, so a lookup cannot revive an item whose count has reached zero.
 */
#include "velkor/core/VKCCatalogItemPool.h"

namespace Velkor {

VKCCatalogItemPool& VKCCatalogItemPool::GetInstance() {
    // Never destroyed: items that outlive the statics still leave it.
    static auto* pool = new VKCCatalogItemPool;
    return *pool;
}

void VKCCatalogItemPool::Register(VKCPooledItem& member, VKICatalogItem& item, const VKDUuid& uuid,
                                  std::atomic<uint32_t>& references) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_idOf.find(&member);
    if (known != m_idOf.end()) {
        const auto old = m_byId.find(known->second);
        if (old != m_byId.end() && old->second.member == &member) m_byId.erase(old);
        m_idOf.erase(known);
    }
    const auto replaced = m_byId.find(uuid);
    // The replaced item keeps its m_pooled flag, so its destructor still calls Unregister, which
    // then finds no identifier and returns.
    if (replaced != m_byId.end()) m_idOf.erase(replaced->second.member);
    m_byId[uuid] = Entry{&member, &item, &references};
    m_idOf.emplace(&member, uuid);
    member.m_pooled.store(true, std::memory_order_release);
}

void VKCCatalogItemPool::Unregister(const VKCPooledItem& member) noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_idOf.find(&member);
    if (known == m_idOf.end()) return;
    const auto entry = m_byId.find(known->second);
    if (entry != m_byId.end() && entry->second.member == &member) m_byId.erase(entry);
    m_idOf.erase(known);
}

boost::intrusive_ptr<VKICatalogItem> VKCCatalogItemPool::TakeLiving(const Entry& entry) {
    uint32_t count = entry.references->load(std::memory_order_relaxed);
    // A failed exchange reloads count, so the loop retries with the fresh value and gives up at 0.
    // On success, say from 2 to 3, the pointer takes over that added reference; false keeps it
    // from adding another.
    while (count != 0)
        if (entry.references->compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return boost::intrusive_ptr<VKICatalogItem>(entry.item, false);
    return {};
}

boost::intrusive_ptr<VKICatalogItem> VKCCatalogItemPool::Find(const VKDUuid& uuid) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byId.find(uuid);
    return found == m_byId.end() ? boost::intrusive_ptr<VKICatalogItem>() : TakeLiving(found->second);
}

size_t VKCCatalogItemPool::GetCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t living = 0;
    for (const auto& [uuid, entry] : m_byId)
        if (entry.references->load(std::memory_order_acquire) != 0) ++living;
    return living;
}

} // namespace Velkor
