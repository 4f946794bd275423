/*
 * Keeps both values in the inherited info record, hands out copies of them, and ignores a change
 * without any report while the item is locked.
 */
#pragma once
// The alignment item: an object location and a node layout.
#include "velkor/serialize/VKCCatalogItemBaseT.h"

namespace Velkor {

class VKCCatalogAlignment final
    : public VKCCatalogItemBaseT<VKICatalogAlignment, VKDCatalogInfoAlignment, kCatalogKindAlignment> {
public:
    // Unlocked, with a new random identifier.
    static boost::intrusive_ptr<VKCCatalogAlignment> Create() {
        auto* alignment = new VKCCatalogAlignment;
        alignment->m_uuid.Generate();
        return boost::intrusive_ptr<VKCCatalogAlignment>(alignment);
    }

    VKDLocation GetObjectLocation() const override { return m_info.location; }
    void SetObjectLocation(const VKDLocation& location) override {
        if (!m_locked) m_info.SetLocation(location);
    }
    VKDNodeLayout GetNodeLayout() const override { return m_info.nodeLayout; }
    void SetNodeLayout(const VKDNodeLayout& layout) override {
        if (!m_locked) m_info.SetNodeLayout(layout);
    }

private:
    // Private, so that outside code gets a new alignment through Create, which also gives it its
    // identifier.
    VKCCatalogAlignment() = default;
};

} // namespace Velkor
