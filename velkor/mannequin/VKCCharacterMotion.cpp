#include "velkor/mannequin/VKCCharacterMotion.h"

#include <algorithm>
#include <cmath>

namespace Velkor {

namespace {

// Channels 0 to 7 are the rig's targets; from 74 on they carry bone lengths.
constexpr int32_t kTargetChannelCount = 8;
constexpr int32_t kFirstLengthChannel = 74;

} // namespace

VKCCharacterMotion::VKCCharacterMotion(Transforms transforms) : m_transforms(std::move(transforms)) {
    IndexTransforms();
}

VKCCharacterMotion::~VKCCharacterMotion() = default;

void VKCCharacterMotion::IndexTransforms() {
    for (auto& slot : m_slots) slot.reset();
    for (const auto& t : m_transforms) {
        const int32_t channel = FindMotionChannel(t->GetName());
        if (channel >= 0 && channel < kTargetChannelCount) t->SetIsTarget(1);
    }
    for (const auto& t : m_transforms) {
        const int32_t channel = FindMotionChannel(t->GetName());
        if (channel >= 0) {
            m_slots[size_t(channel)] = t;
            if (channel >= kFirstLengthChannel) {
                const Imath::V3d length = t->EvaluateTranslation(0.0);
                if (std::fabs(length.x) + std::fabs(length.y) + std::fabs(length.z) > 0.0) m_hasLengthOffsets = 1;
            }
        } else if (t->GetIsExtension() != 0) {
            m_extensions[t->GetName()] = t;
        }
    }
    for (int32_t i = 0; i < kMotionChannelCount; ++i) {
        if (m_slots[size_t(i)]) continue;
        m_slots[size_t(i)] = std::make_shared<VKDAnimationTransform>(
            GetMotionChannelName(i), -1, 0, 0, VKDAnimationTransform::Values{1.0, 1.0, 1.0, 0, 0, 0, 0, 0, 0});
    }
}

std::shared_ptr<Zantor::ZTExtMotionData> VKCCharacterMotion::Clone() const {
    Transforms copies;
    copies.reserve(m_transforms.size());
    for (const auto& t : m_transforms) copies.push_back(t->Clone());
    auto motion = std::make_shared<VKCCharacterMotion>(std::move(copies));
    for (const auto& [name, t] : m_extensions) motion->m_extensions[name] = t->Clone();
    return motion;
}

std::shared_ptr<VKDAnimationTransform> VKCCharacterMotion::GetSlot(int32_t slot) const {
    if (slot < 0 || slot >= kMotionChannelCount) return nullptr;
    return m_slots[size_t(slot)];
}

std::shared_ptr<VKDAnimationTransform> VKCCharacterMotion::FindExtension(const Zantor::ZTString& name) const {
    const auto it = m_extensions.find(name);
    return it == m_extensions.end() ? nullptr : it->second;
}

void VKCCharacterMotion::ScaleTime(double factor) {
    if (!std::isfinite(factor) || !(factor > 0.0)) return;
    // Extra bones made after construction live only in the map; a record in both is scaled once.
    std::vector<VKDAnimationTransform*> records;
    for (const auto& t : m_transforms)
        if (t) records.push_back(t.get());
    for (const auto& [name, t] : m_extensions)
        if (t && std::find(records.begin(), records.end(), t.get()) == records.end()) records.push_back(t.get());
    for (VKDAnimationTransform* record : records)
        for (int32_t channel = 0; channel < VKDAnimationTransform::kChannelCount; ++channel) {
            const auto curve = record->GetCurve(channel);
            if (auto* fcurve = curve ? curve->AsFCurve() : nullptr)
                if (fcurve->GetKeyList()) fcurve->GetKeyList()->ScaleTime(factor);
        }
}

} // namespace Velkor
