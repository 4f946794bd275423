/*
 * Keeps a camera as position, target, up, roll and frustum, and derives its distance and axes from
 * them in UpdateAxes, which has to follow any change to the first four. Orbiting, dollying and
 * framing read those derived values, while the view and projection matrices are built afresh on
 * each request. Angles are in radians, the eye looks down its negative z axis, and points are row
 * vectors, so the view is multiplied before the projection.
 */
#include "n3dcore/scene/N3DCamera.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <Imath/ImathMatrixAlgo.h>

namespace N3DCore {

namespace {

constexpr float kPi = 3.1415927410125732f;

// Imath's normalisation leaves a zero vector zero.
V3f Normalised(const V3f& v) { return v.normalized(); }

float LargestComponent(const V3f& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// The unit vector along v, zero for a zero or infinite one. Scaled by its largest component first: the
// squared length of a vector longer than about 1.8e19 overflows, and the cross products of a far camera
// would lose their axes with it.
V3f Direction(const V3f& v) {
    const float m = LargestComponent(v);
    if (!(m > 0.0f) || !std::isfinite(m)) return V3f(0.0f);
    return Normalised(v / m);
}

// Scales like Direction: (3e20, 4e20, 0) gives 4e20 * 1.25 = 5e20, though its squared length would
// overflow. A zero vector gives 0, an infinite one infinity.
float Length(const V3f& v) {
    const float m = LargestComponent(v);
    return m > 0.0f && std::isfinite(m) ? m * (v / m).length() : m;
}

Quatf AxisAngle(const V3f& axis, float angle) {
    Quatf q;
    q.setAxisAngle(axis, angle);
    return q;
}

V3f Rotated(const V3f& v, const Quatf& q) { return v * q; }

float Blend(float a, float b, float u, float t) { return u * a + t * b; }

V3f Blend(const V3f& a, const V3f& b, float u, float t) { return u * a + t * b; }

} // namespace

M44f MakeLookAtMatrix(const V3f& eye, const V3f& target, const V3f& up) {
    // Unit vectors before each cross product, whatever the distance.
    const V3f z = Direction(eye - target);
    V3f x = Direction(Direction(up) % z);
    // An up vector that is zero or parallel to the line of sight leaves no cross product, so the
    // world x axis serves as right.
    if (!(x.length() > 0.0f)) x = V3f(1.0f, 0.0f, 0.0f);
    const V3f y = Direction(z % x);
    return M44f(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -(x ^ eye), -(y ^ eye), -(z ^ eye),
                1.0f);
}

Quatf SlerpQuat(const Quatf& q1, const Quatf& q2In, float t, bool shortest) {
    if (t == 0.0f) return q1;
    if (t == 1.0f) return q2In;
    Quatf q2 = q2In;
    float c = q1 ^ q2;
    // q and -q are the same rotation; flipping one when the dot product is negative takes the
    // shorter arc between them.
    if (c < 0.0f && shortest) {
        q2 = -q2;
        c = -c;
    }
    // Rounding can carry the dot product of unit quaternions just past 1, where acos returns NaN.
    c = std::clamp(c, -1.0f, 1.0f);
    const float theta = std::acos(c);
    const float s = std::sin(theta);
    // Equal rotations give s = 0, which must not be divided by.
    if (std::fabs(s) < 1e-8f) return q1;
    const float a = std::sin((1.0f - t) * theta), b = std::sin(t * theta);
    const Quatf r((a * q1.r + b * q2.r) / s, (a * q1.v + b * q2.v) / s);
    return r.normalized();
}

N3DCamera::N3DCamera() { UpdateAxes(); }

void N3DCamera::UpdateAxes() {
    const V3f view = target - position;
    distance = Length(view);
    m_viewDirection = Direction(view);
    m_baseRight = Direction(m_viewDirection % Direction(up));
    if (!(m_baseRight.length() > 0.0f)) m_baseRight = V3f(1.0f, 0.0f, 0.0f);
    m_baseUp = Direction(m_baseRight % m_viewDirection);
    m_rightAxis = m_baseRight;
    m_upAxis = m_baseUp;
    // Roll turns just the final axes; the base pair stays level with up.
    if (roll != 0.0f) {
        const Quatf q = AxisAngle(m_viewDirection, -roll);
        m_rightAxis = Rotated(m_baseRight, q);
        m_upAxis = Rotated(m_baseUp, q);
    }
}

void N3DCamera::SetLookAt(const V3f& eye, const V3f& lookAt, const V3f& upVector) {
    position = eye;
    target = lookAt;
    up = upVector;
    UpdateAxes();
}

void N3DCamera::SetRoll(float value) {
    roll = value;
    UpdateAxes();
}

void N3DCamera::SetViewport(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
}

void N3DCamera::SetViewportMargins(int32_t x, int32_t y) {
    m_marginX = x;
    m_marginY = y;
}

void N3DCamera::SetFrustum(float nearPlane, float farPlane, float left, float right, float top, float bottom,
                           bool ortho) {
    frustum.set(nearPlane, farPlane, left, right, top, bottom, ortho);
}

void N3DCamera::SetPerspective(float nearPlane, float farPlane, float fovx, float fovy, float aspect) {
    // Imath throws when fovx and fovy are both nonzero: one is given, the other left 0 and derived
    // through aspect.
    frustum.setExc(nearPlane, farPlane, fovx, fovy, aspect);
    frustum.setOrthographic(false);
}

// For a perspective frustum Imath also rescales the four sides to the new near plane, so the field
// of view is kept.
void N3DCamera::SetNearFar(float nearPlane, float farPlane) { frustum.modifyNearAndFar(nearPlane, farPlane); }

M44f N3DCamera::GetViewMatrix() const {
    const M44f look = MakeLookAtMatrix(position, target, up);
    if (roll == 0.0f) return look;
    M44f r;
    r.rotate(V3f(0.0f, 0.0f, -roll));
    return look * r;
}

// Throws for a degenerate frustum; ProjectPoint lets that through, while Unproject and FrameBox
// catch it.
M44f N3DCamera::GetProjectionMatrix() const { return frustum.projectionMatrixExc(); }

V3f N3DCamera::WorldToEye(const V3f& p) const {
    V3f e;
    GetViewMatrix().multVecMatrix(p, e);
    return e;
}

V3f N3DCamera::ProjectPoint(const V3f& p) const {
    V3f n;
    GetProjectionMatrix().multVecMatrix(WorldToEye(p), n);
    return n;
}

V3f N3DCamera::WorldToScreen(const V3f& p) const {
    const V3f n = ProjectPoint(p);
    return V3f((n.x * 0.5f + 0.5f) * float(m_width), (0.5f - n.y * 0.5f) * float(m_height), n.z);
}

V3f N3DCamera::Unproject(const V3f& ndc) const {
    M44f projection;
    try {
        projection = GetProjectionMatrix();
    } catch (const std::exception&) {
        return ndc;
    }
    // The projection is undone first, then the view. A degenerate frustum has already returned ndc
    // unchanged.
    const M44f m = projection.inverse(false) * GetViewMatrix().inverse(false);
    V3f w;
    m.multVecMatrix(ndc, w);
    return w;
}

V3f N3DCamera::ScreenToWorld(const V3f& s) const {
    return Unproject(V3f((s.x / float(m_width) - 0.5f) * 2.0f, (s.y / float(m_height) - 0.5f) * -2.0f, s.z));
}

float N3DCamera::GetPixelsPerUnit(float depth) const {
    if (frustum.orthographic()) return float(m_width) / (frustum.right() - frustum.left());
    const float n = frustum.nearPlane();
    // The full horizontal angle, treated below as centred on the view axis. With near 1 and sides
    // at -1 and 1 it is 90 degrees, so 800 pixels at depth 10 give 800 / 20 = 40 per unit.
    const float a = std::atan2(frustum.right(), n) - std::atan2(frustum.left(), n);
    return float(m_width) / (2.0f * depth * std::tan(a / 2.0f));
}

float N3DCamera::GetPixelsPerUnitAtPoint(const V3f& p) const { return GetPixelsPerUnit(-WorldToEye(p).z); }

void N3DCamera::Translate(const V3f& d) {
    position += d;
    target += d;
    UpdateAxes();
}

void N3DCamera::OrbitAbout(float yaw, float pitch, const V3f& centre) {
    // The up vector as a unit: a longer one would take the angle to it out of acos's range, and one too
    // long to square would turn the orbit's axis into nothing.
    const V3f u = Direction(up);
    // The angle from up to the line of sight, which pitch may bring no closer than 0.01 to either
    // pole, where the right axis would be lost. For a level view alpha is about 1.571, so pitch
    // stays within about -1.561 and 1.561.
    const float alpha = std::acos(std::clamp(m_viewDirection ^ u, -1.0f, 1.0f));
    if (pitch > 0.0f) {
        pitch = std::min(pitch, alpha - 0.01f);
    } else {
        pitch = std::max(pitch, alpha - kPi + 0.01f);
    }
    // A roll past a quarter turn reverses the right axis, so a positive turn about it tilts away
    // from up. Changing the sign keeps the limits above valid.
    if ((m_rightAxis ^ (m_viewDirection % u)) < 0.0f) pitch = -pitch;
    const Quatf q = AxisAngle(m_rightAxis, pitch) * AxisAngle(u, yaw);
    position = centre + Rotated(position - centre, q);
    target = centre + Rotated(target - centre, q);
    UpdateAxes();
}

void N3DCamera::Orbit(float yaw, float pitch) { OrbitAbout(yaw, pitch, target); }

void N3DCamera::Dolly(float factor) {
    if (factor == 0.0f) return;
    // Distance does not change sizes in a parallel projection, so the frustum is scaled instead.
    if (frustum.orthographic()) {
        ZoomFrustum(factor);
        return;
    }
    const float d = std::clamp(factor * distance, 0.1f, 1e8f);
    position = target - d * m_viewDirection;
    UpdateAxes();
}

bool N3DCamera::ZoomFrustum(float factor) {
    if (factor == 1.0f) return true;
    const float l = frustum.left() * factor, r = frustum.right() * factor;
    const float t = frustum.top() * factor, b = frustum.bottom() * factor;
    const float w = r - l, h = t - b;
    const float small = std::min(w, h), large = std::max(w, h);
    if (frustum.orthographic()) {
        if (small < 0.01f || large > 1e8f) return false;
    } else {
        const float n = frustum.nearPlane();
        // Limits on side over near distance, which is 2 * tan(angle / 2): with near 1, a side of 2
        // means 90 degrees, and factor 0.5 narrows it to about 53. A refused zoom leaves the
        // frustum as it was.
        const float lo = 2.0f * std::tan(minimumFieldOfView / 2.0f), hi = 2.0f * std::tan(maximumFieldOfView / 2.0f);
        if (small / n < lo || large / n > hi) return false;
    }
    frustum.set(frustum.nearPlane(), frustum.farPlane(), l, r, t, b, frustum.orthographic());
    UpdateAxes();
    return true;
}

namespace {

// The least extent framed: a point (or a box of no size) is framed as a box this wide.
constexpr float kSmallestFramedExtent = 1e-3f;

bool IsFinite(const V3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

bool N3DCamera::FrameBox(const Box3f& box, float factor) {
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return false;
    // Framed on a copy: a box that gives no usable view leaves this camera as it was.
    N3DCamera c(*this);
    const V3f shift = (box.min + box.max) / 2.0f - c.target;
    c.position += shift;
    c.target += shift;
    c.UpdateAxes();
    float extent = (box.max - box.min).length() * factor;
    // The negated test replaces a NaN extent as well as a small one.
    if (!(extent >= kSmallestFramedExtent)) extent = kSmallestFramedExtent;
    const float nearPlane = extent * 0.01f, farPlane = extent * 100.0f;
    const float aspect = c.frustum.aspect();
    if (c.frustum.orthographic()) {
        // The shorter side spans the extent: aspect 2 and extent 10 give half sizes 10 and 5,
        // aspect 0.5 gives 5 and 10.
        const float halfWidth = aspect > 1.0f ? aspect * extent / 2.0f : extent / 2.0f;
        const float halfHeight = aspect > 1.0f ? extent / 2.0f : extent / (2.0f * aspect);
        c.position = c.target - 50.0f * extent * c.m_viewDirection;
        c.frustum.set(nearPlane, farPlane, -halfWidth, halfWidth, halfHeight, -halfHeight, true);
    } else {
        const float s = aspect > 1.0f ? c.frustum.top() - c.frustum.bottom() : c.frustum.right() - c.frustum.left();
        // extent * near / s is the distance at which the extent fills the shorter side s, and the
        // added half extent clears the front of the box: near 1, s = 2 and extent 10 give 10.
        // SetNearFar keeps the near / s ratio, so the fit holds.
        c.position = c.target - extent * (c.frustum.nearPlane() / s + 0.5f) * c.m_viewDirection;
        c.SetNearFar(nearPlane, farPlane);
    }
    c.UpdateAxes();
    // Far from the origin a small box's offset can be lost to rounding, leaving position equal to
    // target and no view direction.
    const Imath::Frustumf& f = c.frustum;
    if (!IsFinite(c.position) || !IsFinite(c.target) || !std::isfinite(f.nearPlane()) ||
        !std::isfinite(f.farPlane()) || !(f.nearPlane() > 0.0f) || !(f.nearPlane() < f.farPlane()) ||
        c.position == c.target)
        return false;
    try {
        const M44f projection = c.GetProjectionMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (!std::isfinite(projection[i][j])) return false;
    } catch (const std::domain_error&) {
        return false;
    }
    *this = c;
    return true;
}

N3DCamera N3DCamera::Interpolate(const N3DCamera& other, float t, bool slerp) const {
    if (t == 0.0f) return *this;
    if (t == 1.0f) return other;
    const N3DCamera& a = *this;
    const N3DCamera& b = other;
    // Starting from a copy leaves whatever is not blended below, such as the viewport margins, as
    // this camera's.
    N3DCamera c(a);
    const float u = 1.0f - t;
    c.roll = Blend(a.roll, b.roll, u, t);
    if (!slerp) {
        c.position = Blend(a.position, b.position, u, t);
        c.target = Blend(a.target, b.target, u, t);
        c.up = Blend(a.up, b.up, u, t);
    } else {
        // Roll is left out of both rotations because it is blended separately above; including it
        // would count it twice.
        const Quatf qa = Imath::extractQuat(MakeLookAtMatrix(a.position, a.target, a.up));
        const Quatf qb = Imath::extractQuat(MakeLookAtMatrix(b.position, b.target, b.up));
        const Imath::M33f r = SlerpQuat(qa, qb, t, true).toMatrix33();
        c.target = Blend(a.target, b.target, u, t);
        const float d = Blend(a.distance, b.distance, u, t);
        // The columns of r are the camera's axes in the world, and column 2 points from target to
        // eye. Rebuilding the position from a blended distance swings the eye around the target
        // instead of cutting straight across.
        c.position = c.target + d * V3f(r[0][2], r[1][2], r[2][2]);
        c.up = V3f(r[0][1], r[1][1], r[2][1]);
    }
    c.m_width = int32_t(std::round(Blend(float(a.m_width), float(b.m_width), u, t)));
    c.m_height = int32_t(std::round(Blend(float(a.m_height), float(b.m_height), u, t)));
    const Imath::Frustumf& fa = a.frustum;
    const Imath::Frustumf& fb = b.frustum;
    // The kind of projection cannot be blended, so it switches at t = 0.5 while the planes change
    // gradually.
    c.frustum.set(Blend(fa.nearPlane(), fb.nearPlane(), u, t), Blend(fa.farPlane(), fb.farPlane(), u, t),
                  Blend(fa.left(), fb.left(), u, t), Blend(fa.right(), fb.right(), u, t),
                  Blend(fa.top(), fb.top(), u, t), Blend(fa.bottom(), fb.bottom(), u, t),
                  t < 0.5f ? fa.orthographic() : fb.orthographic());
    c.UpdateAxes();
    return c;
}

} // namespace N3DCore
