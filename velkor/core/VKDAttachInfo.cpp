#include "velkor/core/VKDAttachInfo.h"

#include <cmath>

#include <Imath/ImathMatrixAlgo.h>

namespace Velkor {

M44d VKDAttachInfo::GetOffsetMatrix() const {
    const M33d r = m_offsetRotation.toMatrix33();
    M44d m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j] * m_scale;
        m[i][3] = 0.0;
        m[3][i] = m_offsetPosition[i];
    }
    m[3][3] = 1.0;
    return m;
}

void VKDAttachInfo::SetOffsetFromMatrix(const M44d& m) {
    // The rotation is read from the matrix with its scaling taken out: a quaternion extracted from a
    // scaled matrix is not the rotation, whatever its length.
    M44d rotation = m;
    V3d s(1.0, 1.0, 1.0), shear(0.0, 0.0, 0.0);
    Imath::extractAndRemoveScalingAndShear(rotation, s, shear, false);
    m_offsetRotation = Imath::extractQuat(rotation);
    m_offsetRotation.normalize();
    m_scale = (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0;
    m_offsetPosition = V3d(m[3][0], m[3][1], m[3][2]);
}

} // namespace Velkor
