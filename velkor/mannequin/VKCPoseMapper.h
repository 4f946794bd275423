#pragma once
// The pose mapper of an Nnb item: its tree of bone-group pairs, both skeletons' rest matrices, the
// tables that relate bones of one side to the other, and the two rotation tables a transfer fills.
#include <map>
#include <memory>
#include <vector>

#include "velkor/core/VKIBoneMappingInfo.h"
#include "velkor/mannequin/VKCNnbBoneGroupPair.h"
#include "velkor/mannequin/VKCNnbBoneTreeManager.h"
#include "velkor/mannequin/VKIPoseMapper.h"

namespace Velkor {

using NnbRotationMap = std::map<NnbBonePtr, M33d, std::owner_less<NnbBonePtr>>;

class VKCPoseMapper final : public VKIPoseMapper, public std::enable_shared_from_this<VKCPoseMapper> {
public:
    explicit VKCPoseMapper(const VKIBoneMappingInfo& mappingInfo);
    ~VKCPoseMapper() override;

    bool Setup(const BonePtr& sourceRoot, const BonePtr& destinationRoot) override;
    // Scales the tree to the character's height, fits chains and limb roots when asked, copies the branches
    // no chain covers and aligns root and hips. A tree without a measurable height is left alone.
    bool FitSourceSkeleton(const BonePtr& tree, int32_t fitChains) override;
    // The same, updating the branches the first fitting copied instead of copying them again. Like the first
    // fit, it measures both skeletons as they stand: the caller puts them in the turns they had then.
    bool RefitSourceSkeleton(const BonePtr& tree, int32_t fitChains) override;
    void MapPoseToDestination() override;
    bool MapPoseToSource(const BonePtr& root) override;
    int32_t GetAnchorMode() const override { return m_anchorMode; }
    void SetAnchorMode(int32_t mode) override { m_anchorMode = mode; }
    void RegisterBone(const BonePtr& bone) override { m_registeredBones.push_back(bone); }
    void ClearRegisteredBones() override { m_registeredBones.clear(); }
    bool IsAddedBone(const BonePtr& destinationBone) const override;
    bool IsDestinationChainEnd(const BonePtr& bone) const override;
    BonePtr GetNearestSourceBone(const BonePtr& destinationBone) const override;
    BonePtr GetFollowingSourceBone(const BonePtr& destinationBone) const override;
    BonePtr GetNearestDestinationBone(const BonePtr& sourceBone) const override;
    BonePtr GetFollowingDestinationBone(const BonePtr& sourceBone) const override;
    bool ComputeBoneTransform(const VKDName& name, double scale, const BonePtr& unused, V3d& position,
                              M33d& rotation) override;
    bool ComputeBoneMatrix(const VKDName& name, double scale, const M44d& in, const BonePtr& unused, M44d& out,
                           double translationScale) override;
    bool ComputeInverseBoneMatrix(const VKDName& name, double scale, M44d& out, const M44d& in,
                                  double divisor) override;

    // Services of the pairs.
    double GetTolerance() const noexcept { return m_tolerance; }
    double GetToleranceSquared() const noexcept { return m_tolerance * m_tolerance; }
    void SetHipsPair(const VKCNnbBoneGroupPair::Ptr& pair) { m_hipsPair = pair; }
    // Side 0 source, 1 destination: by identifier, else by slot-0 text, pre-order.
    BonePtr FindBone(const VKDName& name, int side) const;
    // Leave the output alone when the name has no entry.
    bool GetRestMatrix(const VKDName& name, M44d& out, int side) const;
    bool GetRestRotation(const VKDName& name, M33d& out, int side) const;
    void AddChainEnd(const BonePtr& bone, int side) { (side == 0 ? m_srcChainEnds : m_dstChainEnds).insert(bone); }
    void SetDestinationRotation(const BonePtr& bone, const M33d& rotation) {
        m_dstRotations[bone] = rotation;
        m_dstSet.insert(bone);
    }
    void SetSourceRotation(const BonePtr& bone, const M33d& rotation) {
        m_srcRotations[bone] = rotation;
        m_srcSet.insert(bone);
    }

    bool HasSkeletons() const noexcept { return m_srcRoot && m_dstRoot; }
    // The bone of the tree with the name's identifier, pre-order; empty for an empty tree.
    static BonePtr FindCounterpart(const BonePtr& tree, const VKDName& name) { return FindIn(tree, name, false); }
    // A source bone's place in a tree being fitted: the bone itself when the tree is the source skeleton,
    // which may hold copies of character bones under the same names; in another tree the first of its name.
    BonePtr CounterpartIn(const BonePtr& tree, const BonePtr& sourceBone) const;
    // The extent in Y of the trunk and left-leg chains of the side; not finite without such chains.
    double MeasureSkeletonHeight(int side) const;
    // The destination bones between the destination root and the hips pair's chains, in pre-order.
    void CollectTrunkBones();
    // Fitting's record of the destination bones it copied into the source skeleton.
    void AddAddedBone(const BonePtr& destinationBone, const BonePtr& copy, bool isBranchTop);

    // For inspection.
    const VKCNnbBoneGroupPair::Ptr& GetGroupRoot() const noexcept { return m_groupRoot; }
    const VKCNnbBoneGroupPair::Ptr& GetHipsPair() const noexcept { return m_hipsPair; }
    double GetSkeletonHeight() const noexcept { return m_skeletonHeight; }
    const NnbBoneSet& GetChainBones(int side) const noexcept { return side == 0 ? m_srcChainBones : m_dstChainBones; }
    const NnbBoneSet& GetChainEnds(int side) const noexcept { return side == 0 ? m_srcChainEnds : m_dstChainEnds; }
    const NnbBoneSet& GetSourceLeaves() const noexcept { return m_srcLeaves; }
    const std::vector<BonePtr>& GetTrunkBones() const noexcept { return m_trunkBones; }
    const NnbRotationMap& GetDestinationRotations() const noexcept { return m_dstRotations; }
    const NnbRotationMap& GetSourceRotations() const noexcept { return m_srcRotations; }
    const std::vector<BonePtr>& GetRegisteredBones() const noexcept { return m_registeredBones; }

private:
    class FirstByName;

    bool ScaleAndFitChains(const BonePtr& tree, int32_t fitChains);
    void StartFromRest(const BonePtr& tree);
    bool AlignSidePair(const BonePtr& tree, uint32_t left, uint32_t right);
    bool CopyUncoveredBranches(const BonePtr& tree);
    bool CopyBranch(const BonePtr& tree, const BonePtr& top);
    bool CopyBone(const BonePtr& tree, const BonePtr& bone, bool top);
    // The source bone the hips pair's chain starts at.
    BonePtr SourceHips() const;
    bool UpdateCopiedBranches(const BonePtr& tree);
    bool AlignRootAndHips(const BonePtr& tree);
    static void StartRotations(NnbRotationMap& rotations, NnbBoneSet& set);
    static void WriteRotations(const BonePtr& root, const NnbRotationMap& rotations, const NnbBoneSet& set);
    static BonePtr FindIn(const BonePtr& root, const VKDName& name, bool byText);

    BonePtr m_srcRoot;
    BonePtr m_dstRoot;
    VKCNnbBoneGroupPair::Ptr m_groupRoot;
    VKCRestMatrixTable m_srcRest;
    VKCRestMatrixTable m_dstRest;
    NnbBoneSet m_srcChainBones;
    NnbBoneSet m_dstChainBones;
    NnbBoneSet m_srcChainEnds;
    NnbBoneSet m_dstChainEnds;
    NnbBoneSet m_srcLeaves;
    NnbBoneMap m_nearestSource;
    NnbBoneMap m_followingSource;
    NnbBoneMap m_nearestDestination;
    NnbBoneMap m_followingDestination;
    std::vector<BonePtr> m_registeredBones;
    VKCNnbBoneGroupPair::Ptr m_hipsPair;
    // In the destination tree's pre-order, so that the first is the same on every run.
    std::vector<BonePtr> m_trunkBones;
    NnbBoneMap m_addedBones;
    NnbBoneSet m_addedRoots;
    // The fitted tree's bones with the local offsets they had before its first fit, and its height then.
    BonePtr m_restTree;
    std::vector<std::pair<BonePtr, V3d>> m_restPositions;
    double m_restHeight = 0.0;
    // The names of a fitted tree that is not the source skeleton, for the length of a fit.
    std::unique_ptr<FirstByName> m_treeIndex;
    // Both skeletons' names while set-up binds the chains.
    std::unique_ptr<FirstByName> m_setupIndex[2];
    NnbRotationMap m_dstRotations;
    NnbRotationMap m_srcRotations;
    // The bones a transfer gave a rotation; only they are written back, so that a bone no chain covers
    // keeps its local rotation and follows its parent.
    NnbBoneSet m_dstSet;
    NnbBoneSet m_srcSet;
    int32_t m_anchorMode = 0;
    double m_skeletonHeight = 0.0;
    double m_tolerance = 0.0;
};

} // namespace Velkor
