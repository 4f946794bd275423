#include "velkor/mannequin/VKDAnimationTransform.h"

namespace Velkor {

VKDAnimationTransform::VKDAnimationTransform(const Zantor::ZTString& name, int32_t rigNodeIndex, int32_t isExtension,
                                             int32_t isTarget, const Values& values)
    : m_name(name), m_rigNodeIndex(rigNodeIndex), m_isExtension(isExtension), m_isTarget(isTarget), m_values(values) {}

int32_t VKDAnimationTransform::SetValue(int32_t channel, double value) {
    if (channel >= 0 && channel < kChannelCount) m_values[size_t(channel)] = value;
    return channel;
}

std::shared_ptr<Zantor::ZTAnimationBase> VKDAnimationTransform::GetCurve(int32_t channel) const {
    if (channel < 0 || channel >= kChannelCount) return nullptr;
    return m_curves[size_t(channel)];
}

void VKDAnimationTransform::SetCurve(int32_t channel, const std::shared_ptr<Zantor::ZTAnimationBase>& curve) {
    if (channel >= 0 && channel < kChannelCount) m_curves[size_t(channel)] = curve;
}

Imath::V3d VKDAnimationTransform::EvaluateChannels(int32_t first, double time) {
    for (int32_t c = first; c < first + 3; ++c) {
        const auto& curve = m_curves[size_t(c)];
        if (curve && curve->HasKeys()) curve->Evaluate(time, m_values[size_t(c)]);
    }
    return Imath::V3d(m_values[size_t(first)], m_values[size_t(first + 1)], m_values[size_t(first + 2)]);
}

Imath::V3d VKDAnimationTransform::EvaluateRotation(double time) { return EvaluateChannels(kRotationX, time); }

Imath::V3d VKDAnimationTransform::EvaluateTranslation(double time) { return EvaluateChannels(kTranslationX, time); }

std::shared_ptr<VKDAnimationTransform> VKDAnimationTransform::Clone() const {
    auto copy = std::make_shared<VKDAnimationTransform>(m_name, m_rigNodeIndex, m_isExtension, m_isTarget, m_values);
    for (size_t c = 0; c < m_curves.size(); ++c)
        if (m_curves[c]) copy->m_curves[c] = m_curves[c]->Clone();
    return copy;
}

} // namespace Velkor
