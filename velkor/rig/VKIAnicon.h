#pragma once
// A named control of the rig that a user or a motion drags: a position (in the character's scaled
// space) and a rotation (Euler angles x, y, z in radians, static XYZ order).
#include <cstdint>

#include "velkor/core/VKDLocation.h"

namespace Velkor {

class VKIAnicon {
public:
    virtual ~VKIAnicon() = default;
    virtual V3d GetPosition() const = 0;
    virtual V3d GetRotation() const = 0;
    // Both refuse (false, nothing changed) a value that is, or would be stored as, no finite number.
    virtual bool SetPosition(const V3d& position) = 0;
    // A zero quaternion becomes the identity.
    virtual bool SetRotation(const V3d& angles) = 0;
    // 0 for position handles; 1, 2 or 3 for the rotation handles.
    virtual int32_t GetKind() const = 0;
};

} // namespace Velkor
