#pragma once
// Whether the values a caller hands a deformable item are numbers it can use: a NaN or an infinity in a
// scale, a bone scale or a shape weight would reach every bone and vertex below it and stay there.
#include <cmath>

#include "velkor/core/VKCDeformBone.h"
#include "velkor/core/VKCDeformFilterBase.h"

namespace Velkor {

inline bool IsFiniteVector(const V3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool IsFiniteLocation(const VKDLocation& location) {
    const Quatd q = location.GetRotation();
    return IsFiniteVector(location.GetPosition()) && std::isfinite(q.r) && IsFiniteVector(q.v);
}

inline bool AreFiniteBoneScales(const VKDBoneScaleMap& scales) {
    for (const auto& [name, scale] : scales)
        if (!IsFiniteVector(scale)) return false;
    return true;
}

inline bool AreFiniteShapeWeights(const VKDShapeWeightMap& weights) {
    for (const auto& [name, weight] : weights)
        if (!std::isfinite(weight)) return false;
    return true;
}

} // namespace Velkor
