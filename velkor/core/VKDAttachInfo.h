#pragma once
// Where an item sits on a bone (the segment from a node's parent to the node), and the same attachment
// resolved into the frame of one node.
#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

class VKDAttachInfo {
public:
    VKDAttachInfo() = default;

    VKDName boneName;

    bool IsValid() const noexcept { return boneName.GetUuid().IsValid(); }
    double GetRatio() const noexcept { return m_ratio; }
    void SetRatio(double ratio) noexcept { m_ratio = ratio; }
    const V3d& GetOffsetPosition() const noexcept { return m_offsetPosition; }
    void SetOffsetPosition(const V3d& position) noexcept { m_offsetPosition = position; }
    const Quatd& GetOffsetRotation() const noexcept { return m_offsetRotation; }
    // Stored as given.
    void SetOffsetRotation(const Quatd& rotation) noexcept { m_offsetRotation = rotation; }
    double GetScale() const noexcept { return m_scale; }
    void SetScale(double scale) noexcept { m_scale = scale; }
    // The rotation rows times the scale, the offset position in the fourth row.
    M44d GetOffsetMatrix() const;
    // Rotation, mean scale (negative for a mirroring matrix, 0 and no rotation for one scaled to nothing)
    // and position from a matrix; ratio and bone name stay.
    void SetOffsetFromMatrix(const M44d& m);

private:
    double m_ratio = 0.0;
    V3d m_offsetPosition{0.0, 0.0, 0.0};
    Quatd m_offsetRotation{1.0, 0.0, 0.0, 0.0};
    double m_scale = 1.0;
};

class VKDNodeAttachInfo {
public:
    VKDNodeAttachInfo() = default;

    VKDName nodeName;

    const V3d& GetPosition() const noexcept { return m_position; }
    void SetPosition(const V3d& position) noexcept { m_position = position; }
    const Quatd& GetRotation() const noexcept { return m_rotation; }
    void SetRotation(const Quatd& rotation) noexcept { m_rotation = rotation; }
    double GetScale() const noexcept { return m_scale; }
    void SetScale(double scale) noexcept { m_scale = scale; }

private:
    V3d m_position{0.0, 0.0, 0.0};
    Quatd m_rotation{1.0, 0.0, 0.0, 0.0};
    double m_scale = 1.0;
};

} // namespace Velkor
