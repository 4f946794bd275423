#include "velkor/core/VKCRotPosConstraint.h"

#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKINode.h"

namespace Velkor {

VKCRotPosConstraint::VKCRotPosConstraint(const std::shared_ptr<VKIPlacement>& target,
                                         const std::shared_ptr<VKIPlacement>& reference)
    : m_target(target), m_reference(reference) {
    if (m_reference) m_connections[0] = m_reference->ConnectChanged([this] { Apply(); });
    if (m_target) m_connections[1] = m_target->ConnectChanged([this] { Apply(); });
}

VKCRotPosConstraint::~VKCRotPosConstraint() {
    m_connections[0].disconnect();
    m_connections[1].disconnect();
}

void VKCRotPosConstraint::SetReference(const std::shared_ptr<VKIPlacement>& reference) {
    if (!m_target || !reference) return;
    m_reference = reference;
    m_connections[0].disconnect();
    m_connections[0] = m_reference->ConnectChanged([this] { Apply(); });
    Apply();
}

void VKCRotPosConstraint::SetPosition(const V3d& position) {
    if (!m_target) return;
    m_location.SetPosition(position);
    Apply();
}

void VKCRotPosConstraint::SetRotation(const VKDRotation& rotation) {
    if (!m_target) return;
    m_location.SetRotation(rotation.Get());
    Apply();
}

void VKCRotPosConstraint::SetLocation(const VKDLocation& location) {
    if (!m_target) return;
    m_location = location;
    Apply();
}

void VKCRotPosConstraint::Apply() {
    if (!m_target) return;
    // The target's own signal calls back in here once; a placement does not resend while sending.
    if (m_target->GetLocationRelativeTo(m_reference) == m_location) return;
    m_target->SetLocationRelativeTo(m_reference, m_location);
}

std::shared_ptr<VKCRotPosConstraint> CreateRotPosConstraint(const std::shared_ptr<VKIPlacement>& target,
                                                            const std::shared_ptr<VKIPlacement>& reference) {
    if (!target || !reference) return nullptr;
    return std::make_shared<VKCRotPosConstraint>(target, reference);
}

VKDNodeAttachInfo ResolveAttachInfoAtBone(const std::shared_ptr<const VKINode>& bone, const VKDAttachInfo& info) {
    VKDNodeAttachInfo result;
    if (!bone) return result;
    const auto parent = bone->GetParent();
    if (!parent) return result;
    const V3d v = bone->GetLocation().GetPosition();
    const double t = info.GetRatio(), s = info.GetScale();
    result.SetPosition(info.GetOffsetPosition() * s + v * t);
    result.SetRotation(info.GetOffsetRotation());
    result.SetScale(s);
    result.nodeName = parent->GetName();
    return result;
}

VKDNodeAttachInfo ResolveAttachInfo(const std::shared_ptr<const VKI3DItem>& item, const VKDAttachInfo& info) {
    if (!item) return VKDNodeAttachInfo();
    const auto bone = FindTreeNodeById(item->GetBoneRootNode(), info.boneName);
    return ResolveAttachInfoAtBone(bone, info);
}

} // namespace Velkor
