#include "velkor/mannequin/VKDCharacterTransition.h"

namespace Velkor {

const Zantor::STimeRange& VKDCharacterTransition::GetRange() const {
    static const Zantor::STimeRange kNoBlend;
    return IsEnabled() ? m_blendRange : kNoBlend;
}

std::shared_ptr<Zantor::ZTMotionTransition> VKDCharacterTransition::Clone() const {
    auto copy = std::make_shared<VKDCharacterTransition>();
    copy->SetEnabled(GetEnabled());
    copy->m_refMotionID = m_refMotionID;
    copy->m_addOffset = m_addOffset;
    copy->m_blendRange = m_blendRange;
    return copy;
}

} // namespace Velkor
