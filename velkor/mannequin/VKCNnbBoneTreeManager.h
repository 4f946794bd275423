#pragma once
// The bone tree manager of an Nnb item: relates the item's own (source) skeleton and the character's
// (destination) skeleton through the character's bone mapping information. Every table is built once,
// by the constructor; the manager is read-only afterwards.
//
// Bone kinds of the lookups: 0 the nearest bone along the paired chain, 1 the following one, 2 the
// end of the chain; any other kind finds nothing. The interface's slots take kind 0.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKIBoneMappingInfo.h"
#include "velkor/core/VKIBoneTreeManager.h"

namespace Velkor {

// One side (0 source, 1 destination) of a bone-group pair as a run of bones: the anchor (the parent of
// the first named bone) and one bone per name, each the child of the one before; their rest matrices; a
// length per segment (at least 0.1) and a parameter per bone from 0 at the anchor to exactly 1.
struct VKDBoneChain {
    std::vector<VKDName> names;
    std::vector<std::shared_ptr<VKINode>> bones;
    // The bones' places in their skeleton, which order them in the manager's tables.
    std::vector<uint32_t> ranks;
    std::vector<M44d> restMatrices;
    std::vector<double> lengths;
    std::vector<double> parameters;
};

// Rest matrices of one skeleton by bone name: the first entry of an identifier wins; a lookup by
// identifier falls back on the first entry of the same slot-0 text, in load order.
class VKCRestMatrixTable {
public:
    // With generatedRootsAsRootGroup a generated root name stands for "root_group_".
    void Load(const std::vector<VKDNameMatrix>& list, bool generatedRootsAsRootGroup);
    // Leaves out alone when the name is not found.
    bool Lookup(const VKDName& name, M44d& out) const;

private:
    std::vector<VKDNameMatrix> m_entries;
    std::unordered_map<VKDName, size_t, VKDNameHash> m_byName;
};

// Scale factors within 0.01 of 1 and shear factors within 0.01 of 0: a rest matrix a chain can use.
bool IsRigidRestMatrix(const M44d& matrix);

class VKCNnbBoneTreeManager final : public VKIBoneTreeManager {
public:
    using BonePtr = std::shared_ptr<VKINode>;

    // A bone as a key of the maps and sets: ordered by its place in a pre-order walk of its skeleton,
    // taken when the manager is built; bones met later order after those, by address.
    struct BoneKey {
        uint32_t rank = 0;
        BonePtr bone;
        bool operator<(const BoneKey& other) const noexcept {
            if (rank != other.rank) return rank < other.rank;
            return std::less<const VKINode*>()(bone.get(), other.bone.get());
        }
    };
    using BoneMap = std::map<BoneKey, BonePtr>;
    using BoneSet = std::set<BoneKey>;

    // Identity mode when both roots are one object; an empty mapping information builds no maps.
    VKCNnbBoneTreeManager(std::shared_ptr<VKIBoneMappingInfo> mappingInfo, BonePtr sourceRoot, BonePtr destinationRoot);
    VKCNnbBoneTreeManager(const VKCNnbBoneTreeManager&) = delete;
    VKCNnbBoneTreeManager& operator=(const VKCNnbBoneTreeManager&) = delete;

    bool IsIdentityMode() const noexcept { return m_identity != 0; }

    BonePtr GetSourceBone(const BonePtr& destinationBone, int32_t kind) const;
    BonePtr GetDestinationBone(const BonePtr& sourceBone, int32_t kind) const;
    VKDAttachInfo MapAttachmentToDestination(const VKDAttachInfo& in) const { return MapSegment(in, 0); }
    VKDAttachInfo MapAttachmentToSource(const VKDAttachInfo& in) const { return MapSegment(in, 1); }
    // The point of a bone attachment as the start of the segment to the next bone of its source chain,
    // carried to the destination; false when the bone has no next chain bone or the carrying fails.
    bool BoneToSegmentAttachment(const VKDNodeAttachInfo& in, VKDAttachInfo& out) const;
    // The same, resolved into the frame of the destination segment's parent bone.
    bool MapBoneAttachment(const VKDNodeAttachInfo& in, VKDNodeAttachInfo& out) const;
    // The posable humanoid names, in their fixed order, once for every inner source chain bone of the name.
    void GetMappedStandardBoneNames(std::vector<VKDName>& out) const;

    BoneKey KeyOf(const BonePtr& bone, int side) const;
    // The first bone of that identifier in a pre-order walk of the side's skeleton.
    BonePtr FindBone(const VKDName& name, int side) const;
    // FindBone for each name, in one walk.
    std::vector<BonePtr> FindBones(const std::vector<VKDName>& names, int side) const;
    // The first pair, in pre-order, whose chain for the side holds the name (a long-format anchor is no
    // member).
    std::shared_ptr<VKIBoneGroupPair> FindGroupPair(const VKDName& name, int side) const;
    // The name after the named bone in a chain of the side; empty when none.
    VKDName FindNextChainBone(const VKDName& name, int side) const;
    // By identifier, else the first entry of the same slot-0 text in the order the entries were loaded.
    bool LookupRestMatrix(const VKDName& name, int side, M44d& out) const;
    // False, with the chain's contents undefined, when a bone, a parent link or a rest matrix is missing
    // or a rest matrix has scale or shear off by more than 0.01.
    bool BuildChain(VKDBoneChain& chain, const std::shared_ptr<VKIBoneGroupPair>& pair, int side,
                    bool lengthsFromLocalPositions) const;
    // Keys from the key chain, values from the value chain, by parameter: nearest midpoint and following bone.
    static void MapChainBones(const VKDBoneChain& values, const VKDBoneChain& keys, BoneMap& nearest, BoneMap& following);

    // The tables, for inspection.
    const BoneMap& GetNearestSourceMap() const noexcept { return m_nearestSource; }
    const BoneMap& GetFollowingSourceMap() const noexcept { return m_followingSource; }
    const BoneMap& GetNearestDestinationMap() const noexcept { return m_nearestDestination; }
    const BoneMap& GetFollowingDestinationMap() const noexcept { return m_followingDestination; }
    const BoneMap& GetChainEndMap() const noexcept { return m_chainEnds; }
    const BoneMap& GetNameMap() const noexcept { return m_names; }
    const BoneSet& GetInnerChainBones(int side) const noexcept { return side == 0 ? m_innerSource : m_innerDestination; }

    std::shared_ptr<const VKINode> MapBone(const std::shared_ptr<const VKINode>& bone) const override;
    std::shared_ptr<VKINode> MapBone(const std::shared_ptr<VKINode>& bone) override { return GetSourceBone(bone, 0); }
    std::shared_ptr<VKINode> UnmapBone(const std::shared_ptr<VKINode>& bone) const override {
        return GetDestinationBone(bone, 0);
    }
    VKDAttachInfo MapAttachInfo(const VKDAttachInfo& info) const override { return MapAttachmentToDestination(info); }
    VKDAttachInfo UnmapAttachInfo(const VKDAttachInfo& info) const override { return MapAttachmentToSource(info); }
    bool ToBoneAttachInfo(const VKDNodeAttachInfo& in, VKDAttachInfo& out) const override {
        return BoneToSegmentAttachment(in, out);
    }
    bool MapNodeAttachInfo(const VKDNodeAttachInfo& in, VKDNodeAttachInfo& out) const override {
        return MapBoneAttachment(in, out);
    }
    void GetHumanoidBoneNames(std::vector<VKDName>& names) const override { GetMappedStandardBoneNames(names); }

private:
    void BuildMaps();
    bool PairStep(const std::shared_ptr<VKIBoneGroupPair>& root);
    void NameMatching();
    void TrunkStep();
    VKDAttachInfo MapSegment(const VKDAttachInfo& in, int inputSide) const;
    const BonePtr& Root(int side) const noexcept { return side == 0 ? m_sourceRoot : m_destinationRoot; }

    int32_t m_identity = 0;
    bool m_building = true;
    std::shared_ptr<VKIBoneMappingInfo> m_info;
    BonePtr m_sourceRoot;
    BonePtr m_destinationRoot;
    VKCRestMatrixTable m_sourceRest;
    VKCRestMatrixTable m_destinationRest;
    std::unordered_map<const VKINode*, uint32_t> m_sourceOrder;
    std::unordered_map<const VKINode*, uint32_t> m_destinationOrder;
    // Only while the constructor builds: the first bone of each identifier per side.
    std::unordered_map<VKDName, BonePtr, VKDNameHash> m_index[2];
    BoneSet m_innerSource;
    BoneSet m_innerDestination;
    BoneMap m_nearestSource;
    BoneMap m_followingSource;
    BoneMap m_nearestDestination;
    BoneMap m_followingDestination;
    BoneMap m_chainEnds;
    BoneMap m_names;
};

} // namespace Velkor
