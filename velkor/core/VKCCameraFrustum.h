#pragma once
// What a camera sees. The stored frustum is perspective in every mode (its window on the near plane); the
// projection mode is a separate integer, and in orthographic mode the stored window is the perspective
// one that shows the orthographic view at the location's target distance. Unit values are stored
// edges over near; view values are unit values times the target distance in orthographic mode.
#include "velkor/core/VKCCameraLocation.h"

namespace Velkor {

class VKCCameraFrustum final : public VKICameraFrustum {
public:
    explicit VKCCameraFrustum(std::shared_ptr<VKCCameraLocation> location) : m_location(std::move(location)) {}

    std::shared_ptr<VKICameraFrustum> Clone(const std::shared_ptr<VKCCameraLocation>& location) const override {
        return CloneFrustum(location);
    }
    std::shared_ptr<VKCCameraFrustum> CloneFrustum(const std::shared_ptr<VKCCameraLocation>& location) const;
    void ScaleWindow(double factor) override;
    double GetAspect() const override { return m_frustum.aspectExc(); }
    double GetFovX() const override;
    double GetFovY() const override;
    double GetViewWidth() const override { return GetViewRight() - GetViewLeft(); }
    double GetViewHeight() const override { return GetViewTop() - GetViewBottom(); }
    double GetUnitLeft() const override { return m_frustum.left() / m_frustum.nearPlane(); }
    double GetUnitRight() const override { return m_frustum.right() / m_frustum.nearPlane(); }
    double GetUnitTop() const override { return m_frustum.top() / m_frustum.nearPlane(); }
    double GetUnitBottom() const override { return m_frustum.bottom() / m_frustum.nearPlane(); }
    double GetViewLeft() const override { return GetUnitLeft() * ViewFactor(); }
    double GetViewRight() const override { return GetUnitRight() * ViewFactor(); }
    double GetViewTop() const override { return GetUnitTop() * ViewFactor(); }
    double GetViewBottom() const override { return GetUnitBottom() * ViewFactor(); }
    double GetNear() const override { return m_frustum.nearPlane(); }
    double GetFar() const override { return m_frustum.farPlane(); }
    int32_t IsOrthographic() const override { return m_orthographic; }
    void GetParameters(double& nearPlane, double& farPlane, double& left, double& right, double& top, double& bottom,
                       int32_t& mode) const override;
    void SetAspect(double ratio, int32_t adjustHorizontal) override;
    void SetFovX(double angle, int32_t symmetric) override;
    void SetFovY(double angle, int32_t symmetric) override;
    void SetViewWidth(double width, int32_t symmetric) override;
    void SetViewHeight(double height, int32_t symmetric) override;
    void SetUnitLeft(double value) override { SetEdge(0, value * GetNear()); }
    void SetUnitRight(double value) override { SetEdge(1, value * GetNear()); }
    void SetUnitTop(double value) override { SetEdge(2, value * GetNear()); }
    void SetUnitBottom(double value) override { SetEdge(3, value * GetNear()); }
    void SetUnitWindow(double left, double right, double top, double bottom) override;
    void SetViewLeft(double value) override { SetUnitLeft(value * SetterFactor()); }
    void SetViewRight(double value) override { SetUnitRight(value * SetterFactor()); }
    void SetViewTop(double value) override { SetUnitTop(value * SetterFactor()); }
    void SetViewBottom(double value) override { SetUnitBottom(value * SetterFactor()); }
    void SetViewWindow(double left, double right, double top, double bottom) override;
    void SetNearFar(double nearPlane, double farPlane) override;
    void SetOrthographic(int32_t mode) override { m_orthographic = mode; }
    void SetPerspective(double nearPlane, double farPlane, double fovx, double fovy, double aspect) override;
    void SetParameters(double nearPlane, double farPlane, double left, double right, double top, double bottom,
                       int32_t mode) override;
    M44d GetProjectionMatrix() const override;
    double GetScaleAtDepth(double depth) const override;
    V3d Project(const V3d& point) const override;

    // The stored values, flagged orthographic when the mode is.
    Imath::Frustumd GetImathFrustum() const;
    // The frustum in the form a preset stores it: an orthographic one as its extent at the target distance.
    Imath::Frustumd GetEffectiveFrustum() const;
    // 0, changing nothing, for an orthographic frustum while the target distance is 0.
    int32_t SetFromImathFrustum(const Imath::Frustumd& frustum);

private:
    double TargetDistance() const { return m_location->GetTargetDistance(); }
    bool IsOrthographicMode() const { return m_orthographic != 0; }
    double ViewFactor() const { return IsOrthographicMode() ? TargetDistance() : 1.0; }
    double SetterFactor() const;
    void SetFov(double angle, int32_t symmetric, bool horizontal);
    // 0 left, 1 right, 2 top, 3 bottom.
    void SetEdge(int edge, double value);

    std::shared_ptr<VKCCameraLocation> m_location;
    Imath::Frustumd m_frustum{1.0, 100000.0, -0.4, 0.4, 0.3, -0.3, false};
    int32_t m_orthographic = 0;
};

} // namespace Velkor
