#include "velkor/core/VKDShapes.h"

#include <cmath>

namespace Velkor {

void TransformPlane(const V3d& normal, double distance, const M44d& matrix, V3d& outNormal, double& outDistance) {
    // A direction in the plane from the axis least aligned with the normal, then the second so that
    // u x v = normal and the carried normal keeps its side.
    const V3d a = std::fabs(normal.x) <= std::fabs(normal.y) && std::fabs(normal.x) <= std::fabs(normal.z)
                      ? V3d(1.0, 0.0, 0.0)
                  : std::fabs(normal.y) <= std::fabs(normal.z) ? V3d(0.0, 1.0, 0.0)
                                                               : V3d(0.0, 0.0, 1.0);
    const V3d u = normal.cross(a).normalized();
    const V3d v = normal.cross(u);
    const V3d p0 = normal * distance;
    V3d q0, q1, q2;
    matrix.multVecMatrix(p0, q0);
    matrix.multVecMatrix(p0 + u, q1);
    matrix.multVecMatrix(p0 + v, q2);
    outNormal = (q1 - q0).cross(q2 - q0).normalized();
    outDistance = outNormal.dot(q0);
}

} // namespace Velkor
