#pragma once
// Nodes of a rig skeleton. Every node keeps three matrices that matter: world (in the skeleton's space),
// local (relative to its parent: world = local x parent's world) and global (world x the placement,
// written by Skeleton::PlaceNodes). The skeleton owns its nodes; parents and children only link them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "velkor/rig/RyObj.h"
#include "velkor/rig/SkeletonNodeDef.h"

namespace Velkor::RySys {

class Skeleton;
class SkeletonBone;
class SkeletonBoneQ;
class SkeletonOffset;
class SkeletonRotation;
class SkeletonMMDBone;

class SkeletonNode : public Ry3DObj {
public:
    explicit SkeletonNode(Skeleton* skeleton);
    ~SkeletonNode() override;
    SkeletonNode(const SkeletonNode&) = delete;
    SkeletonNode& operator=(const SkeletonNode&) = delete;

    // Null for a free node, one not made from a table row.
    const SkeletonNodeDef* GetDefinition() const { return m_definition; }
    void SetDefinition(const SkeletonNodeDef* definition) { m_definition = definition; }
    Skeleton* GetSkeleton() const { return m_skeleton; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    SkeletonNode* GetParent() const { return m_parent; }
    const std::vector<SkeletonNode*>& GetChildren() const { return m_children; }
    bool IsExcluded() const { return m_excluded != 0; }
    void SetExcluded(bool excluded) { m_excluded = excluded ? 1 : 0; }

    M44d& World() { return m_world; }
    M44d& Global() { return m_global; }
    M44d& Local() { return m_local; }
    M44d& Spare() { return m_spare; }
    M44d& SolverMatrix() { return m_solver; }
    const M44d& World() const { return m_world; }
    const M44d& Global() const { return m_global; }
    const M44d& Local() const { return m_local; }
    const M44d& Spare() const { return m_spare; }
    const M44d& SolverMatrix() const { return m_solver; }

    virtual bool IsBone() const { return false; }
    // Moves the node into another skeleton's list under a new parent, keeping its place in the scene.
    virtual void MoveToSkeleton(SkeletonNode* newParent, Skeleton* fromSkeleton, Skeleton* toSkeleton);
    // Re-links the node and recomputes the local matrix so that world stays where it was.
    virtual void SetParent(SkeletonNode* newParent);
    virtual V3d GetEndPosition() const;
    virtual M44d GetEndMatrix() const;
    virtual SkeletonBone* AsBone() { return nullptr; }
    virtual SkeletonBoneQ* AsBoneQ() { return nullptr; }
    virtual SkeletonOffset* AsOffset() { return nullptr; }
    // Every node of the offset classes, also those that do not answer AsOffset.
    virtual SkeletonOffset* AsOffsetFamily() { return nullptr; }
    virtual SkeletonRotation* AsRotation() { return nullptr; }
    virtual SkeletonMMDBone* AsMMDBone() { return nullptr; }

protected:
    // The shared first steps of MoveToSkeleton: hands the node from one list to the other and re-links
    // it; answers the local matrix that keeps the node's place, or null when there is no new parent.
    std::optional<M44d> MoveBetweenSkeletons(SkeletonNode* newParent, Skeleton* fromSkeleton, Skeleton* toSkeleton);

private:
    friend void AttachToParent(SkeletonNode* node, SkeletonNode* newParent);

    const SkeletonNodeDef* m_definition = nullptr;
    Skeleton* m_skeleton;
    int32_t m_kind = 0;
    SkeletonNode* m_parent = nullptr;
    std::vector<SkeletonNode*> m_children;
    uint8_t m_excluded = 0;
    M44d m_world;
    M44d m_global;
    M44d m_local;
    M44d m_spare;
    M44d m_solver;
};

class SkeletonRotation : public SkeletonNode {
public:
    using SkeletonNode::SkeletonNode;
    V3d GetRotation() const override { return m_rotation; }
    void SetRotation(const V3d& degrees) override { m_rotation = degrees; }
    SkeletonRotation* AsRotation() override { return this; }

private:
    V3d m_rotation{0.0, 0.0, 0.0};
};

// Its offset transform is the authoritative local transform: re-parenting rewrites it.
class SkeletonOffset : public SkeletonNode {
public:
    using SkeletonNode::SkeletonNode;
    RyTransformObj& OffsetTransform() { return m_offset; }
    const RyTransformObj& OffsetTransform() const { return m_offset; }

    void MoveToSkeleton(SkeletonNode* newParent, Skeleton* fromSkeleton, Skeleton* toSkeleton) override;
    // A null parent leaves the node as it is.
    void SetParent(SkeletonNode* newParent) override;
    SkeletonOffset* AsOffset() override { return this; }
    SkeletonOffset* AsOffsetFamily() override { return this; }

private:
    RyTransformObj m_offset;
};

// Lies along its local x axis; the tip is the origin + x axis x length.
class SkeletonBone : public SkeletonOffset {
public:
    using SkeletonOffset::SkeletonOffset;
    double GetLength() const { return m_length.Get(); }
    void SetLength(double length) { m_length.Set(length); }
    DoubleObj& Length() { return m_length; }

    bool IsBone() const override { return true; }
    V3d GetEndPosition() const override;
    M44d GetEndMatrix() const override;
    SkeletonBone* AsBone() override { return this; }

private:
    DoubleObj m_length{2.0};
};

class SkeletonBoneQ : public SkeletonBone {
public:
    using SkeletonBone::SkeletonBone;
    SkeletonBoneQ* AsBoneQ() override { return this; }
};

// The hand's finger bones: bones whose offset transform the skeleton's offset pass leaves alone.
class SkeletonBoneAdditional : public SkeletonBone {
public:
    using SkeletonBone::SkeletonBone;
    SkeletonOffset* AsOffset() override { return nullptr; }
};

class SkeletonRootAdditional : public SkeletonOffset {
public:
    using SkeletonOffset::SkeletonOffset;
    SkeletonOffset* AsOffset() override { return nullptr; }
};

class SkeletonMMDBone : public SkeletonOffset {
public:
    explicit SkeletonMMDBone(Skeleton* skeleton);
    SkeletonOffset* AsOffset() override { return nullptr; }
    SkeletonMMDBone* AsMMDBone() override { return this; }

    // Kept as data; nothing in the rig reads them yet.
    double axes[12];
    M44d blocks[4];
};

// A node of the row's kind, named after the row and resting where it says; not linked, not in a list.
std::unique_ptr<SkeletonNode> CreateSkeletonNode(Skeleton* skeleton, const SkeletonNodeDef& definition);
// Re-links the tree only; no matrix changes.
void AttachToParent(SkeletonNode* node, SkeletonNode* newParent);

} // namespace Velkor::RySys
