/*
 * Stores a handle's location in unscaled units and converts positions on the way in and out.
 * GetPosition and SetPosition ask Conversion for the owner's scale and origin at each call, so a
 * changed item scale alters the position answered without touching the stored one. Rotations and
 * whole matrices pass without conversion. The setters refuse values that are not finite and leave
 * the location as it was.
 */
#include "velkor/rig/VKCAnicon.h"

#include <cmath>

#include "velkor/core/VKIPlacement.h"
#include "velkor/rig/RyMath.h"

namespace Velkor {

namespace {

constexpr double kScaleTolerance = 0.00001;

} // namespace

VKCAnicon::~VKCAnicon() = default;

void VKCAnicon::Init(const char* name, const char* targetName, const VKDName& targetBone) {
    InitWithNodes(name, targetName, targetBone, nullptr, nullptr, 0);
}

void VKCAnicon::InitWithNodes(const char* name, const char* targetName, const VKDName& targetBone,
                              const char* firstNodeName, const char* secondNodeName, int32_t kind) {
    m_name = N3DCore::N3DString(name);
    m_targetName = N3DCore::N3DString(targetName);
    m_targetBone = targetBone;
    m_firstNodeName = N3DCore::N3DString(firstNodeName);
    m_secondNodeName = N3DCore::N3DString(secondNodeName);
    m_location = VKDLocation();
    m_kind = kind;
    for (float& r : m_reserved) r = 0.0f;
}

bool VKCAnicon::Conversion(double& scale, V3d& origin) const {
    if (!m_owner) return false;
    scale = GetHeldItemScale(m_owner->GetItem());
    // A scale near 1 needs no conversion, and one near 0 would make SetPosition divide by almost
    // nothing. The scale is already written at this point, so callers must go by the return value.
    if (std::fabs(1.0 - scale) < kScaleTolerance || std::fabs(scale) < kScaleTolerance) return false;
    const std::shared_ptr<VKIPlacement> placement = m_owner->GetPlacement();
    if (!placement) return false;
    const std::shared_ptr<VKIPlacement> parent = placement->GetParent();
    origin = parent ? parent->GetWorldLocation().GetPosition() : V3d(0.0, 0.0, 0.0);
    return true;
}

V3d VKCAnicon::GetPosition() const {
    double s = 1.0;
    V3d o;
    const V3d& stored = m_location.GetPosition();
    // With origin 10 and scale 2, a stored 13 is answered as 16, and SetPosition with 16 stores 13
    // again.
    return Conversion(s, o) ? o + (stored - o) * s : stored;
}

bool VKCAnicon::SetPosition(const V3d& position) {
    double s = 1.0;
    V3d o;
    const V3d stored = Conversion(s, o) ? o + (position - o) * (1.0 / s) : position;
    // The converted point is tested too, since dividing by a small scale can overflow a finite
    // input.
    if (!RySys::IsFinitePoint(position) || !RySys::IsFinitePoint(stored)) return false;
    m_location.SetPosition(stored);
    return true;
}

bool VKCAnicon::SetMatrix(const M44d& matrix) {
    if (!RySys::IsFiniteMatrix(matrix)) return false;
    m_location.SetFromMatrix(matrix);
    return true;
}

V3d VKCAnicon::GetRotation() const {
    const VKDEulerAngles a = m_location.GetRotationAngles();
    return V3d(a.x, a.y, a.z);
}

bool VKCAnicon::SetRotation(const V3d& angles) {
    if (!RySys::IsFinitePoint(angles)) return false;
    m_location.SetRotation(VKDRotation(VKDEulerAngles{angles.x, angles.y, angles.z}).Get());
    return true;
}

} // namespace Velkor
