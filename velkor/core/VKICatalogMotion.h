#pragma once
// A motion: an action mixer and its pose-correction settings. The mixer goes in and out as deep copies.
#include <memory>

#include "velkor/core/VKDCatalogInfoMotion.h"
#include "velkor/core/VKICatalogItem.h"

namespace Velkor {

class VKICatalogMotion : public VKICatalogItem {
public:
    // A new copy of every action; empty when the motion has none.
    virtual std::shared_ptr<Zantor::ZTActionMixer> GetActionMixer() const = 0;
    // Keeps a copy; nothing for an empty pointer.
    virtual void SetActionMixer(const std::shared_ptr<Zantor::ZTActionMixer>& mixer) = 0;
    virtual const VKDPoseCorrectionData& GetCorrectionSettings() const = 0;
    virtual void SetCorrectionSettings(const VKDPoseCorrectionData& settings) = 0;
};

} // namespace Velkor
