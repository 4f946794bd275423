/*
 * Records visibility by exception: only hidden names are stored, and setters do nothing while the
 * item is locked.
 */
#pragma once
// The angle item: a camera and the nodes the view hides.
#include "velkor/serialize/VKCCatalogItemBaseT.h"

namespace Velkor {

class VKCCatalogAngle final : public VKCCatalogItemBaseT<VKICatalogAngle, VKDCatalogInfoAngle, kCatalogKindAngle> {
public:
    // Unlocked, default camera, nothing hidden.
    static boost::intrusive_ptr<VKCCatalogAngle> Create() { return boost::intrusive_ptr<VKCCatalogAngle>(new VKCCatalogAngle); }

    VKDPresetCamera GetCamera() const override { return m_info.camera; }
    void SetCamera(const VKDPresetCamera& camera) override {
        if (!m_locked) m_info.SetCamera(camera);
    }
    // Refers to the item's own set, so later changes show through it and it must not outlive the
    // item.
    const VKDNameSet& GetInvisibleNodes() const override { return m_info.invisibleNodes; }
    // Any name not in the set counts as visible, even one that matches no node.
    bool IsNodeVisible(const VKDName& name) const override { return !m_info.invisibleNodes.count(name); }
    void SetNodeVisible(const VKDName& name, bool visible) override {
        if (!m_locked) m_info.SetNodeVisible(name, visible);
    }

private:
    VKCCatalogAngle() = default;
};

} // namespace Velkor
