/*
 * Keeps the parent and child links of rig nodes in step with their matrices, and makes nodes from
 * table rows. Matrices act on row vectors, so a product reads from child to parent and row 3 holds
 * the position. Links change in AttachToParent; its callers then solve for the local matrix that
 * holds the node's place and rebuild world from it. Offset nodes also rewrite their offset
 * transform, from which local is recomposed. Only the moved node is recomputed, so its children's
 * matrices keep their old values.
 */
#include "velkor/rig/SkeletonNode.h"

#include <algorithm>

#include "velkor/rig/Skeleton.h"

namespace Velkor::RySys {

SkeletonNode::SkeletonNode(Skeleton* skeleton) : m_skeleton(skeleton) {}

SkeletonNode::~SkeletonNode() = default;

// Unlinking comes first, so attaching to the present parent again moves the node to the end of the
// child list instead of listing it twice. A null new parent leaves the node detached.
void AttachToParent(SkeletonNode* node, SkeletonNode* newParent) {
    if (!node) return;
    if (SkeletonNode* old = node->m_parent) {
        auto& siblings = old->m_children;
        const auto it = std::find(siblings.begin(), siblings.end(), node);
        if (it != siblings.end()) siblings.erase(it);
    }
    node->m_parent = newParent;
    if (newParent) newParent->m_children.push_back(node);
}

void SkeletonNode::SetParent(SkeletonNode* newParent) {
    AttachToParent(this, newParent);
    if (!newParent) return;
    m_local = m_world * InverseOrIdentity(newParent->World());
    m_world = m_local * newParent->World();
}

std::optional<M44d> SkeletonNode::MoveBetweenSkeletons(SkeletonNode* newParent, Skeleton* fromSkeleton,
                                                       Skeleton* toSkeleton) {
    const M44d a = fromSkeleton ? fromSkeleton->GetMatrix() : M44d();
    const M44d b = toSkeleton ? toSkeleton->GetMatrix() : M44d();
    if (fromSkeleton && toSkeleton) {
        // The unique_ptr owns the node between the two lists, so it is not destroyed on the way.
        if (std::unique_ptr<SkeletonNode> owned = fromSkeleton->RemoveNode(this))
            toSkeleton->AppendNode(std::move(owned));
        m_skeleton = toSkeleton;
    }
    AttachToParent(this, newParent);
    if (!newParent) return std::nullopt;
    // Both placements count, since each world matrix is relative to its own skeleton. Along one
    // axis, world 5 placed at 10 is 15 in the scene; a new parent at 3 placed at 4 is 7, so local
    // becomes 8, and 8 + 3 + 4 is 15 again.
    return (m_world * a) * InverseOrIdentity(newParent->World() * b);
}

void SkeletonNode::MoveToSkeleton(SkeletonNode* newParent, Skeleton* fromSkeleton, Skeleton* toSkeleton) {
    const auto local = MoveBetweenSkeletons(newParent, fromSkeleton, toSkeleton);
    if (!local) return;
    m_local = *local;
    m_world = m_local * newParent->World();
}

V3d SkeletonNode::GetEndPosition() const { return V3d(m_world[3][0], m_world[3][1], m_world[3][2]); }

M44d SkeletonNode::GetEndMatrix() const { return m_world; }

void SkeletonOffset::SetParent(SkeletonNode* newParent) {
    if (!newParent) return;
    AttachToParent(this, newParent);
    m_offset.SetMatrix(World() * InverseOrIdentity(newParent->World()));
    // Recomposing drops any shear of the relative matrix.
    Local() = m_offset.UpdateMatrix();
    World() = Local() * newParent->World();
}

void SkeletonOffset::MoveToSkeleton(SkeletonNode* newParent, Skeleton* fromSkeleton, Skeleton* toSkeleton) {
    const auto local = MoveBetweenSkeletons(newParent, fromSkeleton, toSkeleton);
    // Unlike in SetParent, a null parent has by now detached the node; its offset transform and
    // matrices stay unwritten.
    if (!local) return;
    const M44d& l = *local;
    m_offset.Scale().Set(V3d(V3d(l[0][0], l[0][1], l[0][2]).length(), V3d(l[1][0], l[1][1], l[1][2]).length(),
                             V3d(l[2][0], l[2][1], l[2][2]).length()));
    m_offset.Rotation().Set(EulerDegreesFromMatrix(l));
    m_offset.Translation().Set(V3d(l[3][0], l[3][1], l[3][2]));
    Local() = m_offset.UpdateMatrix();
    World() = Local() * newParent->World();
}

V3d SkeletonBone::GetEndPosition() const {
    const M44d& w = World();
    // Row 0 is not normalised, so world scale stretches the bone: origin (1, 0, 0), row 0 (0, 2,
    // 0) and length 3 put the tip at (1, 6, 0).
    return V3d(w[3][0], w[3][1], w[3][2]) + V3d(w[0][0], w[0][1], w[0][2]) * GetLength();
}

M44d SkeletonBone::GetEndMatrix() const {
    M44d m = World();
    const V3d tip = GetEndPosition();
    m[3][0] = tip.x;
    m[3][1] = tip.y;
    m[3][2] = tip.z;
    return m;
}

SkeletonMMDBone::SkeletonMMDBone(Skeleton* skeleton)
    : SkeletonOffset(skeleton), axes{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0} {}

std::unique_ptr<SkeletonNode> CreateSkeletonNode(Skeleton* skeleton, const SkeletonNodeDef& definition) {
    std::unique_ptr<SkeletonNode> node;
    switch (definition.kind) {
    case 2: node = std::make_unique<SkeletonRotation>(skeleton); break;
    case 4: node = std::make_unique<SkeletonBone>(skeleton); break;
    case 5: node = std::make_unique<SkeletonBoneQ>(skeleton); break;
    case 6: node = std::make_unique<SkeletonRootAdditional>(skeleton); break;
    case 7: node = std::make_unique<SkeletonBoneAdditional>(skeleton); break;
    case 8: node = std::make_unique<SkeletonOffset>(skeleton); break;
    case 10: node = std::make_unique<SkeletonMMDBone>(skeleton); break;
    default: node = std::make_unique<SkeletonNode>(skeleton); break;
    }
    // The node keeps this pointer, so the definition must outlive it.
    node->SetDefinition(&definition);
    node->SetName(definition.name);
    node->SetKind(definition.kind);
    const V3d& r = definition.rotation;
    M44d& local = node->Local();
    EulerToMatrix(local, r.x * kDegreesToRadians, r.y * kDegreesToRadians, r.z * kDegreesToRadians);
    local[3][0] = definition.offset.x;
    local[3][1] = definition.offset.y;
    local[3][2] = definition.offset.z;
    node->SetRotation(r);
    if (SkeletonBone* bone = node->AsBone()) bone->SetLength(definition.length);
    return node;
}

} // namespace Velkor::RySys
