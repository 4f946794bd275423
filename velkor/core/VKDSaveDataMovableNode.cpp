#include "velkor/core/VKDSaveDataMovableNode.h"

#include <cmath>
#include <iterator>

namespace Velkor {

bool VKDSaveDataMovableNode::Insert(double key, const VKDPresetDisplacement& displacement) {
    if (std::isnan(key)) return false;
    // Present keys lie at least the tolerance apart, so only the two neighbours can be that close.
    const auto next = m_displacements.lower_bound(key);
    if (next != m_displacements.end() && !(next->first - key >= kKeyTolerance)) return false;
    if (next != m_displacements.begin() && !(key - std::prev(next)->first >= kKeyTolerance)) return false;
    m_displacements.emplace_hint(next, key, displacement);
    return true;
}

} // namespace Velkor
