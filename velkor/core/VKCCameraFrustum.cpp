/*
 * Keeps a perspective window on the near plane and converts it between stored, unit and view
 * values. View setters multiply by SetterFactor to reach unit values, and unit setters multiply by
 * near to reach stored edges, so both projection modes share one window. In orthographic mode the
 * target distance is read from the shared location at each call, so a change of that distance
 * alters the orthographic extent without any call here.
 */
#include "velkor/core/VKCCameraFrustum.h"

#include <algorithm>
#include <cmath>

namespace Velkor {

// The copy reads its target distance from the location passed in, so its orthographic extents
// follow that location, not the source's.
std::shared_ptr<VKCCameraFrustum> VKCCameraFrustum::CloneFrustum(
    const std::shared_ptr<VKCCameraLocation>& location) const {
    auto copy = std::make_shared<VKCCameraFrustum>(location);
    copy->m_frustum = m_frustum;
    copy->m_orthographic = m_orthographic;
    return copy;
}

// Inverse of ViewFactor: at target distance 500, a view width of 400 becomes a unit width of 0.8.
// Below kMinimumDistance the factor is 1, which avoids dividing by zero.
double VKCCameraFrustum::SetterFactor() const {
    return IsOrthographicMode() && TargetDistance() >= VKCCameraLocation::kMinimumDistance ? 1.0 / TargetDistance()
                                                                                           : 1.0;
}

void VKCCameraFrustum::SetEdge(int edge, double value) {
    double l = m_frustum.left(), r = m_frustum.right(), t = m_frustum.top(), b = m_frustum.bottom();
    (edge == 0 ? l : edge == 1 ? r : edge == 2 ? t : b) = value;
    m_frustum.set(GetNear(), GetFar(), l, r, t, b, false);
}

// Edges scale about the view axis, so the shape is kept but an off-centre window's offset grows or
// shrinks too. Factors of 0 or less would collapse or mirror the window and are ignored.
void VKCCameraFrustum::ScaleWindow(double factor) {
    if (factor == 1.0 || factor <= 0.0) return;
    m_frustum.set(GetNear(), GetFar(), m_frustum.left() * factor, m_frustum.right() * factor,
                  m_frustum.top() * factor, m_frustum.bottom() * factor, false);
}

double VKCCameraFrustum::GetFovX() const { return 2.0 * std::atan((GetUnitRight() - GetUnitLeft()) / 2.0); }

double VKCCameraFrustum::GetFovY() const { return 2.0 * std::atan((GetUnitTop() - GetUnitBottom()) / 2.0); }

// Edges are given as stored, without the target distance even in orthographic mode, so
// SetParameters can take them back unchanged.
void VKCCameraFrustum::GetParameters(double& nearPlane, double& farPlane, double& left, double& right, double& top,
                                     double& bottom, int32_t& mode) const {
    nearPlane = GetNear();
    farPlane = GetFar();
    left = m_frustum.left();
    right = m_frustum.right();
    top = m_frustum.top();
    bottom = m_frustum.bottom();
    mode = m_orthographic;
}

void VKCCameraFrustum::SetAspect(double ratio, int32_t adjustHorizontal) {
    if (ratio <= 0.0) ratio = 1e-6;
    const double w = m_frustum.right() - m_frustum.left(), h = m_frustum.top() - m_frustum.bottom();
    // A floor for the divisors below, in proportion to near, so that a window without extent does
    // not divide by zero.
    const double m = GetNear() * 1e-6;
    double l = m_frustum.left(), r = m_frustum.right(), t = m_frustum.top(), b = m_frustum.bottom();
    if (adjustHorizontal) {
        // For a 0.8 by 0.6 window and ratio 2, k is 1.2 / 0.8 = 1.5: the width becomes 1.2 and the
        // height stays.
        const double k = ratio * h / std::max(m, w);
        l *= k;
        r *= k;
    } else {
        // For the same window and ratio, k is 0.8 / 1.2, so the height drops from 0.6 to 0.4.
        const double k = w / (ratio * std::max(h, m));
        t *= k;
        b *= k;
    }
    SetParameters(GetNear(), GetFar(), l, r, t, b, m_orthographic);
}

void VKCCameraFrustum::SetFovX(double angle, int32_t symmetric) { SetFov(angle, symmetric, true); }

void VKCCameraFrustum::SetFovY(double angle, int32_t symmetric) { SetFov(angle, symmetric, false); }

void VKCCameraFrustum::SetFov(double angle, int32_t symmetric, bool horizontal) {
    if (symmetric) {
        // The angle left at 0 tells SetPerspective to derive that axis from the aspect. It refuses
        // angles of 0 or less, so those change nothing.
        SetPerspective(GetNear(), GetFar(), horizontal ? angle : 0.0, horizontal ? 0.0 : angle, GetAspect());
        return;
    }
    // Preserve the window's shape and its offset; a zero-extent window becomes a centred one.
    const double l = GetUnitLeft(), r = GetUnitRight(), t = GetUnitTop(), b = GetUnitBottom();
    const double d = horizontal ? r - l : t - b;
    const double half = std::tan(angle / 2.0);
    if (d != 0.0) {
        // One factor serves both axes. A unit width of 0.8 set to 90 degrees has half = 1 and o =
        // 2.5, giving a width of 2.
        const double o = 2.0 * half / d;
        SetUnitWindow(l * o, r * o, t * o, b * o);
    } else if (horizontal) {
        SetUnitWindow(-half, half, t, b);
    } else {
        SetUnitWindow(l, r, half, -half);
    }
}

void VKCCameraFrustum::SetViewWidth(double width, int32_t symmetric) {
    if (width < 0.0) return;
    const double l = GetViewLeft(), r = GetViewRight(), t = GetViewTop(), b = GetViewBottom();
    const double w = r - l, h = t - b;
    if (symmetric) {
        // The height below comes from the current ratio, so extents that round to zero as floats
        // are refused.
        if (float(w) == 0.0f || float(h) == 0.0f) return;
        const double m = width * h / (2.0 * w);
        SetViewWindow(-width / 2.0, width / 2.0, m, -m);
    } else if (w == 0.0) {
        SetViewWindow(-width / 2.0, width / 2.0, t, b);
    } else {
        const double k = width / w;
        SetViewWindow(l * k, r * k, t * k, b * k);
    }
}

void VKCCameraFrustum::SetViewHeight(double height, int32_t symmetric) {
    // Unlike SetViewWidth, which accepts 0, a height of 0 is refused.
    if (height <= 0.0) return;
    const double l = GetViewLeft(), r = GetViewRight(), t = GetViewTop(), b = GetViewBottom();
    const double w = r - l, h = t - b;
    if (symmetric) {
        if (float(w) == 0.0f || float(h) == 0.0f) return;
        const double o = height * w / (2.0 * h);
        SetViewWindow(-o, o, height / 2.0, -height / 2.0);
    } else if (h == 0.0) {
        SetViewWindow(l, r, height / 2.0, -height / 2.0);
    } else {
        const double k = height / h;
        SetViewWindow(l * k, r * k, t * k, b * k);
    }
}

void VKCCameraFrustum::SetUnitWindow(double left, double right, double top, double bottom) {
    const double n = GetNear();
    m_frustum.set(n, GetFar(), left * n, right * n, top * n, bottom * n, false);
}

void VKCCameraFrustum::SetViewWindow(double left, double right, double top, double bottom) {
    const double k = SetterFactor();
    SetUnitWindow(left * k, right * k, top * k, bottom * k);
}

void VKCCameraFrustum::SetNearFar(double nearPlane, double farPlane) {
    nearPlane = std::max(nearPlane, VKCCameraLocation::kMinimumDistance);
    if (farPlane - nearPlane < VKCCameraLocation::kMinimumDistance)
        farPlane = nearPlane + VKCCameraLocation::kMinimumDistance;
    // The stored frustum is flagged perspective, so Imath rescales the window with near and the
    // field of view holds: near 1 to 2 turns an edge of 0.4 into 0.8.
    m_frustum.modifyNearAndFar(nearPlane, farPlane);
}

void VKCCameraFrustum::SetPerspective(double nearPlane, double farPlane, double fovx, double fovy, double aspect) {
    // Passes only when one angle is positive and the other exactly 0, with a positive aspect and 0
    // < near < far. The projection mode is not touched.
    if ((fovx != 0.0 && fovy != 0.0) || (fovx <= 0.0 && fovy <= 0.0) || aspect <= 0.0 || nearPlane <= 0.0 ||
        nearPlane >= farPlane)
        return;
    m_frustum.set(nearPlane, farPlane, fovx, fovy, aspect);
}

void VKCCameraFrustum::SetParameters(double nearPlane, double farPlane, double left, double right, double top,
                                     double bottom, int32_t mode) {
    m_frustum.set(nearPlane, farPlane, left, right, top, bottom, false);
    m_orthographic = mode;
}

M44d VKCCameraFrustum::GetProjectionMatrix() const {
    // Imath's Exc variant throws on a degenerate window, whereas the orthographic branch below
    // substitutes values.
    if (!IsOrthographicMode()) return m_frustum.projectionMatrixExc();
    // Scales near-plane edges out to the target distance: an edge of 0.4 at near 1 and distance
    // 500 becomes 200.
    const double s = TargetDistance() / GetNear();
    const double l = s * m_frustum.left(), r = s * m_frustum.right(), t = s * m_frustum.top(),
                 b = s * m_frustum.bottom();
    const double w = r - l, h = t - b, d = GetFar() - GetNear();
    M44d m(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    m[0][0] = w <= 0.0 ? 1.0 : 2.0 / w;
    m[1][1] = h <= 0.0 ? 1.0 : 2.0 / h;
    m[2][2] = -2.0 / d;
    m[3][0] = w <= 0.0 ? 0.0 : -(l + r) / w;
    m[3][1] = h <= 0.0 ? 0.0 : -(t + b) / h;
    // With m[2][2], this maps z = -near to -1 and z = -far to 1. Offsets sit in row 3 because
    // points are row vectors.
    m[3][2] = -(GetNear() + GetFar()) / d;
    m[3][3] = 1.0;
    return m;
}

// The reciprocal of the visible width: near 1, width 0.8 and depth 500 show 400 units, giving
// 0.0025. Orthographic mode ignores the depth, and a product of 0 or less yields a large fixed
// scale instead of a division by zero.
double VKCCameraFrustum::GetScaleAtDepth(double depth) const {
    const double width = m_frustum.right() - m_frustum.left();
    const double c = IsOrthographicMode() ? TargetDistance() * width : width * depth;
    return c <= 0.0 ? 1000000.0 : GetNear() / c;
}

// Takes a point in camera axes; multVecMatrix also divides by w, which gives the perspective
// foreshortening.
V3d VKCCameraFrustum::Project(const V3d& point) const {
    V3d out;
    GetProjectionMatrix().multVecMatrix(point, out);
    return out;
}

Imath::Frustumd VKCCameraFrustum::GetImathFrustum() const {
    Imath::Frustumd f = m_frustum;
    f.setOrthographic(IsOrthographicMode());
    return f;
}

Imath::Frustumd VKCCameraFrustum::GetEffectiveFrustum() const {
    if (!IsOrthographicMode()) return m_frustum;
    if (float(GetNear()) == 0.0f) return Imath::Frustumd(0.1, 1000.0, -1.0, 1.0, 1.0, -1.0, false);
    const double k = TargetDistance() / GetNear();
    return Imath::Frustumd(GetNear(), GetFar(), m_frustum.left() * k, m_frustum.right() * k, m_frustum.top() * k,
                           m_frustum.bottom() * k, true);
}

int32_t VKCCameraFrustum::SetFromImathFrustum(const Imath::Frustumd& f) {
    if (!f.orthographic()) {
        SetParameters(f.nearPlane(), f.farPlane(), f.left(), f.right(), f.top(), f.bottom(), 0);
        return 1;
    }
    if (float(TargetDistance()) == 0.0f) return 0;
    // Undoes the scaling of GetEffectiveFrustum: an edge of 200 at near 1 and distance 500 is
    // stored as 0.4. The target distance must therefore be set before an orthographic frustum is
    // loaded.
    const double k = f.nearPlane() / TargetDistance();
    SetParameters(f.nearPlane(), f.farPlane(), f.left() * k, f.right() * k, f.top() * k, f.bottom() * k, 1);
    return 1;
}

} // namespace Velkor
