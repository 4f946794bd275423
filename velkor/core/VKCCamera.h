#pragma once
// A named camera: a location and a frustum bound to it, with the operations that need both.
#include "velkor/core/VKCCameraFrustum.h"
#include "velkor/core/VKDPresetCamera.h"

namespace Velkor {

class VKCCamera final : public VKICamera {
public:
    VKCCamera();

    // A copy of the location and frustum under an empty name.
    std::shared_ptr<VKCCamera> Clone() const override;
    VKDName GetName() const override { return m_name; }
    void SetName(const Zantor::ZTString& text) override { m_name = VKDName(text); }
    std::shared_ptr<VKCCameraLocation> GetLocation() const override { return m_location; }
    std::shared_ptr<VKCCameraLocation> GetLocation() override { return m_location; }
    std::shared_ptr<VKCCameraFrustum> GetFrustum() const override { return m_frustum; }
    std::shared_ptr<VKCCameraFrustum> GetFrustum() override { return m_frustum; }
    // Change the field of view and dolly so the apparent size of whatever is at the target stays the same.
    void ZoomFovX(double angle) override;
    void ZoomFovY(double angle) override;
    void DollyZoom(double factor) override;
    double GetScaleAtPoint(const V3d& point) const override;
    V3d WorldToScreen(const V3d& point) const override;
    V3d ScreenToWorld(const V3d& point) const override;
    bool FitBox(const Imath::Box3d& box, double factor) override;
    VKDPresetCamera ToPreset() const override;
    void FromPreset(const VKDPresetCamera& preset, uint32_t mode) override;

    void ApplyPreset(const VKDPresetCamera& preset);
    void ApplyPresetLocation(const VKDPresetCamera& preset);
    void ApplyPresetKeepAspect(const VKDPresetCamera& preset);
    void ApplyPresetKeepProportions(const VKDPresetCamera& preset);

private:
    VKDName m_name;
    std::shared_ptr<VKCCameraLocation> m_location;
    std::shared_ptr<VKCCameraFrustum> m_frustum;
};

std::shared_ptr<VKCCamera> CreateCamera();
// The preset's window gets the frustum's width-to-height ratio while keeping its smaller extent; windows of
// 0.00001 or less on either side leave it unchanged.
void AdaptPresetAspect(const VKCCameraFrustum& frustum, VKDPresetCamera& preset);

} // namespace Velkor
