#pragma once
// Where a camera stands and looks. The target stays on the view axis at the target distance:
// target = position - distance Z. Distances set by an operation stay at or above kMinimumDistance.
#include "velkor/core/VKICamera.h"

namespace Velkor {

class VKCCameraLocation final : public VKICameraLocation {
public:
    static constexpr double kMinimumDistance = 1e-6;

    // At (100, 200, 500), looking at the origin with +Y as up guide.
    VKCCameraLocation();

    std::shared_ptr<VKICameraLocation> Clone() const override;
    std::shared_ptr<VKCCameraLocation> CloneLocation() const { return std::make_shared<VKCCameraLocation>(*this); }
    V3d GetPosition() const override { return m_location.GetPosition(); }
    Quatd GetRotation() const override { return m_location.GetRotation(); }
    M33d GetRotationMatrix() const override { return m_location.GetRotationMatrix(); }
    M44d GetMatrix() const override { return m_location.ToMatrix(); }
    V3d GetTarget() const override { return m_target; }
    V3d GetUpGuide() const override { return m_upGuide; }
    double GetTwist() const override { return m_twist; }
    V3d GetViewDirection() const override { return -GetBackAxis(); }
    V3d GetRightAxis() const override { return Axis(0); }
    V3d GetUpAxis() const override { return Axis(1); }
    V3d GetBackAxis() const override { return Axis(2); }
    double GetTargetDistance() const override { return m_targetDistance; }
    VKDEulerAngles GetAngles() const override { return ComputeAngles(false); }
    VKDEulerAngles GetAnglesKeepTwist() const override { return ComputeAngles(true); }
    void SetAll(const M44d& m, double distance, const V3d& upGuide, double twist) override;
    void SetPosition(const V3d& position) override;
    void SetRotation(const Quatd& rotation) override;
    void SetRotationMatrix(const M33d& rotation) override;
    void SetMatrix(const M44d& m) override;
    void SetTarget(const V3d& target) override;
    void SetUpGuide(const V3d& upGuide) override;
    void SetTwist(double twist) override;
    void SetViewDirection(const V3d& direction) override;
    void SetTargetDistance(double distance) override;
    void SetAngles(const VKDEulerAngles& angles) override;
    void SetLookAt(const V3d& position, const V3d& target, const V3d& upGuide, double twist) override;
    void Move(const V3d& v) override;
    void MoveScaled(const V3d& v) override { Move(v * m_targetDistance); }
    void MoveLocal(const V3d& v) override { Move(LocalToWorld(v)); }
    // The vector in camera axes, scaled by the distance squared.
    void MoveLocalScaled(const V3d& v) override { MoveScaled(LocalToWorld(v) * m_targetDistance); }
    void Dolly(double factor) override;
    void Orbit(double yaw, double pitch) override { OrbitAboutTarget(yaw, pitch, true); }
    void OrbitFree(double yaw, double pitch) override { OrbitAboutTarget(yaw, pitch, false); }
    void FixUpsideDownTwist() override;
    int32_t GetExtraValue() const override { return m_extraValue; }
    void SetExtraValue(int32_t value) override { m_extraValue = value; }
    M44d GetViewMatrix() const override { return InverseOrIdentity(GetMatrix()); }
    V3d WorldToView(const V3d& point) const override;

    // A twist folded into [-pi, pi].
    static double FoldAngle(double angle);

private:
    V3d Axis(int row) const;
    V3d LocalToWorld(const V3d& v) const { return GetRightAxis() * v.x + GetUpAxis() * v.y + GetBackAxis() * v.z; }
    void ComputeViewBasis(V3d& back, V3d& right);
    void AimAtTarget();
    void UpdateTwistFromUpGuide();
    // New rotation; where the target sits in the camera frame stays the same.
    void TurnAboutTarget(const Quatd& rotation);
    // The rotation with rows of the up guide's frame: row 1 is the up guide.
    M33d UpGuideFrame() const;
    VKDEulerAngles ComputeAngles(bool keepTwist) const;
    void OrbitAboutTarget(double yaw, double pitch, bool limited);

    VKDLocation m_location;
    V3d m_target{0.0, 0.0, 0.0};
    V3d m_upGuide{0.0, 1.0, 0.0};
    double m_twist = 0.0;
    double m_targetDistance = 0.0;
    int32_t m_extraValue = 0;
};

} // namespace Velkor
