#pragma once
// A layout's information record: a location and a scale for nodes named by identifier, and the names
// of the nodes it disables, in their order.
#include <unordered_map>
#include <vector>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDLocation.h"

namespace Velkor {

using VKDNodeLocations = std::unordered_map<VKDName, VKDLocation, VKDNameHash>;
using VKDNodeScales = std::unordered_map<VKDName, V3d, VKDNameHash>;

struct VKDCatalogInfoLayout {
    VKDCatalogInfoBase base;
    VKDNodeLocations locations;
    VKDNodeScales scales;
    std::vector<VKDName> disabledNodeNames;

    void SetLocations(const VKDNodeLocations& value) {
        if (&value != &locations) locations = value;
    }
    void SetScales(const VKDNodeScales& value) {
        if (&value != &scales) scales = value;
    }
    void SetDisabledNodeNames(const std::vector<VKDName>& names) {
        if (&names != &disabledNodeNames) disabledNodeNames = names;
    }
};

} // namespace Velkor
