#pragma once
// The motion item: an action mixer, kept as its own deep copy, and pose-correction settings.
#include "framework/document/animation/ZTActionMixer.h"
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeMotion.h"

namespace Velkor {

class VKCCatalogMotion final : public VKCCatalogItemBaseT<VKICatalogMotion, VKDCatalogInfoMotion, kCatalogKindMotion> {
public:
    // Unlocked, with a new random identifier and no mixer.
    static boost::intrusive_ptr<VKCCatalogMotion> Create() {
        auto* motion = new VKCCatalogMotion;
        motion->m_uuid.Generate();
        return boost::intrusive_ptr<VKCCatalogMotion>(motion);
    }

    std::shared_ptr<Zantor::ZTActionMixer> GetActionMixer() const override {
        return m_info.actionMixer ? m_info.actionMixer->Clone() : nullptr;
    }
    void SetActionMixer(const std::shared_ptr<Zantor::ZTActionMixer>& mixer) override {
        if (mixer && !m_locked) m_info.actionMixer = mixer->Clone();
    }
    const VKDPoseCorrectionData& GetCorrectionSettings() const override { return m_info.correctionSettings; }
    void SetCorrectionSettings(const VKDPoseCorrectionData& settings) override {
        if (!m_locked) m_info.correctionSettings = settings;
    }

    // A mixer that nothing else holds, kept without a copy.
    void AdoptActionMixer(std::shared_ptr<Zantor::ZTActionMixer> mixer) {
        if (mixer && !m_locked) m_info.actionMixer = std::move(mixer);
    }

private:
    VKCCatalogMotion() = default;
};

} // namespace Velkor
