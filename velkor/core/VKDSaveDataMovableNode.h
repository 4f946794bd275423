#pragma once
// Saved state of a movable node: one displacement per key value. Keys closer than
// kKeyTolerance count as one: of two such, the one inserted first stays.
#include <map>

#include "velkor/core/VKDPresetDisplacement.h"

namespace Velkor {

class VKDSaveDataMovableNode {
public:
    static constexpr double kKeyTolerance = 0.001;
    using Displacements = std::map<double, VKDPresetDisplacement>;

    // False, changing nothing, for a NaN key or one within the tolerance of a present key.
    bool Insert(double key, const VKDPresetDisplacement& displacement);
    void Clear() noexcept { m_displacements.clear(); }
    // Ascending by key.
    const Displacements& GetDisplacements() const noexcept { return m_displacements; }

private:
    // Plain order of the keys: the tolerance decides only what is inserted, so the map stays ordered.
    Displacements m_displacements;
};

} // namespace Velkor
