/*
 * Builds a bone tree from stored nodes and resizes it when the shared scale record changes.
 * InitFromSource mirrors the nodes, and SetScaleRecord connects each bone to the record. A later
 * SetScale or SetBoneScales then signals the bones, and a bone whose scale vector changed places
 * its children at their stored positions times that vector, on both the posed and the rest
 * placement. The root also moves its own posed position. Since child positions start from the
 * source nodes, which are read and not written here, repeated changes do not add up.
 */
#include "velkor/core/VKCDeformBone.h"

#include <vector>

#include "velkor/core/VKDHumanoidNames.h"

namespace Velkor {

void VKCDeformScale::SetScale(double scale) {
    m_scale = scale;
    Changed();
}

void VKCDeformScale::SetBoneScales(const VKDBoneScaleMap& scales) {
    if (&scales != &m_boneScales) m_boneScales = scales;
    Changed();
}

V3d VKCDeformScale::GetBoneScale(const VKDName& name) const {
    const auto found = m_boneScales.find(name);
    if (found == m_boneScales.end()) return V3d(m_scale, m_scale, m_scale);
    // With an overall scale of 2, a bone entry of (1, 1.5, 1) gives (2, 3, 2).
    return V3d(m_scale * found->second.x, m_scale * found->second.y, m_scale * found->second.z);
}

// Every bone answers the change by moving its children: batched, each placement signals once.
void VKCDeformScale::Changed() {
    VKPlacementSignalBatch batch;
    m_changed();
}

VKDLocation VKCDeformBoneBase::GetWorldLocation() const {
    return m_placement ? m_placement->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCDeformBoneBase::GetModelLocation() const {
    const auto root = GetRoot();
    const auto rootPlacement = root ? root->GetPlacement() : nullptr;
    if (!m_placement || !rootPlacement) return VKDLocation();
    return m_placement->GetLocationRelativeTo(rootPlacement);
}

VKDLocation VKCDeformBoneBase::GetLocation() const {
    return m_placement ? m_placement->GetLocation() : VKDLocation();
}

VKDLocation VKCDeformBoneBase::GetRestWorldLocation() const {
    return m_rest ? m_rest->GetWorldLocation() : VKDLocation();
}

VKDLocation VKCDeformBoneBase::GetRestLocation() const { return m_rest ? m_rest->GetLocation() : VKDLocation(); }

void VKCDeformBoneBase::SetWorldLocation(const VKDLocation& location) {
    if (m_placement) m_placement->SetWorldLocation(location);
}

void VKCDeformBoneBase::SetModelLocation(const VKDLocation& location) {
    const auto root = GetRoot();
    const auto rootPlacement = root ? root->GetPlacement() : nullptr;
    if (m_placement && rootPlacement) m_placement->SetLocationRelativeTo(rootPlacement, location);
}

void VKCDeformBoneBase::SetLocation(const VKDLocation& location) {
    if (m_placement) m_placement->SetLocation(location);
}

void VKCDeformBoneBase::SetRestLocation(const VKDLocation& location) {
    if (m_rest) m_rest->SetLocation(location);
}

namespace {

// A new bone for a source child: placements chained to the parent's, the record passed on, the source's
// local location on both placements. Its own children are the caller's.
std::shared_ptr<VKCDeformBone> NewChildBone(const VKCDeformBone& parent, const std::shared_ptr<VKINode>& source) {
    auto posed = CreatePlacement();
    auto rest = CreatePlacement();
    posed->SetParent(parent.GetPlacement());
    rest->SetParent(parent.GetRestPlacement());
    auto child = std::make_shared<VKCDeformBone>(posed, rest);
    if (parent.GetScaleRecord()) child->SetScaleRecord(parent.GetScaleRecord());
    const VKDLocation location = source->GetLocation();
    posed->SetLocation(location);
    rest->SetLocation(location);
    return child;
}

} // namespace

VKCDeformBone::~VKCDeformBone() { m_scaleConnection.disconnect(); }

VKDName VKCDeformBone::GetName() const {
    return m_source ? m_source->GetName() : GetHumanoidBoneNameById(kRootGroupBone);
}

// Top-down and level by level: stored trees may be as deep as they are long. Each bone's placements get
// their location before any listener hangs on them, so building sends no signal through a subtree.
bool VKCDeformBone::InitFromSource(const std::shared_ptr<VKINode>& source) {
    if (!source) return false;
    m_source = source;
    // Every bone on this stack already has a non-null m_source, which the loop reads. The raw
    // pointers stay valid because each child is attached to its parent before it is pushed.
    std::vector<VKCDeformBone*> pending{this};
    while (!pending.empty()) {
        VKCDeformBone* bone = pending.back();
        pending.pop_back();
        // New children go after those the bone already has; the tail is then carried along in
        // last, so this walk runs once per bone.
        std::shared_ptr<VKINode> last = bone->GetFirstChild();
        while (last && last->GetNextSibling()) last = last->GetNextSibling();
        for (const auto& sourceChild : bone->m_source->GetChildren()) {
            if (!sourceChild) continue;
            auto child = NewChildBone(*bone, sourceChild);
            child->m_source = sourceChild;
            bone->AppendDetachedChild(child, last);
            last = child;
            pending.push_back(child.get());
        }
    }
    return true;
}

void VKCDeformBone::AddChildBone(const std::shared_ptr<VKINode>& sourceChild) {
    auto posed = CreatePlacement();
    auto rest = CreatePlacement();
    posed->SetParent(m_placement);
    rest->SetParent(m_rest);
    auto child = std::make_shared<VKCDeformBone>(posed, rest);
    if (m_scaleRecord) child->SetScaleRecord(m_scaleRecord);
    // An empty sourceChild ends here, before AddChild, so this bone's children stay as they were.
    if (!child->InitFromSource(sourceChild)) return;
    AddChild(child);
    const VKDLocation location = sourceChild->GetLocation();
    VKPlacementSignalBatch batch;
    posed->SetLocation(location);
    rest->SetLocation(location);
}

void VKCDeformBone::SetScaleRecord(const std::shared_ptr<VKCDeformScale>& record) {
    // Pre-order collected, handled in reverse: every bone after its whole subtree.
    std::vector<VKCDeformBone*> order;
    std::vector<VKCDeformBone*> pending{this};
    while (!pending.empty()) {
        VKCDeformBone* bone = pending.back();
        pending.pop_back();
        order.push_back(bone);
        for (auto c = bone->GetFirstChild(); c; c = c->GetNextSibling())
            if (auto* child = dynamic_cast<VKCDeformBone*>(c.get())) pending.push_back(child);
    }
    VKPlacementSignalBatch batch;
    // For a root with children A and B the stack gives the order root, B, A, so this reverse pass
    // handles A, B, then the root.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        VKCDeformBone* bone = *it;
        bone->m_scaleRecord = record;
        // The slot holds a raw bone pointer, so the connection must not outlive the bone or stay
        // on a former record. With an empty record the bone stays unconnected and ApplyScale
        // leaves positions as they are.
        bone->m_scaleConnection.disconnect();
        if (record) bone->m_scaleConnection = record->ConnectChanged([bone] { bone->ApplyScale(); });
        bone->ApplyScale();
    }
}

void VKCDeformBone::ScaleChildren(const V3d& v) {
    for (auto c = GetFirstChild(); c; c = c->GetNextSibling()) {
        auto* child = dynamic_cast<VKCDeformBone*>(c.get());
        if (!child) continue;
        VKDLocation current = child->GetLocation();
        VKDLocation stored = child->m_source ? child->m_source->GetLocation() : VKDLocation();
        const V3d& s = stored.GetPosition();
        // Multiplies the stored position, not the current one: a stored x of 10 goes to 20 at
        // scale 2 and to 30 at a later scale of 3, not to 60. A child without a source starts from
        // a default location.
        const V3d n(s.x * v.x, s.y * v.y, s.z * v.z);
        current.SetPosition(n);
        stored.SetPosition(n);
        child->SetLocation(current);
        child->SetRestLocation(stored);
    }
}

void VKCDeformBone::ApplyScale() {
    // The root ignores a tiny or non-positive overall scale; the rest of the skeleton does too, or it
    // would collapse below a root that kept its size.
    if (!m_scaleRecord || !(m_scaleRecord->GetScale() > kSmallestAppliedScale)) return;
    // The negated comparison above also turns away a NaN scale, so the vector is built only from
    // an overall scale that passed the limit.
    const V3d v = m_scaleRecord->GetBoneScale(GetName());
    // An unchanged vector moves nothing and sends no signal.
    if (!m_placement || v == m_appliedScale) return;
    ScaleChildren(v);
    // Stored before the signal, so a listener that asks for the applied scale gets the new vector.
    m_appliedScale = v;
    m_changed();
}

void VKCDeformBoneRoot::ApplyScale() {
    const auto& record = GetScaleRecord();
    if (!record) return;
    const double s = record->GetScale();
    if (!m_placement) return;
    if (s == m_appliedOverall || !(s > kSmallestAppliedScale)) return;
    VKDLocation location = GetLocation();
    // The position already carries the scale applied before, so only the ratio is added: going
    // from 2 to 3 multiplies by 1.5 and moves an x of 4 to 6. The divisor cannot be 0, since it
    // starts at 1 and takes only values above the smallest applied scale.
    location.ScalePosition(s / m_appliedOverall);
    SetLocation(location);
    VKCDeformBone::ApplyScale();
    m_appliedOverall = s;
}

std::shared_ptr<VKCDeformBoneRoot> CreateDeformBoneTree(const std::shared_ptr<VKINode>& sourceRoot,
                                                        const std::shared_ptr<VKIPlacement>& itemPlacement) {
    auto root = std::make_shared<VKCDeformBoneRoot>(itemPlacement, CreatePlacement());
    if (!root->InitFromSource(sourceRoot)) return nullptr;
    return root;
}

} // namespace Velkor
