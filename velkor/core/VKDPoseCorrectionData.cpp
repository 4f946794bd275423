/*
 * Copies the correction lists in both directions, so later changes to a table handed out or taken
 * in do not reach the stored lists.
 */
#include "velkor/core/VKDPoseCorrectionData.h"

namespace Velkor {

VKDPoseCorrectionInfoMap VKDPoseCorrectionData::GetCorrectionInfoMap() const {
    auto map = std::make_shared<VKDPoseCorrectionInfoTable>();
    for (const auto& [key, list] : m_correctionInfoLists)
        map->emplace(key, std::make_shared<VKDPoseCorrectionInfoList>(list));
    return map;
}

void VKDPoseCorrectionData::SetCorrectionInfoMap(VKDPoseCorrectionInfoMap map) {
    m_correctionInfoLists.clear();
    if (!map) return;
    // A key with an empty pointer is kept, with an empty list.
    for (const auto& [key, list] : *map)
        m_correctionInfoLists.emplace(key, list ? *list : VKDPoseCorrectionInfoList());
}

} // namespace Velkor
