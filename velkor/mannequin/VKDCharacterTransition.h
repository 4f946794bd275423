#pragma once
// Transition for a clip driven by a character's motion: its own blend window, the channel whose
// position anchors the clip, and the offset transform the motion document carries.
#include <cstdint>
#include <memory>

#include "framework/document/animation/ZTMotionClip.h"

namespace Velkor {

class VKDCharacterTransition : public Zantor::ZTMotionTransition {
public:
    VKDCharacterTransition() { m_blendRange.Set(-8.0, 16.0); }

    // While disabled, the empty window {0, 0}.
    const Zantor::STimeRange& GetRange() const override;
    std::shared_ptr<Zantor::ZTMotionTransition> Clone() const override;

    void SetBlendRange(double start, double end) noexcept { m_blendRange.Set(start, end); }
    int32_t GetRefMotionID() const noexcept { return m_refMotionID; }
    void SetRefMotionID(int32_t id) noexcept { m_refMotionID = id; }
    const Zantor::SMotionOffsetTransform& GetAddOffsetTransform() const noexcept { return m_addOffset; }
    void SetAddOffsetTransform(const Zantor::SMotionOffsetTransform& offset) noexcept { m_addOffset = offset; }

private:
    int32_t m_refMotionID = 0;
    Zantor::SMotionOffsetTransform m_addOffset;
    Zantor::STimeRange m_blendRange;
};

} // namespace Velkor
