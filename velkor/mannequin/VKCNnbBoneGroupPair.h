#pragma once
// A node of the pose mapper's tree of bone-group pairs: a chain of source bones tied to a chain of
// destination bones that plays the same part of the body. A chain's first bone is the parent of its first
// named bone; a pair rotates every bone of its chains but the last. The pair binds its names to bones,
// measures its chains, prepares its rest frames once per set-up and carries poses through them.
//
// Matrices are Imath's, in row-vector form: v * M, and A * B applies A first.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/core/VKDName.h"
#include "velkor/mannequin/VKINnbBoneNode.h"

namespace Velkor {

class VKCPoseMapper;

using NnbBonePtr = std::shared_ptr<VKINnbBoneNode>;
// Bones as keys by object identity.
using NnbBoneSet = std::set<NnbBonePtr, std::owner_less<NnbBonePtr>>;
using NnbBoneMap = std::map<NnbBonePtr, NnbBonePtr, std::owner_less<NnbBonePtr>>;

// The tree part of a pair, without operations of its own.
class VKINnbBoneGroupPairNode : public VKITreeNodeT<VKINnbBoneGroupPairNode> {};

class VKCNnbBoneGroupPair final : public VKCTreeInnerNodeT<VKINnbBoneGroupPairNode> {
public:
    using Ptr = std::shared_ptr<VKCNnbBoneGroupPair>;
    static constexpr int kSource = 0;
    static constexpr int kDestination = 1;

    // What a pair holds of one side; the other side's entries answer "src" or "dst" in the comments.
    struct Chain {
        std::vector<VKDName> names;
        std::vector<NnbBonePtr> bones;
        std::vector<M44d> restMatrices;
        V3d chainVector{0.0, 0.0, 0.0};
        // Per segment k (bone k to bone k + 1).
        std::vector<V3d> localSegments;
        std::vector<V3d> segments;
        std::vector<double> lengths;
        std::vector<double> jointParams;
        std::vector<double> midParams;
        // Where each segment lies on the other side's chain: the segment after the other side's middle
        // before it, and the weight between the two middles.
        std::vector<uint32_t> toOtherIndex;
        std::vector<double> toOtherWeight;
        std::vector<M33d> segmentFromBone;
        std::vector<M33d> segmentFromGroup;
        std::vector<M33d> segmentRotations;
        M33d currentFrame;
        // Per chain bone.
        std::vector<M33d> boneRotations;
    };

    static Ptr Create() { return std::make_shared<VKCNnbBoneGroupPair>(); }

    void AddSrcName(const VKDName& name) { m_side[kSource].names.push_back(name); }
    void AddDstName(const VKDName& name) { m_side[kDestination].names.push_back(name); }
    // False for an empty child; otherwise as AddChild.
    bool AppendChild(const Ptr& child);
    std::vector<Ptr> GetPairChildren() const;
    Ptr GetPairParent() const;

    // This pair and every descendant.
    void SetPoseMapper(const std::weak_ptr<VKCPoseMapper>& mapper);
    bool Bind();
    bool BindChains();
    // Leaves the bones and rest matrices it found before a failure.
    bool BindChain(int side);
    bool HasUniqueBones();
    bool CheckUniqueBones(NnbBoneSet& seen, int side);
    // Every chain bone of the side but the last, over the subtree.
    void CollectBones(NnbBoneSet& set, int side) const;
    // The first pair in pre-order holding the name among its side's chain bones but the last.
    Ptr FindPairByBoneName(const VKDName& name, int side);
    const std::vector<NnbBonePtr>& GetBones(int side) const { return m_side[side == 0 ? 0 : 1].bones; }
    const std::vector<M44d>& GetRestMatrices(int side) const { return m_side[side == 0 ? 0 : 1].restMatrices; }
    const Chain& GetChain(int side) const { return m_side[side == 0 ? 0 : 1]; }

    // Measures and rest frames; the entry points refuse a pair with a parent.
    bool MeasureChains();
    bool MeasureChain(int side);
    void IndexDstSegments() { IndexSegments(kDestination); }
    void IndexSrcSegments() { IndexSegments(kSource); }
    bool PrepareFrames();
    void ComputeRestFrames();
    void ResetBoneRotations();
    void ComputeSegmentFrames(int side);
    bool MatchDstJoints(NnbBoneMap& nearest, NnbBoneMap& following);
    bool MatchSrcJoints(NnbBoneMap& nearest, NnbBoneMap& following);
    void AddDstJointMatches(NnbBoneMap& nearest, NnbBoneMap& following) { AddJointMatches(kDestination, nearest, following); }
    void AddSrcJointMatches(NnbBoneMap& nearest, NnbBoneMap& following) { AddJointMatches(kSource, nearest, following); }
    // Stretches the bones of the tree named like the source chain bones to the destination chains'
    // overall lengths; false at the first bone the tree lacks.
    bool ScaleChainLengths(const NnbBonePtr& tree);

    const M33d& GetSrcRestFrame() const noexcept { return m_srcRestFrame; }
    const M33d& GetSrcRestRelFrame() const noexcept { return m_srcRestRelFrame; }
    const M33d& GetDstRestFrame() const noexcept { return m_dstRestFrame; }
    const M33d& GetRestSrcToDst() const noexcept { return m_restSrcToDst; }
    const M33d& GetAlignedRestRelFrame() const noexcept { return m_alignedRestRelFrame; }

    // Pose transfer.
    void TransferHips();
    void MapForward();
    void MapReverse();
    void ComputeSrcCurrentFrame();
    void ComputeDstCurrentFrame();
    void TransferToDst() { Transfer(kSource, kDestination); }
    void TransferToSrc() { Transfer(kDestination, kSource); }
    void ResampleToDst() { Resample(kSource, kDestination); }
    void ResampleToSrc() { Resample(kDestination, kSource); }
    void CorrectShoulderToDst(M33d& m) const { CorrectShoulder(m, true); }
    void CorrectShoulderToSrc(M33d& m) const { CorrectShoulder(m, false); }
    // A point held in a source chain bone's frame, as a destination chain bone and the point and
    // rotation in that bone's rest frame.
    bool MapAttachment(const NnbBonePtr& sourceBone, const V3d& position, NnbBonePtr& destinationBone, V3d& outPosition,
                       M33d& outRotation) const;
    // The last common correction of the driven chain, for inspection.
    const M33d& GetLastCorrection() const noexcept { return m_lastCorrection; }

private:
    std::shared_ptr<VKCPoseMapper> Mapper() const { return m_poseMapper.lock(); }
    void IndexSegments(int side);
    // The walks above, for this pair alone.
    bool MeasureChainOwn(int side);
    bool ScaleChainLengthsOwn(const NnbBonePtr& tree);
    void IndexSegmentsOwn(int side);
    void ComputeRestFramesOwn();
    void ResetBoneRotationsOwn();
    void ComputeSegmentFramesOwn(int side);
    void AddJointMatchesOwn(int keySide, NnbBoneMap& nearest, NnbBoneMap& following);
    void ComputeSrcCurrentFrameOwn();
    void ComputeDstCurrentFrameOwn();
    void TransferOwn(int driving, int driven);
    void AddJointMatches(int keySide, NnbBoneMap& nearest, NnbBoneMap& following);
    void Transfer(int driving, int driven);
    void Resample(int driving, int driven);
    void CorrectShoulder(M33d& m, bool toDestination) const;
    bool IsShoulderPair() const;

    std::weak_ptr<VKCPoseMapper> m_poseMapper;
    Chain m_side[2];
    M33d m_srcRestFrame;
    M33d m_srcRestRelFrame;
    M33d m_dstRestFrame;
    M33d m_restSrcToDst;
    M33d m_alignedRestRelFrame;
    M33d m_lastCorrection;
};

// The 3x3 of a shortest arc from the direction of a to the direction of b.
M33d ShortestArc(const V3d& from, const V3d& to);

} // namespace Velkor
