#pragma once
// Angle routines over the library's three-angle records (its camera location, rig, motion and preset
// code use them): wrapping one angle into -pi..pi, setting the three, and degrees to radians.
#include "velkor/core/VKDLocation.h"

namespace Zantor {

// Values above pi or below -pi wrap by whole turns; pi and -pi themselves stay.
double& NormalizeAngle(double& angle);
Velkor::VKDEulerAngles& SetAngles(Velkor::VKDEulerAngles& angles, double x, double y, double z);
// result = source in radians, source being in degrees.
Velkor::VKDEulerAngles& AnglesToRadians(Velkor::VKDEulerAngles& result, const Velkor::VKDEulerAngles& source);

} // namespace Zantor
