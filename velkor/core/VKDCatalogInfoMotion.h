#pragma once
// A motion's information record: the common part, the action mixer (shared by copies of the record) and
// the motion's pose-correction settings.
#include <memory>

#include "velkor/core/VKDCatalogInfoBase.h"
#include "velkor/core/VKDPoseCorrectionData.h"

namespace Zantor {
class ZTActionMixer;
}

namespace Velkor {

struct VKDCatalogInfoMotion {
    VKDCatalogInfoBase base;
    // Empty in a new record.
    std::shared_ptr<Zantor::ZTActionMixer> actionMixer;
    VKDPoseCorrectionData correctionSettings;
};

} // namespace Velkor
