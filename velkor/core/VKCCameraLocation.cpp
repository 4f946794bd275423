/*
 * Keeps a camera's position, rotation, target, up guide, twist and target distance in step as one
 * of them changes. Setters that move the position or target, or change the guide or twist, rebuild
 * the rotation through AimAtTarget. Setters that supply a rotation go through TurnAboutTarget or
 * derive the target from the back axis, and several then read the twist back from the up guide.
 * Matrices hold the right, up and back axes as rows, so a factor on the left turns about the
 * camera's own axes and one on the right about world axes.
 */
#include "velkor/core/VKCCameraLocation.h"

#include <algorithm>
#include <cmath>

namespace Velkor {

namespace {

M33d RotZ(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return M33d(c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0);
}

M33d RotX(double b) {
    const double c = std::cos(b), s = std::sin(b);
    return M33d(1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c);
}

V3d Row(const M33d& m, int i) { return V3d(m[i][0], m[i][1], m[i][2]); }

// A zero vector comes back unchanged instead of becoming NaN.
V3d Normalized(const V3d& v) {
    const double length = v.length();
    return length == 0.0 ? v : v / length;
}

// Non-finite input is refused whole and the location keeps what it had: taken, NaN would spread to every
// axis of the view.
bool Finite(double v) { return std::isfinite(v); }
bool Finite(const V3d& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quatd& q) { return Finite(q.r) && Finite(q.v); }
template <class M>
bool FiniteRows(const M& m, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!Finite(m[i][j])) return false;
    return true;
}

// Half a turn more, brought back into range for input within [-pi, pi]: 2 becomes 5.14 and then
// -1.14.
double FlipTwist(double twist) {
    twist += M_PI;
    return twist > M_PI ? twist - 2.0 * M_PI : twist;
}

} // namespace

VKCCameraLocation::VKCCameraLocation() {
    m_location.SetPosition(V3d(100.0, 200.0, 500.0));
    // Also fills in the target distance, which is still 0 at this point.
    AimAtTarget();
}

std::shared_ptr<VKICameraLocation> VKCCameraLocation::Clone() const { return CloneLocation(); }

V3d VKCCameraLocation::Axis(int row) const { return Row(GetRotationMatrix(), row); }

// The two branches mirror each other because fmod keeps the sign of its dividend. For 4,
// fmod(7.14, 6.28) is 0.86, and less pi that gives -2.28, which is 4 - 2 pi.
double VKCCameraLocation::FoldAngle(double angle) {
    if (angle > M_PI) return std::fmod(angle + M_PI, 2.0 * M_PI) - M_PI;
    if (angle < -M_PI) return std::fmod(angle - M_PI, 2.0 * M_PI) + M_PI;
    return angle;
}

void VKCCameraLocation::ComputeViewBasis(V3d& back, V3d& right) {
    const V3d d = m_location.GetPosition() - m_target;
    const double n = d.length();
    // A side effect callers rely on: the distance is refreshed from the current position and
    // target, and may be below the minimum until they correct it.
    m_targetDistance = n;
    // With position and target equal there is no direction to take, so the current back axis
    // stays.
    back = n != 0.0 ? d / n : GetBackAxis();
    right = m_upGuide.cross(back);
    if (right.length() < kMinimumDistance) {
        // The up guide lies along the view: any axis across it will do.
        if (std::abs(back.z) > std::abs(back.x))
            right = V3d(back.y * back.y + back.z * back.z, -back.x * back.y, -back.x * back.z);
        else
            right = V3d(back.y, -back.x, 0.0);
    }
    right = Normalized(right);
}

void VKCCameraLocation::AimAtTarget() {
    V3d back, right;
    ComputeViewBasis(back, right);
    // The twist turns the level right axis about the back axis; up then follows from the cross
    // product, so the three rows stay perpendicular.
    const Quatd twist(std::cos(m_twist / 2.0), Normalized(back) * std::sin(m_twist / 2.0));
    const V3d r = VKDRotation::RotateVector(twist, right);
    const V3d u = back.cross(r);
    const M33d m(r.x, r.y, r.z, u.x, u.y, u.z, back.x, back.y, back.z);
    m_location.SetRotation(VKDRotation(m).Get());
}

// Inverse of the twist in AimAtTarget: for a twist t the guide's parts along right and up are in
// the ratio sin t to cos t, so atan2 returns t.
void VKCCameraLocation::UpdateTwistFromUpGuide() {
    m_twist = std::atan2(m_upGuide.dot(GetRightAxis()), m_upGuide.dot(GetUpAxis()));
}

void VKCCameraLocation::TurnAboutTarget(const Quatd& rotation) {
    // The pivot is the target in camera axes, so m_targetDistance must be current before this
    // call. m_target itself is not written.
    m_location.SetRotationAboutPivot(rotation, V3d(0.0, 0.0, -m_targetDistance));
}

void VKCCameraLocation::SetAll(const M44d& m, double distance, const V3d& upGuide, double twist) {
    if (!FiniteRows(m, 4) || !Finite(distance) || !Finite(upGuide) || !Finite(twist)) return;
    m_location.SetFromMatrix(m);
    m_targetDistance = std::max(distance, kMinimumDistance);
    // Needs the new matrix in place, since both the position and the back axis are read from it.
    m_target = m_location.GetPosition() - GetBackAxis() * m_targetDistance;
    m_upGuide = upGuide;
    m_twist = twist;
}

void VKCCameraLocation::SetPosition(const V3d& position) {
    if (!Finite(position)) return;
    m_location.SetPosition(position);
    AimAtTarget();
    // Too close to the target, the camera is backed off along its axis and the target stays put.
    // SetTarget does the reverse and pushes the target away.
    if (m_targetDistance < kMinimumDistance) {
        m_targetDistance = kMinimumDistance;
        m_location.SetPosition(m_target + GetBackAxis() * kMinimumDistance);
    }
}

void VKCCameraLocation::SetRotation(const Quatd& rotation) {
    if (!Finite(rotation)) return;
    TurnAboutTarget(VKDRotation(rotation).Get());
    UpdateTwistFromUpGuide();
}

void VKCCameraLocation::SetRotationMatrix(const M33d& rotation) {
    if (!FiniteRows(rotation, 3)) return;
    TurnAboutTarget(VKDRotation(rotation).Get());
    UpdateTwistFromUpGuide();
}

void VKCCameraLocation::SetMatrix(const M44d& m) {
    if (!FiniteRows(m, 4)) return;
    m_location.SetFromMatrix(m);
    // The distance is kept, so the target moves to lie in front of the new pose.
    m_target = m_location.GetPosition() - GetBackAxis() * m_targetDistance;
    UpdateTwistFromUpGuide();
}

void VKCCameraLocation::SetTarget(const V3d& target) {
    if (!Finite(target)) return;
    m_targetDistance = (target - m_location.GetPosition()).length();
    m_target = target;
    AimAtTarget();
    if (m_targetDistance < kMinimumDistance) {
        m_targetDistance = kMinimumDistance;
        m_target = m_location.GetPosition() - GetBackAxis() * kMinimumDistance;
    }
}

void VKCCameraLocation::SetUpGuide(const V3d& upGuide) {
    if (!Finite(upGuide)) return;
    // A zero guide has no direction and is replaced by +Y.
    m_upGuide = upGuide.length() == 0.0 ? V3d(0.0, 1.0, 0.0) : Normalized(upGuide);
    AimAtTarget();
}

void VKCCameraLocation::SetTwist(double twist) {
    if (!Finite(twist)) return;
    m_twist = FoldAngle(twist);
    AimAtTarget();
}

void VKCCameraLocation::SetViewDirection(const V3d& direction) {
    if (!Finite(direction)) return;
    // The length of the direction counts: a vector of length 2 doubles the target distance, and a
    // unit vector keeps it. AimAtTarget then stores the resulting distance.
    V3d p = direction * m_targetDistance;
    const double length = p.length();
    if (length == 0.0) return;
    if (length < kMinimumDistance) p *= kMinimumDistance / length;
    m_target = m_location.GetPosition() + p;
    AimAtTarget();
}

// The camera stays where it is and the target slides along the view axis, so no new aim is needed.
void VKCCameraLocation::SetTargetDistance(double distance) {
    if (!Finite(distance)) return;
    distance = std::max(distance, kMinimumDistance);
    m_target = m_location.GetPosition() - GetBackAxis() * distance;
    m_targetDistance = distance;
}

M33d VKCCameraLocation::UpGuideFrame() const {
    Quatd q;
    q.setRotation(V3d(0.0, 1.0, 0.0), m_upGuide);
    return q.toMatrix33();
}

void VKCCameraLocation::SetAngles(const VKDEulerAngles& angles) {
    if (!Finite(V3d(angles.x, angles.y, angles.z))) return;
    const double e = angles.x, a = angles.y;
    const double ce = std::cos(e), se = std::sin(e), ca = std::cos(a), sa = std::sin(a);
    const M33d ex(1.0, 0.0, 0.0, 0.0, ce, -se, 0.0, se, ce);
    const M33d ey(ca, 0.0, -sa, 0.0, 1.0, 0.0, sa, 0.0, ca);
    // Read from the right: the up guide's frame, azimuth about the guide, elevation, then twist.
    // An elevation of pi/6 gives the back axis a part of 0.5 along a unit guide, so at distance 10
    // the camera is 5 above the target.
    const M33d r = RotZ(angles.z) * ex * ey * UpGuideFrame();
    TurnAboutTarget(VKDRotation(r).Get());
    m_twist = FoldAngle(angles.z);
}

void VKCCameraLocation::SetLookAt(const V3d& position, const V3d& target, const V3d& upGuide, double twist) {
    if (!Finite(position) || !Finite(target) || !Finite(upGuide) || !Finite(twist)) return;
    // Guide, twist and target must be stored first, because SetPosition aims with them.
    m_upGuide = upGuide;
    m_twist = twist;
    m_target = target;
    SetPosition(position);
    // Coinciding points: SetPosition has pushed them apart along the kept axis; the target stays on it.
    if ((position - target).length() < kMinimumDistance)
        m_target = m_location.GetPosition() - GetBackAxis() * m_targetDistance;
}

// Camera and target shift together, so distance and rotation hold.
void VKCCameraLocation::Move(const V3d& v) {
    if (!Finite(v)) return;
    m_location.SetPosition(m_location.GetPosition() + v);
    m_target += v;
}

// The target stays fixed and the camera moves along its axis: 0.5 halves the distance, down to the
// minimum.
void VKCCameraLocation::Dolly(double factor) {
    if (factor == 1.0 || factor <= 0.0 || !Finite(factor)) return;
    m_targetDistance = std::max(m_targetDistance * factor, kMinimumDistance);
    m_location.SetPosition(m_target + GetBackAxis() * m_targetDistance);
}

VKDEulerAngles VKCCameraLocation::ComputeAngles(bool keepTwist) const {
    const M33d u = UpGuideFrame();
    const M33d r = RotZ(-m_twist) * GetRotationMatrix();
    V3d r0 = Row(r, 0);
    const V3d r2 = Row(r, 2);
    VKDEulerAngles result;
    result.z = m_twist;
    const bool upsideDown = m_upGuide.dot(Row(r, 1)) < 0.0;
    if (!keepTwist && upsideDown) {
        // Half a turn of twist negates right and up but not back, so the same pose is described
        // with an elevation within a quarter turn.
        result.z = FlipTwist(m_twist);
        r0 = -r0;
    }
    // Rounding can push the product just past 1, where asin would return NaN.
    double e = std::asin(std::clamp(m_upGuide.dot(r2), -1.0, 1.0));
    // Keeping the twist, the elevation must pass the pole instead: 0.5 becomes pi - 0.5, about
    // 2.64.
    if (keepTwist && upsideDown) e = e > 0.0 ? M_PI - e : -M_PI - e;
    result.x = e;
    // Azimuth is taken from the right axis because it stays usable when the view runs along the
    // guide, where the back axis has no horizontal part.
    result.y = std::atan2(-r0.dot(Row(u, 2)), r0.dot(Row(u, 0)));
    return result;
}

void VKCCameraLocation::OrbitAboutTarget(double yaw, double pitch, bool limited) {
    if (!Finite(yaw) || !Finite(pitch)) return;
    M33d r = RotZ(-m_twist) * GetRotationMatrix();
    if (limited) {
        if (m_upGuide.dot(Row(r, 1)) < 0.0) {
            // Twist and rows flip together, so the pose is unchanged when the twist is applied
            // again below.
            m_twist = FlipTwist(m_twist);
            for (int row = 0; row < 2; ++row)
                for (int j = 0; j < 3; ++j) r[row][j] = -r[row][j];
        }
        const double p = std::atan2(-m_upGuide.dot(Row(r, 2)), m_upGuide.dot(Row(r, 1)));
        const double low = -M_PI / 2.0 + kMinimumDistance, high = M_PI / 2.0 - kMinimumDistance;
        // Stops just short of the poles. At p = 1.5 a pitch of 0.2 would reach 1.7, so it is cut
        // to about 0.07.
        if (p + pitch < low || p + pitch > high) pitch = pitch >= 0.0 ? high - p : low - p;
    }
    // Pitch turns about the camera's untwisted right axis and yaw about the world-space guide. The
    // twist goes back on last, so it does not tilt either axis.
    r = RotX(pitch) * r;
    const Quatd q(std::cos(yaw / 2.0), Normalized(m_upGuide) * std::sin(yaw / 2.0));
    r = r * q.toMatrix33();
    r = RotZ(m_twist) * r;
    TurnAboutTarget(VKDRotation(r).Get());
}

// Changes only the stored twist; the rotation stays as it is.
void VKCCameraLocation::FixUpsideDownTwist() {
    const M33d r = RotZ(-m_twist) * GetRotationMatrix();
    if (m_upGuide.dot(Row(r, 1)) < 0.0) m_twist = FlipTwist(m_twist);
}

// The view looks down -Z, so points ahead of the camera get a negative z.
V3d VKCCameraLocation::WorldToView(const V3d& point) const {
    V3d out;
    GetViewMatrix().multVecMatrix(point, out);
    return out;
}

} // namespace Velkor
