#include "velkor/mannequin/VKCPoseMapper.h"

#include <cmath>
#include <limits>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"

namespace Velkor {

namespace {

using PairPtr = VKCNnbBoneGroupPair::Ptr;

// The same shape as the stored tree; any node that cannot be built empties the whole tree.
PairPtr BuildPair(const std::shared_ptr<VKIBoneGroupPair>& preset) {
    if (!preset) return nullptr;
    auto pair = VKCNnbBoneGroupPair::Create();
    const int32_t start = preset->IsLongFormat() ? 1 : 0;
    for (int32_t i = start; i < preset->GetSrcNameCount(); ++i) pair->AddSrcName(preset->GetSrcName(i));
    for (int32_t i = start; i < preset->GetDstNameCount(); ++i) pair->AddDstName(preset->GetDstName(i));
    const int32_t count = preset->GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        PairPtr child = BuildPair(preset->GetChild(i));
        if (!child) return nullptr;
        pair->AppendChild(child);
    }
    return pair;
}

template <class Visit>
void PreOrder(const NnbBonePtr& root, Visit visit) {
    if (!root) return;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) visit(*it);
}

M33d Upper(const M44d& m) {
    M33d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    return r;
}

M44d BoneTransform(const V3d& position, const M33d& rotation) { return M44d(rotation, position); }

} // namespace

std::shared_ptr<VKIPoseMapper> CreatePoseMapper(const std::shared_ptr<VKIBoneMappingInfo>& mappingInfo) {
    if (!mappingInfo) return nullptr;
    return std::make_shared<VKCPoseMapper>(*mappingInfo);
}

VKCPoseMapper::VKCPoseMapper(const VKIBoneMappingInfo& mappingInfo) : m_groupRoot(BuildPair(mappingInfo.GetRootGroupPair())) {
    m_srcRest.Load(mappingInfo.GetSrcNameMatrices(), false);
    m_dstRest.Load(mappingInfo.GetDstNameMatrices(), false);
}

VKCPoseMapper::BonePtr VKCPoseMapper::FindIn(const BonePtr& root, const VKDName& name, bool byText) {
    if (!root) return nullptr;
    const auto it = FindFirst(root->BeginSubtree(), root->EndSubtree(), name, byText ? VKNameMatch::ByText : VKNameMatch::ById);
    return *it;
}

VKCPoseMapper::BonePtr VKCPoseMapper::FindBone(const VKDName& name, int side) const {
    const BonePtr& root = side == 0 ? m_srcRoot : m_dstRoot;
    if (BonePtr found = FindIn(root, name, false)) return found;
    return FindIn(root, name, true);
}

bool VKCPoseMapper::GetRestMatrix(const VKDName& name, M44d& out, int side) const {
    return (side == 0 ? m_srcRest : m_dstRest).Lookup(name, out);
}

bool VKCPoseMapper::GetRestRotation(const VKDName& name, M33d& out, int side) const {
    M44d m;
    if (!GetRestMatrix(name, m, side)) return false;
    out = Upper(m);
    return true;
}

double VKCPoseMapper::MeasureSkeletonHeight(int side) const {
    static constexpr uint32_t kMeasured[] = {2002, 2004, 2005, 2006, 2007, 2008, 2060, 2061, 2062, 2063, 2064};
    std::set<PairPtr, std::owner_less<PairPtr>> pairs;
    if (m_groupRoot)
        for (uint32_t number : kMeasured)
            if (auto pair = m_groupRoot->FindPairByBoneName(GetHumanoidBoneNameById(number), 0)) pairs.insert(pair);
    const double most = std::numeric_limits<double>::max();
    V3d low(most, most, most), high(-most, -most, -most);
    for (const auto& pair : pairs) {
        const auto& bones = pair->GetBones(side);
        for (size_t k = 1; k < bones.size(); ++k) {
            const V3d p = bones[k]->GetWorldPosition();
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    }
    return high.y - low.y;
}

bool VKCPoseMapper::Setup(const BonePtr& sourceRoot, const BonePtr& destinationRoot) {
    if (!m_groupRoot) return false;
    m_srcRoot = sourceRoot;
    if (!m_srcRoot) return false;
    m_dstRoot = destinationRoot;
    if (!m_dstRoot) return false;
    m_groupRoot->SetPoseMapper(weak_from_this());
    if (!m_groupRoot->Bind()) return false;
    m_srcChainBones.clear();
    m_groupRoot->CollectBones(m_srcChainBones, 0);
    m_dstChainBones.clear();
    m_groupRoot->CollectBones(m_dstChainBones, 1);
    if (!m_hipsPair) return false;
    m_skeletonHeight = MeasureSkeletonHeight(1);
    // Without trunk or left-leg chains there is no height, and no length the tolerance could be.
    if (!std::isfinite(m_skeletonHeight) || !(m_skeletonHeight > 0.0)) return false;
    m_tolerance = m_skeletonHeight * 0.001;
    if (!m_groupRoot->MeasureChains() || !m_groupRoot->PrepareFrames()) return false;
    m_nearestSource.clear();
    m_followingSource.clear();
    if (!m_groupRoot->MatchDstJoints(m_nearestSource, m_followingSource)) return false;
    m_nearestDestination.clear();
    m_followingDestination.clear();
    if (!m_groupRoot->MatchSrcJoints(m_nearestDestination, m_followingDestination)) return false;
    m_srcLeaves.clear();
    PreOrder(m_srcRoot, [&](const BonePtr& bone) {
        if (bone->IsLeaf()) m_srcLeaves.insert(bone);
    });
    return true;
}

bool VKCPoseMapper::IsAddedBone(const BonePtr& destinationBone) const {
    return destinationBone && m_addedBones.count(destinationBone) != 0;
}

bool VKCPoseMapper::IsDestinationChainEnd(const BonePtr& bone) const { return bone && m_dstChainEnds.count(bone) != 0; }

void VKCPoseMapper::AddAddedBone(const BonePtr& destinationBone, const BonePtr& copy, bool isBranchTop) {
    m_addedBones.emplace(destinationBone, copy);
    if (isBranchTop) m_addedRoots.insert(destinationBone);
}

namespace {

NnbBonePtr SourceLookup(const NnbBoneMap& map, const NnbBoneMap& added, const NnbBonePtr& bone) {
    if (!bone) return nullptr;
    if (const auto it = map.find(bone); it != map.end()) return it->second;
    if (const auto it = added.find(bone); it != added.end()) return it->second;
    return nullptr;
}

NnbBonePtr DestinationLookup(const NnbBoneMap& map, const NnbBoneMap& added, const NnbBonePtr& bone) {
    if (!bone) return nullptr;
    if (const auto it = map.find(bone); it != map.end()) return it->second;
    for (const auto& [destination, copy] : added)
        if (copy == bone) return destination;
    return nullptr;
}

} // namespace

VKCPoseMapper::BonePtr VKCPoseMapper::GetNearestSourceBone(const BonePtr& destinationBone) const {
    return SourceLookup(m_nearestSource, m_addedBones, destinationBone);
}

VKCPoseMapper::BonePtr VKCPoseMapper::GetFollowingSourceBone(const BonePtr& destinationBone) const {
    return SourceLookup(m_followingSource, m_addedBones, destinationBone);
}

VKCPoseMapper::BonePtr VKCPoseMapper::GetNearestDestinationBone(const BonePtr& sourceBone) const {
    return DestinationLookup(m_nearestDestination, m_addedBones, sourceBone);
}

VKCPoseMapper::BonePtr VKCPoseMapper::GetFollowingDestinationBone(const BonePtr& sourceBone) const {
    return DestinationLookup(m_followingDestination, m_addedBones, sourceBone);
}

// Transfer.

void VKCPoseMapper::StartRotations(NnbRotationMap& rotations, NnbBoneSet& set) {
    rotations.clear();
    set.clear();
}

void VKCPoseMapper::WriteRotations(const BonePtr& root, const NnbRotationMap& rotations, const NnbBoneSet& set) {
    PreOrder(root, [&](const BonePtr& bone) {
        const auto it = rotations.find(bone);
        if (it == rotations.end() || !set.count(bone)) return;
        if (const BonePtr parent = bone->GetParent())
            bone->SetLocalRotation(it->second * parent->GetWorldRotation().transposed());
        else
            bone->SetLocalRotation(it->second);
    });
}

void VKCPoseMapper::CollectTrunkBones() {
    m_trunkBones.clear();
    if (!m_hipsPair || !m_dstRoot) return;
    NnbBoneSet covered;
    m_hipsPair->CollectBones(covered, 1);
    const auto& chain = m_hipsPair->GetBones(1);
    const BonePtr first = chain.empty() ? nullptr : chain.front();
    const VKDName& rootGroup = GetHumanoidBoneNameById(kRootGroupBone);
    std::vector<BonePtr> stack{m_dstRoot};
    while (!stack.empty()) {
        BonePtr bone = std::move(stack.back());
        stack.pop_back();
        if (bone != first) {
            if (covered.count(bone)) continue;
            if (!bone->GetName().Equals(rootGroup) && !m_addedBones.count(bone)) m_trunkBones.push_back(bone);
        }
        const auto children = bone->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void VKCPoseMapper::MapPoseToDestination() {
    StartRotations(m_dstRotations, m_dstSet);
    if (m_groupRoot) {
        if (const auto hips = m_groupRoot->GetPairChildren(); !hips.empty()) {
            hips.front()->TransferHips();
            for (const auto& child : hips.front()->GetPairChildren()) child->MapForward();
        }
    }
    for (const auto& [destination, copy] : m_addedBones) SetDestinationRotation(destination, copy->GetWorldRotation());
    if (!m_trunkBones.empty() && m_hipsPair && !m_hipsPair->GetBones(0).empty()) {
        const M33d m = Upper(m_hipsPair->GetRestMatrices(0).front());
        const M33d d = m.transposed() * m_hipsPair->GetBones(0).front()->GetWorldRotation();
        for (const auto& bone : m_trunkBones) {
            M33d rest;
            if (GetRestRotation(bone->GetName(), rest, 1)) SetDestinationRotation(bone, rest * d);
        }
    }
    if (m_dstRoot)
        for (const auto& child : m_dstRoot->GetChildren()) WriteRotations(child, m_dstRotations, m_dstSet);
}

bool VKCPoseMapper::MapPoseToSource(const BonePtr& root) {
    if (!root || !m_srcRoot || !root->GetName().Equals(m_srcRoot->GetName())) return false;
    BonePtr anchor;
    if (m_hipsPair && !m_hipsPair->GetBones(0).empty())
        anchor = m_anchorMode == 1 ? m_hipsPair->GetBones(0).back() : m_hipsPair->GetBones(0).front();
    const V3d before = anchor ? anchor->GetWorldPosition() : V3d(0.0, 0.0, 0.0);
    StartRotations(m_srcRotations, m_srcSet);
    if (m_groupRoot) m_groupRoot->MapReverse();
    for (const auto& [destination, copy] : m_addedBones) SetSourceRotation(copy, destination->GetWorldRotation());
    if (!m_trunkBones.empty() && m_hipsPair && !m_hipsPair->GetBones(0).empty()) {
        const BonePtr& q = m_trunkBones.front();
        M33d rq;
        if (GetRestRotation(q->GetName(), rq, 1)) {
            const M33d m = Upper(m_hipsPair->GetRestMatrices(0).front());
            SetSourceRotation(m_hipsPair->GetBones(0).front(), m * rq.transposed() * q->GetWorldRotation());
        }
    }
    WriteRotations(root, m_srcRotations, m_srcSet);
    if (anchor) {
        const V3d offset = (anchor->GetWorldPosition() - before) * m_srcRoot->GetWorldRotation().transposed();
        const BonePtr named = FindIn(root, m_srcRoot->GetName(), false);
        if (!named) return false;
        named->SetLocalPosition(m_srcRoot->GetLocalPosition() - offset);
    }
    return true;
}

bool VKCPoseMapper::ComputeBoneTransform(const VKDName& name, double scale, const BonePtr&, V3d& position,
                                         M33d& rotation) {
    if (!m_srcRoot || !m_groupRoot) return false;
    const BonePtr bone = FindBone(name, 0);
    if (!bone) return false;
    const BonePtr parent = bone->GetParent();
    if (!parent) return false;
    const auto pair = m_groupRoot->FindPairByBoneName(parent->GetName(), 0);
    if (!pair) return false;
    BonePtr destination;
    return pair->MapAttachment(parent, bone->GetLocalPosition() * scale, destination, position, rotation);
}

bool VKCPoseMapper::ComputeBoneMatrix(const VKDName& name, double scale, const M44d& in, const BonePtr& unused, M44d& out,
                                      double translationScale) {
    V3d position;
    M33d rotation;
    if (!ComputeBoneTransform(name, scale, unused, position, rotation)) return false;
    M44d copy = in;
    for (int k = 0; k < 3; ++k) copy[3][k] *= translationScale;
    out = copy * BoneTransform(position, rotation);
    return true;
}

bool VKCPoseMapper::ComputeInverseBoneMatrix(const VKDName& name, double scale, M44d& out, const M44d& in,
                                             double divisor) {
    V3d position;
    M33d rotation;
    if (!ComputeBoneTransform(name, scale, nullptr, position, rotation)) return false;
    out = in * BoneTransform(position, rotation).inverse();
    for (int k = 0; k < 3; ++k) out[3][k] /= divisor;
    return true;
}

} // namespace Velkor
