/*
 * Turns an orthographic camera frustum into a perspective one in place.
 */
#include "velkor/core/VKDPresetCamera.h"

namespace Velkor {

int32_t VKDPresetCamera::MakePerspective() {
    if (!m_frustum.orthographic()) return 1;
    // There is nothing to divide by at distance 0: the frustum stays orthographic, and the result
    // is 0 here too.
    if (m_targetDistance == 0.0) return 0;
    // Near 0.1 and distance 100 give k = 0.001, so a side plane at 10 moves to 0.01.
    const double k = m_frustum.nearPlane() / m_targetDistance;
    m_frustum.set(m_frustum.nearPlane(), m_frustum.farPlane(), m_frustum.left() * k, m_frustum.right() * k,
                  m_frustum.top() * k, m_frustum.bottom() * k, false);
    return 0;
}

} // namespace Velkor
