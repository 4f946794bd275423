#pragma once
// Collision shape records the cloth and the skirt are configured with, and the plane carried by a matrix.
#include "velkor/core/VKDLocation.h"

namespace Velkor {

struct VKDShapeSphere {
    virtual ~VKDShapeSphere() = default;
    double radius = 1.0;
};

// The points x with normal . x = distance.
struct VKDShapePlane {
    virtual ~VKDShapePlane() = default;
    V3d normal{0.0, 1.0, 0.0};
    double distance = 0.0;
};

// Length of the axis segment without the caps.
struct VKDShapeCapsule {
    virtual ~VKDShapeCapsule() = default;
    double length = 1.0;
    double radius = 1.0;
};

// The plane (unit normal, distance) carried by a row-vector matrix: three of its points are carried and
// the plane is fitted through them again, so scale and translation are followed as well as rotation.
void TransformPlane(const V3d& normal, double distance, const M44d& matrix, V3d& outNormal, double& outDistance);

} // namespace Velkor
