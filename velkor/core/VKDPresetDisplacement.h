/*
 * Keeps a location and a pivot side by side; setting either leaves the other alone, and no turn is
 * carried out here. A new record has its pivot at the origin.
 */
#pragma once
// A location plus its rotation pivot.
#include "velkor/core/VKDLocation.h"

namespace Velkor {

class VKDPresetDisplacement {
public:
    const VKDLocation& GetLocation() const noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }
    const V3d& GetRotationPivot() const noexcept { return m_pivot; }
    void SetRotationPivot(const V3d& pivot) noexcept { m_pivot = pivot; }

private:
    VKDLocation m_location;
    V3d m_pivot{0.0, 0.0, 0.0};
};

} // namespace Velkor
