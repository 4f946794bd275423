/*
 * Holds catalog items of one kind in the order they were added. AddItem is the only way in and
 * tests every rule before it appends, returning false and leaving the group unchanged when one
 * fails. GetItem hands out shared pointers, so an item taken from a group can outlive it. Lock
 * sets a flag that no method here clears.
 */
#pragma once
// An ordered group of catalog items of one kind. Locked items always precede unlocked ones; a locked
// group takes nothing more.
#include <vector>

#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

template <class Item>
class VKICatalogGroupT : public VKICatalogNode {
public:
    using ItemPtr = boost::intrusive_ptr<Item>;
    virtual const VKDName& GetKindName() const = 0;
    virtual int32_t GetCount() const = 0;
    // Empty at or past the count.
    virtual ItemPtr GetItem(int32_t index) const = 0;
    virtual bool AddItem(const ItemPtr& item) = 0;
    virtual bool IsLocked() const = 0;
    virtual void Lock() = 0;
};

template <class Item>
using VKDCatalogGroupPtr = boost::intrusive_ptr<VKICatalogGroupT<Item>>;

template <class Item>
class VKCCatalogGroupT final : public VKCIntrusiveHookT<VKICatalogGroupT<Item>> {
public:
    using ItemPtr = boost::intrusive_ptr<Item>;

    static boost::intrusive_ptr<VKCCatalogGroupT> Create(VKDCatalogKind kind) {
        return boost::intrusive_ptr<VKCCatalogGroupT>(new VKCCatalogGroupT(kind));
    }

    const VKDName& GetKindName() const override { return GetCatalogKindName(m_kind); }
    int32_t GetCount() const override { return int32_t(m_items.size()); }
    ItemPtr GetItem(int32_t index) const override {
        return index >= 0 && size_t(index) < m_items.size() ? m_items[size_t(index)] : ItemPtr();
    }
    bool AddItem(const ItemPtr& item) override {
        if (m_locked || !item || !item->GetKindName().Equals(GetKindName())) return false;
        // Compares pointers, so two distinct items with equal contents can both be held.
        for (const auto& held : m_items)
            if (held == item) return false;
        // Looking at the last item is enough because locked items come first: after locked,
        // locked, unlocked, another locked item is refused, while an unlocked one is appended.
        if (item->IsLocked() && !m_items.empty() && !m_items.back()->IsLocked()) return false;
        m_items.push_back(item);
        return true;
    }
    bool IsLocked() const override { return m_locked; }
    void Lock() override { m_locked = true; }

private:
    explicit VKCCatalogGroupT(VKDCatalogKind kind) : m_kind(kind) {}

    VKDCatalogKind m_kind;
    std::vector<ItemPtr> m_items;
    bool m_locked = false;
};

} // namespace Velkor
