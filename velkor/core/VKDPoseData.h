#pragma once
// A pose written down by bone name: each node's location relative to its parent, keyed by name
// identity, and the catalog's pose record that holds one.
#include <cstdint>
#include <unordered_map>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

// One entry per identifier; the iteration order carries no meaning (writers sort by identifier).
using BoneLayout = std::unordered_map<VKDName, VKDLocation, VKDNameHash>;

class VKDPoseData {
public:
    VKDPoseData() = default;
    ~VKDPoseData() = default;
    VKDPoseData(const VKDPoseData&) = default;
    VKDPoseData& operator=(const VKDPoseData&) = default;

    bool IsHandPose() const noexcept { return m_handPose != 0; }
    void SetHandPose(bool handPose) noexcept { m_handPose = handPose ? 1 : 0; }
    // The flag as stored: files keep any value, not only 0 and 1.
    uint32_t GetHandPoseFlag() const noexcept { return m_handPose; }
    void SetHandPoseFlag(uint32_t flag) noexcept { m_handPose = flag; }
    const BoneLayout& GetBoneLayout() const noexcept { return m_layout; }
    // A copy; the record's own layout changes nothing.
    void SetBoneLayout(const BoneLayout& layout) {
        if (&layout != &m_layout) m_layout = layout;
    }
    const VKDName& GetName() const noexcept { return m_name; }
    void SetName(const VKDName& name) { m_name = name; }

private:
    // The layout holds only the hands' bones and is applied directly.
    uint32_t m_handPose = 0;
    BoneLayout m_layout;
    VKDName m_name;
};

} // namespace Velkor
