/*
 * Wraps angles and fills three-angle records in place, returning the reference passed in so that
 * calls can be nested.
 */
#include "velkor/core/ZTAngles.h"

#include <cmath>

namespace Zantor {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRadiansPerDegree = 0.017453292519943295;
} // namespace

double& NormalizeAngle(double& angle) {
    // Moving by pi before fmod centres the range: 1.5 pi becomes fmod(2.5 pi, 2 pi) - pi, which is
    // -0.5 pi.
    if (angle > kPi) angle = std::fmod(angle + kPi, kTwoPi) - kPi;
    else if (angle < -kPi) angle = std::fmod(angle - kPi, kTwoPi) + kPi;
    return angle;
}

Velkor::VKDEulerAngles& SetAngles(Velkor::VKDEulerAngles& angles, double x, double y, double z) {
    angles.x = x;
    angles.y = y;
    angles.z = z;
    return angles;
}

// The three products are computed before anything is stored, so result and source may be the same
// record.
Velkor::VKDEulerAngles& AnglesToRadians(Velkor::VKDEulerAngles& result, const Velkor::VKDEulerAngles& source) {
    return SetAngles(result, source.x * kRadiansPerDegree, source.y * kRadiansPerDegree, source.z * kRadiansPerDegree);
}

} // namespace Zantor
