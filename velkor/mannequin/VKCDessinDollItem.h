#pragma once
// The drawing mannequin. Its humanoid skeleton has one fixed rest pose, kept as a process-wide table that
// the mannequin's bone-mapping item turns into the preset nodes of its own skeleton.
#include <array>
#include <vector>

#include "velkor/core/VKDName.h"
#include "velkor/core/VKDPreset3DItem.h"

namespace Velkor {

// One bone at rest relative to its parent; the rotation scalar first, before the translation.
struct VKDRestPoseEntry {
    VKDName boneName;
    VKDName parentName;
    std::array<double, 4> rotation{1.0, 0.0, 0.0, 0.0};
    std::array<double, 3> translation{0.0, 0.0, 0.0};
};

class VKCDessinDollItem {
public:
    // 66 rows, every parent before its child; built on the first call, then shared by every caller.
    static const std::vector<VKDRestPoseEntry>& BuildRestPoseTable();
    // Replaces the list's content with one node per row, in table order, rotations normalised.
    static void GetRestPoseNodes(std::vector<VKDPresetNode>& nodes);
};

} // namespace Velkor
