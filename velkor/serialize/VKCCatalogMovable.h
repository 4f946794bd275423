#pragma once
// The movable item: the saved state of each movable node.
#include "velkor/serialize/VKCCatalogItemBaseT.h"

namespace Velkor {

class VKCCatalogMovable final
    : public VKCCatalogItemBaseT<VKICatalogMovable, VKDCatalogInfoMovable, kCatalogKindMovable> {
public:
    // Unlocked, with an empty preset.
    static boost::intrusive_ptr<VKCCatalogMovable> Create() { return boost::intrusive_ptr<VKCCatalogMovable>(new VKCCatalogMovable); }

    VKDMovableData GetPreset() const override { return m_info.movableData; }
    void SetPreset(const VKDMovableData& preset) override {
        if (!m_locked) m_info.SetMovableData(preset);
    }

private:
    VKCCatalogMovable() = default;
};

} // namespace Velkor
