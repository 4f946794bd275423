#pragma once
// One rig node's or bone's channels in a character motion: scale, rotation (degrees) and translation, each
// x, y, z, a constant per channel and an optional curve that overrides it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <Imath/ImathVec.h>

#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/foundation/ZTString.h"

namespace Velkor {

class VKDAnimationTransform {
public:
    static constexpr int32_t kChannelCount = 9;
    enum Channel : int32_t { kScaleX = 0, kRotationX = 3, kTranslationX = 6 };
    using Values = std::array<double, kChannelCount>;

    VKDAnimationTransform(const Zantor::ZTString& name, int32_t rigNodeIndex, int32_t isExtension, int32_t isTarget,
                          const Values& values);

    const Zantor::ZTString& GetName() const noexcept { return m_name; }
    int32_t GetRigNodeIndex() const noexcept { return m_rigNodeIndex; }
    void SetRigNodeIndex(int32_t index) noexcept { m_rigNodeIndex = index; }
    int32_t GetIsExtension() const noexcept { return m_isExtension; }
    int32_t GetIsTarget() const noexcept { return m_isTarget; }
    void SetIsTarget(int32_t isTarget) noexcept { m_isTarget = isTarget; }

    const Values& GetValues() const noexcept { return m_values; }
    // Answers the channel; another number changes nothing.
    int32_t SetValue(int32_t channel, double value);
    std::shared_ptr<Zantor::ZTAnimationBase> GetCurve(int32_t channel) const;
    void SetCurve(int32_t channel, const std::shared_ptr<Zantor::ZTAnimationBase>& curve);

    // Each of the three channels whose curve has keys is set to its curve evaluated at the time (kept in
    // the record); the rest keep their constants.
    Imath::V3d EvaluateRotation(double time);
    Imath::V3d EvaluateTranslation(double time);

    // Bends the channel's F-curve through samples taken one per frame from the start time: key times stay,
    // slopes scale by the samples' range over the curve's, values take the samples; the constant becomes
    // the first sample. Without samples nothing changes.
    void FitCurveToSamples(int32_t channel, double start, const std::vector<double>& samples);

    // Curves cloned too.
    std::shared_ptr<VKDAnimationTransform> Clone() const;

private:
    Imath::V3d EvaluateChannels(int32_t first, double time);

    Zantor::ZTString m_name;
    int32_t m_rigNodeIndex;
    int32_t m_isExtension;
    int32_t m_isTarget;
    Values m_values;
    std::array<std::shared_ptr<Zantor::ZTAnimationBase>, kChannelCount> m_curves;
};

} // namespace Velkor
