#pragma once
// A situation's information record: the angle, form and layout it uses, by identifier only (nothing is
// looked up by them), and the placement and pose of each character in it.
#include <cstdint>
#include <vector>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPresetCharacterAlignment.h"

namespace Velkor {

struct VKDCatalogInfoSituation {
    VKDCatalogInfoBase base;
    VKDUuid angleId;
    VKDUuid formId;
    VKDUuid layoutId;
    std::vector<VKDPresetCharacterAlignment> characterAlignments;

    VKDUuid GetAngleId() const { return angleId; }
    VKDUuid GetFormId() const { return formId; }
    VKDUuid GetLayoutId() const { return layoutId; }
    void SetAngleId(const VKDUuid& id) { angleId = id; }
    void SetFormId(const VKDUuid& id) { formId = id; }
    void SetLayoutId(const VKDUuid& id) { layoutId = id; }
    int32_t GetCharacterAlignmentCount() const noexcept { return int32_t(characterAlignments.size()); }
    const VKDPresetCharacterAlignment& GetCharacterAlignment(int32_t index) const {
        return characterAlignments.at(size_t(index));
    }
    void AddCharacterAlignment(const VKDPresetCharacterAlignment& alignment) {
        characterAlignments.push_back(alignment);
    }
    // An index at or past the count changes nothing.
    void RemoveCharacterAlignment(int32_t index) {
        if (index >= 0 && size_t(index) < characterAlignments.size())
            characterAlignments.erase(characterAlignments.begin() + index);
    }
};

} // namespace Velkor
