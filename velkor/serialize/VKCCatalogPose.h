/*
 * Wraps one VKDPoseData in a catalog item, leaving identifier, lock and storage to the base.
 */
#pragma once
// The pose item: its pose data.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializePose.h"

namespace Velkor {

class VKCCatalogPose final : public VKCCatalogItemBaseT<VKICatalogPose, VKDCatalogInfoPose, kCatalogKindPose> {
public:
    // Unlocked, default pose data.
    static boost::intrusive_ptr<VKCCatalogPose> Create() { return boost::intrusive_ptr<VKCCatalogPose>(new VKCCatalogPose); }

    // The reference is to the item's own data: it shows later SetPoseData calls and loads, and
    // must not outlive the item.
    const VKDPoseData& GetPoseData() const override { return m_info.poseData; }
    void SetPoseData(const VKDPoseData& data) override {
        if (!m_locked) m_info.SetPoseData(data);
    }

private:
    VKCCatalogPose() = default;
};

} // namespace Velkor
