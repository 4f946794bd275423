#pragma once
// The layout item: locations and scales of named nodes, and the nodes it disables.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor {

class VKCCatalogLayout final
    : public VKCCatalogItemBaseT<VKICatalogLayout, VKDCatalogInfoLayout, kCatalogKindLayout> {
public:
    // Unlocked, no locations, scales or disabled nodes.
    static boost::intrusive_ptr<VKCCatalogLayout> Create() { return boost::intrusive_ptr<VKCCatalogLayout>(new VKCCatalogLayout); }

    VKDNodeLocations GetLocationData() const override { return m_info.locations; }
    void SetLocationData(const VKDNodeLocations& locations) override {
        if (!m_locked) m_info.SetLocations(locations);
    }
    VKDNodeScales GetScaleData() const override { return m_info.scales; }
    void SetScaleData(const VKDNodeScales& scales) override {
        if (!m_locked) m_info.SetScales(scales);
    }
    std::vector<VKDName> GetDisableData() const override { return m_info.disabledNodeNames; }
    void SetDisableData(const std::vector<VKDName>& names) override {
        if (!m_locked) m_info.SetDisabledNodeNames(names);
    }

private:
    VKCCatalogLayout() = default;
};

} // namespace Velkor
