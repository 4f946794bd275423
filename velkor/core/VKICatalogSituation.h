#pragma once
// A situation: the angle, form and layout it uses, by identifier, and its character alignments.
#include <cstdint>

#include "velkor/core/VKDCatalogInfoSituation.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogSituation : public VKICatalogItem {
public:
    virtual VKDUuid GetAngleID() const = 0;
    virtual void SetAngleID(const VKDUuid& id) = 0;
    virtual VKDUuid GetFormID() const = 0;
    virtual void SetFormID(const VKDUuid& id) = 0;
    virtual VKDUuid GetLayoutID() const = 0;
    virtual void SetLayoutID(const VKDUuid& id) = 0;
    virtual int32_t GetCharacterAlignmentCount() const = 0;
    // Index from 0 to the count less one.
    virtual const VKDPresetCharacterAlignment& GetCharacterAlignment(int32_t index) const = 0;
    // A copy at the end; equal records are not merged.
    virtual void AddCharacterAlignment(const VKDPresetCharacterAlignment& alignment) = 0;
};

} // namespace Velkor
