/*
 * Declares the abstract interfaces through which cameras are read, moved and converted. A camera
 * hands out its location and its frustum as shared objects, so a change made through either
 * pointer reaches every holder of that object. Operations that depend on both parts, such as
 * mapping a world point to the screen, belong to the camera itself.
 */
#pragma once
// The library's cameras: where a camera stands and looks (its location, with a target on the view axis),
// what it sees (its frustum) and the camera that pairs them. Row vectors as in VKDLocation; the camera
// looks along its -Z axis. Angles are radians.
#include <cstdint>
#include <memory>

#include <Imath/ImathBox.h>
#include <Imath/ImathFrustum.h>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

// A declaration is enough here even for ToPreset's return by value, but code that calls or
// implements ToPreset needs the full type.
class VKDPresetCamera;

class VKICameraLocation {
public:
    virtual ~VKICameraLocation() = default;
    virtual std::shared_ptr<VKICameraLocation> Clone() const = 0;
    virtual V3d GetPosition() const = 0;
    virtual Quatd GetRotation() const = 0;
    virtual M33d GetRotationMatrix() const = 0;
    // Camera to world.
    virtual M44d GetMatrix() const = 0;
    // The target lies on the view axis at the target distance: an unrotated camera at (0, 0, 10)
    // with distance 10 has its target at the origin.
    virtual V3d GetTarget() const = 0;
    // Only a hint for which way is up, and it need not be perpendicular to the view. With guide
    // (0, 1, 0), no twist and a view tilted 45 degrees down from -Z, the up axis is about (0,
    // 0.707, -0.707).
    virtual V3d GetUpGuide() const = 0;
    virtual double GetTwist() const = 0;
    virtual V3d GetViewDirection() const = 0;
    virtual V3d GetRightAxis() const = 0;
    virtual V3d GetUpAxis() const = 0;
    // The camera's +Z axis, opposite to the view: (0, 0, 1) for an unrotated camera, which looks
    // along (0, 0, -1).
    virtual V3d GetBackAxis() const = 0;
    virtual double GetTargetDistance() const = 0;
    // Elevation in x, azimuth in y, twist in z.
    virtual VKDEulerAngles GetAngles() const = 0;
    virtual VKDEulerAngles GetAnglesKeepTwist() const = 0;
    // The matrix fixes position and axes but not how far away the target is, nor which pairing of
    // guide and twist led to those axes, so these are passed beside it.
    virtual void SetAll(const M44d& m, double distance, const V3d& upGuide, double twist) = 0;
    virtual void SetPosition(const V3d& position) = 0;
    virtual void SetRotation(const Quatd& rotation) = 0;
    virtual void SetRotationMatrix(const M33d& rotation) = 0;
    virtual void SetMatrix(const M44d& m) = 0;
    virtual void SetTarget(const V3d& target) = 0;
    virtual void SetUpGuide(const V3d& upGuide) = 0;
    virtual void SetTwist(double twist) = 0;
    virtual void SetViewDirection(const V3d& direction) = 0;
    virtual void SetTargetDistance(double distance) = 0;
    virtual void SetAngles(const VKDEulerAngles& angles) = 0;
    // Position and target must differ to define a direction, and a guide parallel to that
    // direction, such as (0, 1, 0) when looking straight down, does not determine a right axis.
    virtual void SetLookAt(const V3d& position, const V3d& target, const V3d& upGuide, double twist) = 0;
    virtual void Move(const V3d& v) = 0;
    virtual void MoveScaled(const V3d& v) = 0;
    virtual void MoveLocal(const V3d& v) = 0;
    virtual void MoveLocalScaled(const V3d& v) = 0;
    virtual void Dolly(double factor) = 0;
    virtual void Orbit(double yaw, double pitch) = 0;
    virtual void OrbitFree(double yaw, double pitch) = 0;
    virtual void FixUpsideDownTwist() = 0;
    virtual int32_t GetExtraValue() const = 0;
    virtual void SetExtraValue(int32_t value) = 0;
    // World to camera; a singular location gives the identity.
    virtual M44d GetViewMatrix() const = 0;
    // Points in front of the camera have negative z in its frame: from an unrotated camera at (0,
    // 0, 10) the world origin is at (0, 0, -10).
    virtual V3d WorldToView(const V3d& point) const = 0;
};

class VKCCameraLocation;

class VKICameraFrustum {
public:
    virtual ~VKICameraFrustum() = default;
    // The location is a parameter because a copied frustum has to be paired with one; a camera
    // being copied therefore needs its new location before its new frustum.
    virtual std::shared_ptr<VKICameraFrustum> Clone(const std::shared_ptr<VKCCameraLocation>& location) const = 0;
    virtual void ScaleWindow(double factor) = 0;
    // Throws std::domain_error for a window too flat to divide by.
    virtual double GetAspect() const = 0;
    virtual double GetFovX() const = 0;
    virtual double GetFovY() const = 0;
    virtual double GetViewWidth() const = 0;
    virtual double GetViewHeight() const = 0;
    virtual double GetUnitLeft() const = 0;
    virtual double GetUnitRight() const = 0;
    virtual double GetUnitTop() const = 0;
    virtual double GetUnitBottom() const = 0;
    virtual double GetViewLeft() const = 0;
    virtual double GetViewRight() const = 0;
    virtual double GetViewTop() const = 0;
    virtual double GetViewBottom() const = 0;
    virtual double GetNear() const = 0;
    virtual double GetFar() const = 0;
    virtual int32_t IsOrthographic() const = 0;
    // Top comes before bottom, as in Imath's frustum. The six values share one type, so a swapped
    // pair compiles without complaint; SetParameters takes the same order.
    virtual void GetParameters(double& nearPlane, double& farPlane, double& left, double& right, double& top,
                               double& bottom, int32_t& mode) const = 0;
    // A ratio alone does not fix a window, so the flag is needed to choose which side gives way.
    virtual void SetAspect(double ratio, int32_t adjustHorizontal) = 0;
    // An angle does not say how the window lies about the axis: 90 degrees may be split 45 and 45
    // or 60 and 30, hence the flag. The angle is passed in radians.
    virtual void SetFovX(double angle, int32_t symmetric) = 0;
    virtual void SetFovY(double angle, int32_t symmetric) = 0;
    virtual void SetViewWidth(double width, int32_t symmetric) = 0;
    virtual void SetViewHeight(double height, int32_t symmetric) = 0;
    virtual void SetUnitLeft(double value) = 0;
    virtual void SetUnitRight(double value) = 0;
    virtual void SetUnitTop(double value) = 0;
    virtual void SetUnitBottom(double value) = 0;
    virtual void SetUnitWindow(double left, double right, double top, double bottom) = 0;
    virtual void SetViewLeft(double value) = 0;
    virtual void SetViewRight(double value) = 0;
    virtual void SetViewTop(double value) = 0;
    virtual void SetViewBottom(double value) = 0;
    virtual void SetViewWindow(double left, double right, double top, double bottom) = 0;
    virtual void SetNearFar(double nearPlane, double farPlane) = 0;
    virtual void SetOrthographic(int32_t mode) = 0;
    // For a centred window the last three values depend on each other, tan(fovx / 2) = aspect *
    // tan(fovy / 2) with aspect as width over height: 90 degrees vertically at aspect 2 is about
    // 127 horizontally.
    virtual void SetPerspective(double nearPlane, double farPlane, double fovx, double fovy, double aspect) = 0;
    virtual void SetParameters(double nearPlane, double farPlane, double left, double right, double top,
                               double bottom, int32_t mode) = 0;
    // Throws std::domain_error in perspective mode for a degenerate frustum.
    virtual M44d GetProjectionMatrix() const = 0;
    virtual double GetScaleAtDepth(double depth) const = 0;
    virtual V3d Project(const V3d& point) const = 0;
};

class VKCCamera;
class VKCCameraFrustum;

class VKICamera {
public:
    virtual ~VKICamera() = default;
    virtual std::shared_ptr<VKCCamera> Clone() const = 0;
    virtual VKDName GetName() const = 0;
    virtual void SetName(const Zantor::ZTString& text) = 0;
    // Unlike the read-only views of a 3D item, the const form still returns a modifiable object,
    // so holding a const camera does not protect its location or frustum from change.
    virtual std::shared_ptr<VKCCameraLocation> GetLocation() const = 0;
    virtual std::shared_ptr<VKCCameraLocation> GetLocation() = 0;
    virtual std::shared_ptr<VKCCameraFrustum> GetFrustum() const = 0;
    virtual std::shared_ptr<VKCCameraFrustum> GetFrustum() = 0;
    virtual void ZoomFovX(double angle) = 0;
    virtual void ZoomFovY(double angle) = 0;
    virtual void DollyZoom(double factor) = 0;
    virtual double GetScaleAtPoint(const V3d& point) const = 0;
    virtual V3d WorldToScreen(const V3d& point) const = 0;
    virtual V3d ScreenToWorld(const V3d& point) const = 0;
    // A default-constructed Imath box is empty, its min above its max, and has no centre or size
    // to frame.
    virtual bool FitBox(const Imath::Box3d& box, double factor) = 0;
    virtual VKDPresetCamera ToPreset() const = 0;
    // 0 the whole preset, 1 its location only, 2 keeping this camera's aspect, 3 keeping its horizontal
    // proportions; any other mode does nothing.
    virtual void FromPreset(const VKDPresetCamera& preset, uint32_t mode) = 0;
};

} // namespace Velkor
