#include "velkor/mannequin/VKChannelMotionClip.h"

#include <cmath>

#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/rig/VKRigChannelNames.h"

namespace Velkor {

std::shared_ptr<Zantor::ZTMotionClip> CreateChannelMotionClip(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                                                              const Zantor::ZTString& name,
                                                              const Zantor::STimeRange& range,
                                                              const std::shared_ptr<Zantor::ZTNamedValueMap>& values) {
    if (!mixer) return nullptr;
    auto others = std::make_shared<Zantor::ZTNamedValueMap>();
    if (values)
        for (const auto& [key, value] : *values)
            if (value && !IsRigChannelName(key) && !IsExtraChannelName(key)) (*others)[key] = value;
    auto clip = mixer->AddClip(name, range, others);
    clip->SetTransition(std::make_shared<Zantor::ZTStandardMotionTransition>());
    return clip;
}

void WriteChannelKeys(const std::shared_ptr<Zantor::ZTActionMixer>& mixer,
                      const std::shared_ptr<Zantor::ZTMotionClip>& clip,
                      const std::shared_ptr<Zantor::ZTNamedValueMap>& values, double time, double toleranceFactor,
                      int32_t keyKind) {
    if (!mixer || !clip || !values) return;
    const auto& motion = clip->GetMotionData();
    const double motionTime = clip->MapTime(time);
    const double tolerance = motion->GetFrameRate() * toleranceFactor;
    const bool character = dynamic_cast<const VKCCharacterMotion*>(motion->GetExtension().get()) != nullptr;
    for (const auto& [key, value] : *values) {
        if (character && (IsRigChannelName(key) || IsExtraChannelName(key))) continue;
        Zantor::RecordValue(value, motion->GetAnimationList(), motionTime, tolerance, keyKind);
    }
}

void ConvertClipFrameRate(const std::shared_ptr<Zantor::ZTMotionData>& motion, double framesPerSecond) {
    if (!motion || !std::isfinite(framesPerSecond) || !(framesPerSecond > 0.0)) return;
    const double factor = Zantor::ZTMotionData::kFrameRate / framesPerSecond;
    // The internal rate already: rescaling by 1 would only recompute the automatic slopes.
    if (factor == 1.0) return;
    for (const auto& animation : motion->GetAnimationList()->GetAnimations())
        if (auto* fcurve = animation ? animation->AsFCurve() : nullptr)
            if (fcurve->GetKeyList()) fcurve->GetKeyList()->ScaleTime(factor);
    if (auto* character = dynamic_cast<VKCCharacterMotion*>(motion->GetExtension().get())) character->ScaleTime(factor);
}

} // namespace Velkor
