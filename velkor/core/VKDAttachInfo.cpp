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
    m_offsetPosition = V3d(m[3][0], m[3][1], m[3][2]);
    // A matrix scaled to nothing holds no rotation: it stays none, and the scale 0.
    if (!Imath::extractAndRemoveScalingAndShear(rotation, s, shear, false)) {
        m_offsetRotation = Quatd(1.0, 0.0, 0.0, 0.0);
        m_scale = 0.0;
        return;
    }
    m_offsetRotation = Imath::extractQuat(rotation);
    m_offsetRotation.normalize();
    // A mirroring matrix comes out with every scale negated and a proper rotation: the scale keeps its sign,
    // so that the matrix made again mirrors as the stored one did.
    m_scale = (s.x + s.y + s.z) / 3.0;
}

} // namespace Velkor
