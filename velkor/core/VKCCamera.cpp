/*
 * Joins a location and a frustum into one camera that can zoom, fit a box, convert points and
 * exchange its state with a preset. The frustum is built on the location object, so the two belong
 * together and are copied together. Loading a preset goes through FromPreset, whose modes differ
 * in how much of the current window survives.
 */
#include "velkor/core/VKCCamera.h"

#include <cmath>

namespace Velkor {

// m_frustum is built from m_location, so m_location must be declared first in the class.
VKCCamera::VKCCamera()
    : m_location(std::make_shared<VKCCameraLocation>()), m_frustum(std::make_shared<VKCCameraFrustum>(m_location)) {}

std::shared_ptr<VKCCamera> VKCCamera::Clone() const {
    auto copy = std::make_shared<VKCCamera>();
    copy->m_location = m_location->CloneLocation();
    // Built on the copy's location; passing this camera's would tie the copy to the wrong one.
    copy->m_frustum = m_frustum->CloneFrustum(copy->m_location);
    return copy;
}

void VKCCamera::ZoomFovX(double angle) {
    const Imath::Frustumd before = m_frustum->GetImathFrustum();
    m_frustum->SetFovX(angle, 0);
    const Imath::Frustumd after = m_frustum->GetImathFrustum();
    // The old window width has to be read before SetFovX; a width going from 2 to 1 dollies by 2.
    m_location->Dolly((before.right() - before.left()) / (after.right() - after.left()));
}

void VKCCamera::ZoomFovY(double angle) {
    const Imath::Frustumd before = m_frustum->GetImathFrustum();
    m_frustum->SetFovY(angle, 0);
    const Imath::Frustumd after = m_frustum->GetImathFrustum();
    m_location->Dolly((before.top() - before.bottom()) / (after.top() - after.bottom()));
}

void VKCCamera::DollyZoom(double factor) {
    if (m_frustum->IsOrthographic() || factor == 1.0 || factor <= 0.0) return;
    const double d1 = m_location->GetTargetDistance();
    m_location->Dolly(factor);
    // Uses the measured distances: going from 10 to 5 scales the window by 2, so things at the
    // target keep their size.
    m_frustum->ScaleWindow(d1 / m_location->GetTargetDistance());
}

double VKCCamera::GetScaleAtPoint(const V3d& point) const {
    // The view looks down negative z, so a view z of -5 is a depth of 5.
    return m_frustum->GetScaleAtDepth(-m_location->WorldToView(point).z);
}

V3d VKCCamera::WorldToScreen(const V3d& point) const {
    V3d out;
    (m_location->GetViewMatrix() * m_frustum->GetProjectionMatrix()).multVecMatrix(point, out);
    return out;
}

V3d VKCCamera::ScreenToWorld(const V3d& point) const {
    V3d view, world;
    // Undoes WorldToScreen in reverse order, projection first and view second.
    InverseOrIdentity(m_frustum->GetProjectionMatrix()).multVecMatrix(point, view);
    InverseOrIdentity(m_location->GetViewMatrix()).multVecMatrix(view, world);
    return world;
}

bool VKCCamera::FitBox(const Imath::Box3d& box, double factor) {
    // An empty Imath box has min above max; it is refused before the camera is touched.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return false;
    const double s = factor * (box.max - box.min).length();
    const double l = m_frustum->GetUnitLeft(), r = m_frustum->GetUnitRight(), t = m_frustum->GetUnitTop(),
                 b = m_frustum->GetUnitBottom();
    // The shorter window side at unit distance decides. A 3 by 4 by 12 box has a diagonal of 13;
    // with factor 1 and a side of 0.5, d is 26.
    const double e = m_frustum->GetAspect() >= 1.0 ? t - b : r - l;
    const double d = s / e;
    const V3d position = (box.min + box.max) / 2.0 + m_location->GetBackAxis() * d;
    m_location->Move(position - m_location->GetPosition());
    m_location->SetTargetDistance(d);
    // Centres the window on the axis and keeps its size: -0.2 to 0.4 becomes -0.3 to 0.3.
    m_frustum->SetUnitWindow(-(r - l) / 2.0, (r - l) / 2.0, (t - b) / 2.0, -(t - b) / 2.0);
    m_frustum->SetNearFar(0.01 * s, 100.0 * s);
    return true;
}

VKDPresetCamera VKCCamera::ToPreset() const {
    VKDPresetCamera preset;
    preset.SetPosition(m_location->GetPosition());
    preset.SetRotation(m_location->GetRotation());
    preset.SetTargetDistance(m_location->GetTargetDistance());
    preset.SetUpGuide(m_location->GetUpGuide());
    preset.SetTwist(m_location->GetTwist());
    preset.SetFrustum(m_frustum->GetEffectiveFrustum());
    return preset;
}

void VKCCamera::FromPreset(const VKDPresetCamera& preset, uint32_t mode) {
    switch (mode) {
    case 0: ApplyPreset(preset); break;
    case 1: ApplyPresetLocation(preset); break;
    case 2: ApplyPresetKeepAspect(preset); break;
    case 3: ApplyPresetKeepProportions(preset); break;
    default: break;
    }
}

void VKCCamera::ApplyPreset(const VKDPresetCamera& preset) {
    const M44d m = VKDLocation(preset.GetPosition(), preset.GetRotation()).ToMatrix();
    m_location->SetMatrix(m);
    m_location->SetTargetDistance(preset.GetTargetDistance());
    // Needs the matrix and target distance set just above, since it reads both back from
    // m_location.
    m_location->SetTarget(preset.GetPosition() - m_location->GetBackAxis() * m_location->GetTargetDistance());
    m_location->SetUpGuide(preset.GetUpGuide());
    m_location->SetTwist(preset.GetTwist());
    m_frustum->SetFromImathFrustum(preset.GetFrustum());
}

void VKCCamera::ApplyPresetLocation(const VKDPresetCamera& preset) {
    const M44d m = VKDLocation(preset.GetPosition(), preset.GetRotation()).ToMatrix();
    m_location->SetAll(m, preset.GetTargetDistance(), preset.GetUpGuide(), preset.GetTwist());
}

void VKCCamera::ApplyPresetKeepAspect(const VKDPresetCamera& preset) {
    VKDPresetCamera adapted = preset;
    AdaptPresetAspect(*m_frustum, adapted);
    ApplyPreset(adapted);
}

void VKCCamera::ApplyPresetKeepProportions(const VKDPresetCamera& preset) {
    const double h = m_frustum->GetUnitTop() - m_frustum->GetUnitBottom();
    // Read before ApplyPreset replaces the window. Sides of -0.8 and 0.8 on a height of 1 become
    // -0.4 and 0.4 on a preset height of 0.5.
    const double kl = m_frustum->GetUnitLeft() / h, kr = m_frustum->GetUnitRight() / h;
    ApplyPreset(preset);
    const double h2 = m_frustum->GetUnitTop() - m_frustum->GetUnitBottom();
    m_frustum->SetUnitLeft(h2 * kl);
    m_frustum->SetUnitRight(h2 * kr);
}

std::shared_ptr<VKCCamera> CreateCamera() { return std::make_shared<VKCCamera>(); }

void AdaptPresetAspect(const VKCCameraFrustum& frustum, VKDPresetCamera& preset) {
    const Imath::Frustumd p = preset.GetFrustum();
    double n, f, l, r, t, b;
    int32_t mode;
    frustum.GetParameters(n, f, l, r, t, b, mode);
    const double pw = std::abs(p.right() - p.left()), ph = std::abs(p.top() - p.bottom());
    const double cw = std::abs(r - l), ch = std::abs(t - b);
    const double tiny = 0.00001;
    if (!(pw > tiny && ph > tiny && cw > tiny && ch > tiny)) return;
    // Keeps the preset's shorter side for the camera's shorter side. A 4 by 3 preset on a 16 by 9
    // camera gives u = 3/4 * 16/9 = 4/3 and v = 1, so the window becomes 5.33 by 3, which is 16 to
    // 9.
    const double u = (pw > ph ? ph / pw : 1.0) * (ch < cw ? cw / ch : 1.0);
    const double v = (pw > ph ? 1.0 : pw / ph) * (ch < cw ? 1.0 : ch / cw);
    preset.SetFrustum(Imath::Frustumd(p.nearPlane(), p.farPlane(), p.left() * u, p.right() * u, p.top() * v,
                                      p.bottom() * v, p.orthographic()));
}

} // namespace Velkor
