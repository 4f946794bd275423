/*
 * Carries points between the skirt frame, the world and simulation space with row-vector matrices,
 * the leftmost factor acting first. CreateSkirtPlacement hangs the frame under the hips and calls
 * Bind, which fixes the rest offset. Update must then follow a change of frame or scale before
 * ToSkirt is used, because ToSkirt reads the stored matrix.
 */
#include "velkor/physics/VKCSkirtPlacement.h"

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

namespace {

constexpr double kToSimulation = 1.0 / SkirtScale;

M44d SkirtUniformScale(double k) {
    M44d m;
    m[0][0] = m[1][1] = m[2][2] = k;
    return m;
}

// Scales all sixteen entries, w included; multVecMatrix divides by w, so for points the factor
// cancels.
M44d SkirtScaled(double k, const M44d& m) {
    M44d r = m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] *= k;
    return r;
}

} // namespace

VKCSkirtPlacement::VKCSkirtPlacement(const std::shared_ptr<VKIPlacement>& framePlacement) : m_frame(framePlacement) {
    const VKDLocation world = m_frame ? m_frame->GetWorldLocation() : VKDLocation();
    m_simulation = world.ToMatrix() * SkirtUniformScale(kToSimulation);
}

M44d VKCSkirtPlacement::FrameMatrix(const std::shared_ptr<VKIPlacement>& placement) const {
    const auto parent = placement->GetParent();
    VKDLocation parentWorld = parent ? parent->GetWorldLocation() : VKDLocation();
    // With scale 2, a parent at 20 counts as 10.
    parentWorld.ScalePosition(1.0 / m_scale);
    return placement->GetLocation().Compose(parentWorld).ToMatrix();
}

void VKCSkirtPlacement::Bind() {
    if (!m_frame) return;
    // For a rigid frame at scale 1 this is diag(1, 1, 1, 10): rotation rows keep unit length and
    // the reduction sits in w.
    m_offset = SkirtScaled(SkirtScale, InverseOrIdentity(FrameMatrix(m_frame)) * m_simulation);
}

void VKCSkirtPlacement::Update() {
    if (!m_frame || !m_frame->GetParent()) return;
    m_simulation = SkirtScaled(kToSimulation, FrameMatrix(m_frame) * m_offset);
}

VKDLocation VKCSkirtPlacement::GetSimulationLocation(const std::shared_ptr<VKIPlacement>& placement) const {
    if (!placement || !placement->GetParent()) return VKDLocation();
    VKDLocation location(FrameMatrix(placement) * m_offset);
    // The translation is still in model lengths here, so the position alone is reduced.
    location.ScalePosition(kToSimulation);
    return location;
}

V3d VKCSkirtPlacement::ToWorld(const V3d& point) const {
    const auto parent = m_frame ? m_frame->GetParent() : nullptr;
    if (!parent) return point;
    V3d out;
    (m_frame->GetLocation().ToMatrix() * SkirtUniformScale(m_scale) * parent->GetWorldLocation().ToMatrix())
        .multVecMatrix(point, out);
    return out;
}

V3d VKCSkirtPlacement::ToSkirt(const V3d& point) const {
    V3d out;
    InverseOrIdentity(m_simulation).multVecMatrix(point, out);
    return out;
}

double VKCSkirtPlacement::GroundValue(double height) const {
    V3d out;
    // Height 5 at scale 2 gives y = 10 over w = 10, so 1.
    m_offset.multVecMatrix(V3d(0.0, m_scale * height, 0.0), out);
    return out.y;
}

std::shared_ptr<VKCSkirtPlacement> CreateSkirtPlacement(const std::shared_ptr<VKIDeformItem>& item) {
    if (!item) return nullptr;
    const auto hips = FindNodeById(item->GetBoneRootNode(), GetHumanoidBoneNameById(kHipsBone));
    const auto bonePlacement = hips ? hips->GetPlacement() : nullptr;
    if (!bonePlacement) return nullptr;
    auto frame = CreatePlacement();
    frame->SetParent(bonePlacement);
    // Comes before the constructor, which reads this world location for the matrix Bind uses.
    frame->SetWorldLocation(item->GetWorldLocation());
    auto placement = std::make_shared<VKCSkirtPlacement>(frame);
    placement->Bind();
    return placement;
}

} // namespace Velkor
