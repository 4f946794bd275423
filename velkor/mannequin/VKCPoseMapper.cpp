/*
 * Carries poses between a source and a destination skeleton through a tree of bone group pairs,
 * and fits the source skeleton to the destination's proportions. The constructor copies the stored
 * pairs and rest matrices; Setup then binds them to two skeletons, measures the chains and matches
 * the joints, and mapping and fitting work on what it leaves in the members. Mapping gathers world
 * rotations first and writes them as local ones in a walk from the top down. Fitting scales the
 * source, copies in the destination branches that no chain reaches, then lines up root and hips.
 * Vectors are rows throughout: a bone's world rotation is its local one times its parent's.
 */
#include "velkor/mannequin/VKCPoseMapper.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "velkor/core/VKDFiniteParameters.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

namespace {

using PairPtr = VKCNnbBoneGroupPair::Ptr;

// The long format keeps something other than a chain name in entry 0 of both lists, so copying
// starts at 1 there: of four source names, entries 1 to 3 are taken.
PairPtr MakePair(const VKIBoneGroupPair& preset) {
    auto pair = VKCNnbBoneGroupPair::Create();
    const int32_t start = preset.IsLongFormat() ? 1 : 0;
    for (int32_t i = start; i < preset.GetSrcNameCount(); ++i) pair->AddSrcName(preset.GetSrcName(i));
    for (int32_t i = start; i < preset.GetDstNameCount(); ++i) pair->AddDstName(preset.GetDstName(i));
    return pair;
}

// The same shape as the stored tree, built on a stack of our own: a stored tree may be as deep as it is
// long. Each pair is linked as a leaf before its own children come, so no link walks the tree.
PairPtr BuildPair(const std::shared_ptr<VKIBoneGroupPair>& preset) {
    if (!preset) return nullptr;
    const PairPtr root = MakePair(*preset);
    std::vector<std::pair<std::shared_ptr<VKIBoneGroupPair>, PairPtr>> pending{{preset, root}};
    while (!pending.empty()) {
        // The entry is moved out before the pop, and the loop below pushes onto the same vector,
        // so a reference into it would not survive.
        const auto [from, to] = std::move(pending.back());
        pending.pop_back();
        PairPtr last;
        for (auto child = from->GetFirstChild(); child; child = child->GetNextSibling()) {
            PairPtr made = MakePair(*child);
            to->AppendDetachedChild(made, last);
            last = made;
            pending.emplace_back(child, std::move(made));
        }
    }
    return root;
}

// Visits a bone before its children. WriteRotations depends on that order, and FirstByName takes
// its "first" from it. An empty root visits nothing.
template <class Visit>
void PreOrder(const NnbBonePtr& root, Visit visit) {
    if (!root) return;
    for (auto it = root->BeginSubtree(); !(it == root->EndSubtree()); ++it) visit(*it);
}

// Takes the rotation part; the translation sits in row 3 and is dropped.
M33d Upper(const M44d& m) {
    M33d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    return r;
}

M44d BoneTransform(const V3d& position, const M33d& rotation) { return M44d(rotation, position); }

// Every bone's place and turn are numbers, and so is its offset's length: a bone no chain measures is
// still copied or posed.
bool IsUsableSkeleton(const NnbBonePtr& root) {
    // An empty root would count as usable, so Setup tests both roots for empty itself. After the
    // first bad bone the walk goes on, but nothing more is read.
    bool usable = true;
    PreOrder(root, [&](const NnbBonePtr& bone) {
        if (!usable) return;
        const M33d r = bone->GetWorldRotation();
        for (int i = 0; i < 3; ++i)
            if (!IsFiniteVector(V3d(r[i][0], r[i][1], r[i][2]))) usable = false;
        if (!IsFiniteVector(bone->GetWorldPosition()) || !std::isfinite(bone->GetLocalPosition().length())) usable = false;
    });
    return usable;
}

} // namespace

// The first bone of a name in the tree's pre-order, as FindCounterpart finds it, without a walk per name;
// only a name that two bones carry is looked up by walking.
class VKCPoseMapper::FirstByName {
public:
    explicit FirstByName(const BonePtr& tree) : m_tree(tree) {
        PreOrder(tree, [&](const BonePtr& bone) { Add(bone); });
    }
    const BonePtr& Tree() const noexcept { return m_tree; }
    BonePtr Find(const VKDName& name) const {
        if (m_doubled.count(name)) return FindCounterpart(m_tree, name);
        const auto it = m_first.find(name);
        return it == m_first.end() ? nullptr : it->second;
    }
    // Also called for bones added after the index was built. Such a bone may stand before an older
    // one of the same name in pre-order, so arrival order cannot settle which is first; the name
    // goes to m_doubled and Find walks the tree for it.
    void Add(const BonePtr& bone) {
        const VKDName name = bone->GetName();
        if (!m_first.emplace(name, bone).second) m_doubled.insert(name);
    }

private:
    BonePtr m_tree;
    std::unordered_map<VKDName, BonePtr, VKDNameHash> m_first;
    std::unordered_set<VKDName, VKDNameHash> m_doubled;
};

// The mapper has to be owned by a shared_ptr, because Setup hands weak_from_this() to the pairs.
// Empty mapping info gives an empty mapper.
std::shared_ptr<VKIPoseMapper> CreatePoseMapper(const std::shared_ptr<VKIBoneMappingInfo>& mappingInfo) {
    if (!mappingInfo) return nullptr;
    return std::make_shared<VKCPoseMapper>(*mappingInfo);
}

// Touches no skeleton. Without a root group pair m_groupRoot stays empty, and Setup refuses.
VKCPoseMapper::VKCPoseMapper(const VKIBoneMappingInfo& mappingInfo) : m_groupRoot(BuildPair(mappingInfo.GetRootGroupPair())) {
    m_srcRest.Load(mappingInfo.GetSrcNameMatrices(), false);
    m_dstRest.Load(mappingInfo.GetDstNameMatrices(), false);
}

VKCPoseMapper::BonePtr VKCPoseMapper::FindIn(const BonePtr& root, const VKDName& name, bool byText) {
    if (!root) return nullptr;
    const auto it = FindFirst(root->BeginSubtree(), root->EndSubtree(), name, byText ? VKNameMatch::ByText : VKNameMatch::ById);
    return *it;
}

// Side 0 is the source, any other value the destination. A match by identifier anywhere in the
// skeleton wins over a match by text, so the second, slower search runs only when the first finds
// nothing. The index exists only while Setup binds; at other times both searches walk.
VKCPoseMapper::BonePtr VKCPoseMapper::FindBone(const VKDName& name, int side) const {
    const BonePtr& root = side == 0 ? m_srcRoot : m_dstRoot;
    const auto& index = m_setupIndex[side == 0 ? 0 : 1];
    if (BonePtr found = index ? index->Find(name) : FindIn(root, name, false)) return found;
    return FindIn(root, name, true);
}

bool VKCPoseMapper::GetRestMatrix(const VKDName& name, M44d& out, int side) const {
    return (side == 0 ? m_srcRest : m_dstRest).Lookup(name, out);
}

// Leaves out as it was when the name has no rest matrix; CopyBone and AlignRootAndHips's callers
// must therefore test the result before using the rotation.
bool VKCPoseMapper::GetRestRotation(const VKDName& name, M33d& out, int side) const {
    M44d m;
    if (!GetRestMatrix(name, m, side)) return false;
    out = Upper(m);
    return true;
}

// The vertical extent of the chains listed here, measured on either side. The chains are looked up
// by source name for both sides, so the two heights come from corresponding bones and their ratio
// can serve as a scale.
double VKCPoseMapper::MeasureSkeletonHeight(int side) const {
    static constexpr uint32_t kMeasured[] = {2002, 2004, 2005, 2006, 2007, 2008, 2060, 2061, 2062, 2063, 2064};
    // Several of the numbers may lead to the same pair; the set keeps it once, compared by
    // ownership. The order of the set does not matter, as only minima and maxima are taken.
    std::set<PairPtr, std::owner_less<PairPtr>> pairs;
    if (m_groupRoot)
        for (uint32_t number : kMeasured)
            if (auto pair = m_groupRoot->FindPairByBoneName(GetHumanoidBoneNameById(number), 0)) pairs.insert(pair);
    const double most = std::numeric_limits<double>::max();
    V3d low(most, most, most), high(-most, -most, -most);
    for (const auto& pair : pairs) {
        const auto& bones = pair->GetBones(side);
        // The first bone of each chain is left out, so a chain of one bone adds nothing to the
        // height.
        for (size_t k = 1; k < bones.size(); ++k) {
            const V3d p = bones[k]->GetWorldPosition();
            // std::min and std::max would pass a NaN by and answer a height.
            if (!IsFiniteVector(p)) return std::numeric_limits<double>::quiet_NaN();
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    }
    // Bones between y = 5 and y = 175 give 170. With no bone measured, both limits still hold
    // their start values and the difference overflows to minus infinity, which the callers refuse
    // through isfinite.
    return high.y - low.y;
}

// Has to succeed before poses are mapped or a skeleton is fitted. The steps build on each other:
// binding gives the chains their bones, the height gives the tolerance, and only then are chains
// measured, frames prepared and joints matched. False stops at the failing step, with the members
// set by the earlier ones left as they are.
bool VKCPoseMapper::Setup(const BonePtr& sourceRoot, const BonePtr& destinationRoot) {
    if (!m_groupRoot) return false;
    m_srcRoot = sourceRoot;
    if (!m_srcRoot) return false;
    m_dstRoot = destinationRoot;
    if (!m_dstRoot || !IsUsableSkeleton(m_srcRoot) || !IsUsableSkeleton(m_dstRoot)) return false;
    // Comes before Bind, whose name lookups go through this mapper. The link is weak because the
    // mapper owns the pairs; a strong one would keep both alive for good.
    m_groupRoot->SetPoseMapper(weak_from_this());
    // Binding looks up every chain name: the skeletons are indexed for it once, not walked per name.
    m_setupIndex[0] = std::make_unique<FirstByName>(m_srcRoot);
    m_setupIndex[1] = std::make_unique<FirstByName>(m_dstRoot);
    const bool bound = m_groupRoot->Bind();
    // Dropped before the result is looked at, so a failed bind leaves no index behind. From here
    // on FindBone walks the skeletons and so also sees bones that fitting adds or removes.
    m_setupIndex[0].reset();
    m_setupIndex[1].reset();
    if (!bound) return false;
    m_srcChainBones.clear();
    m_groupRoot->CollectBones(m_srcChainBones, 0);
    m_dstChainBones.clear();
    m_groupRoot->CollectBones(m_dstChainBones, 1);
    if (!m_hipsPair) return false;
    const double height = MeasureSkeletonHeight(1);
    // Without trunk or left-leg chains there is no height, and no length the tolerance could be.
    if (!std::isfinite(height) || !(height > 0.0)) return false;
    m_skeletonHeight = height;
    // A thousandth of the destination's height: 0.17 for a skeleton 170 high.
    m_tolerance = m_skeletonHeight * 0.001;
    if (!m_groupRoot->MeasureChains() || !m_groupRoot->PrepareFrames()) return false;
    m_nearestSource.clear();
    m_followingSource.clear();
    if (!m_groupRoot->MatchDstJoints(m_nearestSource, m_followingSource)) return false;
    m_nearestDestination.clear();
    m_followingDestination.clear();
    if (!m_groupRoot->MatchSrcJoints(m_nearestDestination, m_followingDestination)) return false;
    // Recorded now, before fitting hangs copies under source bones: CopyBone asks whether a bone
    // was a leaf originally, which IsLeaf could no longer tell once it has a copied child.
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

// The map leads from the destination bone to its copy in the source skeleton. Tops are kept apart
// as well, because removing a top takes its whole branch along and because a top's offset is
// computed differently from that of the bones below it.
void VKCPoseMapper::AddAddedBone(const BonePtr& destinationBone, const BonePtr& copy, bool isBranchTop) {
    m_addedBones.emplace(destinationBone, copy);
    if (isBranchTop) m_addedRoots.insert(destinationBone);
}

namespace {

// The joint match goes first, even when its entry is empty; the copied bones are asked only for a
// bone the match does not know.
NnbBonePtr SourceLookup(const NnbBoneMap& map, const NnbBoneMap& added, const NnbBonePtr& bone) {
    if (!bone) return nullptr;
    if (const auto it = map.find(bone); it != map.end()) return it->second;
    if (const auto it = added.find(bone); it != added.end()) return it->second;
    return nullptr;
}

NnbBonePtr DestinationLookup(const NnbBoneMap& map, const NnbBoneMap& added, const NnbBonePtr& bone) {
    if (!bone) return nullptr;
    if (const auto it = map.find(bone); it != map.end()) return it->second;
    // The copies are keyed by destination bone, so the way back from a copy is a search through
    // all of them.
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

// Turns the gathered world rotations into local ones. The parent's world rotation is read after
// the parent itself was written, so the order from the top down is essential: a parent now at 30
// degrees and a target of 50 about the same axis give a local 20. A bone without an entry, or not
// in the set, keeps its local rotation and turns with its parent.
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

// Gathers the destination bones that lie outside the hips pair and were not copied, so that they
// can follow the hips as one piece. It has to run after CopyUncoveredBranches, since it leaves out
// what m_addedBones holds.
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
        // The first hips bone is walked through but not gathered. Any other covered bone ends the
        // walk along its branch. A copied bone or one with the root group's name is left out, yet
        // its children are still visited.
        if (bone != first) {
            if (covered.count(bone)) continue;
            if (!bone->GetName().Equals(rootGroup) && !m_addedBones.count(bone)) m_trunkBones.push_back(bone);
        }
        const auto children = bone->GetChildren();
        // Pushed in reverse so that the first child is taken first. The list thus comes out in
        // pre-order, and its front, which MapPoseToSource reads, has no gathered bone above it.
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
    // A copy and its original share the same world rotation, so it is handed over without any rest
    // matrix.
    for (const auto& [destination, copy] : m_addedBones) SetDestinationRotation(destination, copy->GetWorldRotation());
    if (!m_trunkBones.empty() && m_hipsPair && !m_hipsPair->GetBones(0).empty()) {
        const M33d m = Upper(m_hipsPair->GetRestMatrices(0).front());
        // How far the source hips have turned from their rest. Each trunk bone is given its own
        // rest turned by the same amount: with the hips 90 degrees about Y away from rest, every
        // trunk bone with a rest rotation ends 90 degrees about Y from its own.
        const M33d d = m.transposed() * m_hipsPair->GetBones(0).front()->GetWorldRotation();
        for (const auto& bone : m_trunkBones) {
            M33d rest;
            if (GetRestRotation(bone->GetName(), rest, 1)) SetDestinationRotation(bone, rest * d);
        }
    }
    // Starts below the destination root, whose own rotation is therefore never written here.
    if (m_dstRoot)
        for (const auto& child : m_dstRoot->GetChildren()) WriteRotations(child, m_dstRotations, m_dstSet);
}

// The way back: reads the destination's pose and writes it onto the source tree given by its root.
// Refused, with nothing changed, unless that root carries the source root's name.
bool VKCPoseMapper::MapPoseToSource(const BonePtr& root) {
    if (!root || !m_srcRoot || !root->GetName().Equals(m_srcRoot->GetName())) return false;
    BonePtr anchor;
    if (m_hipsPair && !m_hipsPair->GetBones(0).empty())
        anchor = m_anchorMode == 1 ? m_hipsPair->GetBones(0).back() : m_hipsPair->GetBones(0).front();
    // Taken before any rotation is written. The new turns swing the anchor away from here, and
    // that drift is subtracted from the root's position below: with unturned axes, an anchor that
    // sank from y = 100 to 98 lifts the root by 2.
    const V3d before = anchor ? anchor->GetWorldPosition() : V3d(0.0, 0.0, 0.0);
    StartRotations(m_srcRotations, m_srcSet);
    if (m_groupRoot) m_groupRoot->MapReverse();
    for (const auto& [destination, copy] : m_addedBones) SetSourceRotation(copy, destination->GetWorldRotation());
    if (!m_trunkBones.empty() && m_hipsPair && !m_hipsPair->GetBones(0).empty()) {
        const BonePtr& q = m_trunkBones.front();
        M33d rq;
        if (GetRestRotation(q->GetName(), rq, 1)) {
            const M33d m = Upper(m_hipsPair->GetRestMatrices(0).front());
            // MapPoseToDestination's trunk formula solved for the hips: the first trunk bone's
            // turn away from its rest, applied to the hips' rest. One bone is enough, as the
            // forward way gives them all the same turn.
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

// Treats the named source bone as something attached to its parent: the parent's chain maps the
// scaled local offset to the destination side. False for an unknown bone, one without a parent, or
// one whose parent is in no pair. The unnamed bone argument is ignored.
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
    // Only the translation is scaled, before the bone's transform applies: (2, 0, 0) with a scale
    // of 3 enters as (6, 0, 0). Working on a copy lets a caller pass the same matrix for in and
    // out.
    M44d copy = in;
    for (int k = 0; k < 3; ++k) copy[3][k] *= translationScale;
    out = copy * BoneTransform(position, rotation);
    return true;
}

// Undoes ComputeBoneMatrix for the same name and scale when divisor is the translationScale used
// there: the bone's transform is taken off first, then the translation is divided, the reverse of
// the order there.
bool VKCPoseMapper::ComputeInverseBoneMatrix(const VKDName& name, double scale, M44d& out, const M44d& in,
                                             double divisor) {
    // A zero or non-finite divisor would give the translation as infinities or NaN: refused, out untouched.
    if (divisor == 0.0 || !std::isfinite(divisor)) return false;
    V3d position;
    M33d rotation;
    if (!ComputeBoneTransform(name, scale, nullptr, position, rotation)) return false;
    out = in * BoneTransform(position, rotation).inverse();
    for (int k = 0; k < 3; ++k) out[3][k] /= divisor;
    return true;
}

// Fitting.

namespace {

// Fitting keeps a source bone's two placements alike.
void SetBothPositions(const NnbBonePtr& bone, const V3d& position) {
    bone->SetLocalPosition(position);
    bone->SetSecondaryLocalPosition(position);
}

void SetBothRotations(const NnbBonePtr& bone, const M33d& rotation) {
    bone->SetLocalRotation(rotation);
    bone->SetSecondaryLocalRotation(rotation);
}

} // namespace

// Defined here because FirstByName is complete only in this file, and the unique_ptr members need
// the complete type to delete it.
VKCPoseMapper::~VKCPoseMapper() = default;

// For the source skeleton itself a bone is its own counterpart. In another tree bones correspond
// by name, through the index if it was built for that tree.
VKCPoseMapper::BonePtr VKCPoseMapper::CounterpartIn(const BonePtr& tree, const BonePtr& sourceBone) const {
    if (!tree || !sourceBone) return nullptr;
    if (tree == m_srcRoot) return sourceBone;
    if (m_treeIndex && m_treeIndex->Tree() == tree) return m_treeIndex->Find(sourceBone->GetName());
    return FindCounterpart(tree, sourceBone->GetName());
}

VKCPoseMapper::BonePtr VKCPoseMapper::SourceHips() const {
    if (m_hipsPair && !m_hipsPair->GetBones(0).empty()) return m_hipsPair->GetBones(0).front();
    return FindBone(GetHumanoidBoneNameById(kHipsBone), 0);
}

// Brings the tree to the destination's height and, with fitChains not zero, also fits the chain
// lengths and two side pairs. It leaves m_treeIndex set for the copying and aligning steps that
// follow, so it has to be the first step of a fit.
bool VKCPoseMapper::ScaleAndFitChains(const BonePtr& tree, int32_t fitChains) {
    if (!tree || !m_srcRoot || !m_groupRoot || !tree->GetName().Equals(m_srcRoot->GetName())) return false;
    if (tree == m_srcRoot) m_treeIndex.reset();
    else m_treeIndex = std::make_unique<FirstByName>(tree);
    StartFromRest(tree);
    const double sourceHeight = m_restHeight;
    // A source without height would scale by an infinite or undefined factor.
    if (!std::isfinite(sourceHeight) || sourceHeight < 1e-9) return false;
    // A destination 170 high and a source 100 high give 1.7, so an offset of 10 becomes 17. A bone
    // without a parent keeps its position, as that is a placement and not a length.
    const double factor = m_skeletonHeight / sourceHeight;
    PreOrder(tree, [&](const BonePtr& bone) {
        if (bone->GetParent()) SetBothPositions(bone, bone->GetLocalPosition() * factor);
    });
    // The scaling changed every source length, so the measures taken in Setup no longer hold.
    if (!m_groupRoot->MeasureChains()) return false;
    if (!fitChains) return true;
    // Lengths come first: AlignSidePair compares world positions, which longer or shorter chains
    // would move again.
    return m_groupRoot->ScaleChainLengths(tree) && AlignSidePair(tree, 2060, 2065) && AlignSidePair(tree, 2012, 2036);
}

// A fit scales what it finds; fitting the last fit's result again would scale the bones no chain sets by
// the chains' new proportions each time. So every fit starts from the tree as the first fit found it, and
// takes the height it had then, which a pose given since would change.
void VKCPoseMapper::StartFromRest(const BonePtr& tree) {
    // Only one tree is remembered; fitting another records that one in its place, as it stands at
    // that moment.
    if (m_restTree == tree) {
        for (const auto& [bone, position] : m_restPositions) SetBothPositions(bone, position);
        return;
    }
    m_restTree = tree;
    m_restPositions.clear();
    PreOrder(tree, [&](const BonePtr& bone) {
        if (bone->GetParent()) m_restPositions.emplace_back(bone, bone->GetLocalPosition());
    });
    m_restHeight = MeasureSkeletonHeight(0);
}

// Moves the first source bones of two opposite chains so that they sit about the hips as the
// destination's do. Both chains must have bones on both sides and start, on the source side, with
// exactly the named bone.
bool VKCPoseMapper::AlignSidePair(const BonePtr& tree, uint32_t left, uint32_t right) {
    BonePtr s[2], d[2];
    const uint32_t numbers[2] = {left, right};
    for (int k = 0; k < 2; ++k) {
        const VKDName& name = GetHumanoidBoneNameById(numbers[k]);
        const auto pair = m_groupRoot->FindPairByBoneName(name, 0);
        if (!pair || pair->GetBones(0).empty() || pair->GetBones(1).empty()) return false;
        s[k] = pair->GetBones(0).front();
        d[k] = pair->GetBones(1).front();
        if (!s[k]->GetName().Equals(name)) return false;
    }
    if (!m_hipsPair || m_hipsPair->GetBones(0).empty() || m_hipsPair->GetBones(1).empty()) return false;
    const V3d hs = m_hipsPair->GetBones(0).back()->GetWorldPosition();
    const V3d hd = m_hipsPair->GetBones(1).back()->GetWorldPosition();
    const V3d s0 = s[0]->GetWorldPosition(), s1 = s[1]->GetWorldPosition();
    const V3d d0 = d[0]->GetWorldPosition(), d1 = d[1]->GetWorldPosition();
    // The distance by which the midpoint of the two bones, seen from the hips, differs between the
    // skeletons. In Y and Z this is the whole correction, so a difference in height between left
    // and right stays as it is in the source.
    const V3d shift = ((d0 + d1) / 2.0 - hd) - ((s0 + s1) / 2.0 - hs);
    // Along X each side ends at the character's distance from the hips.
    const double halfWidth = ((d0.x - d1.x) - (s0.x - s1.x)) / 2.0;
    const BonePtr parent = s[0]->GetParent();
    if (!parent) return false;
    // The offsets are in world axes, while local positions are in the parent's. The first bone's
    // parent serves for both bones.
    const M33d toParent = parent->GetWorldRotation().transposed();
    const V3d o0 = V3d(shift.x + halfWidth, shift.y, shift.z) * toParent;
    const V3d o1 = V3d(shift.x - halfWidth, shift.y, shift.z) * toParent;
    const BonePtr b0 = CounterpartIn(tree, s[0]), b1 = CounterpartIn(tree, s[1]);
    if (!b0 || !b1) return false;
    const V3d p0 = s[0]->GetLocalPosition(), p1 = s[1]->GetLocalPosition();
    SetBothPositions(b0, p0 + o0);
    SetBothPositions(b1, p1 + o1);
    return true;
}

// Rebuilds the copies from nothing: those of an earlier fit are removed first, each top taking its
// branch along, so fitting again does not pile them up.
bool VKCPoseMapper::CopyUncoveredBranches(const BonePtr& tree) {
    for (const auto& top : m_addedRoots) {
        const auto it = m_addedBones.find(top);
        if (it == m_addedBones.end()) continue;
        const BonePtr copy = CounterpartIn(tree, it->second);
        if (copy && copy->GetParent()) copy->GetParent()->RemoveChild(copy);
    }
    // The removed copies would still be found by name in the old index.
    if (m_treeIndex) m_treeIndex = std::make_unique<FirstByName>(tree);
    m_addedBones.clear();
    m_addedRoots.clear();
    // The tops of the character's branches that no chain reaches: no chain bone in the subtree, no
    // ancestor that is such a top. The reached bones hold every ancestor of theirs, so the walk up from
    // a chain bone ends at the first bone reached before, and a bone is a top when its parent is reached.
    std::unordered_set<const VKINnbBoneNode*> reached;
    PreOrder(m_dstRoot, [&](const BonePtr& bone) {
        if (!m_dstChainBones.count(bone)) return;
        for (BonePtr b = bone; b; b = b->GetParent())
            if (!reached.insert(b.get()).second) break;
    });
    // With hips and spine in chains and tail1 > tail2 hanging from the hips, tail1 is a top
    // because its parent is reached; tail2 is not, and comes along with tail1's branch.
    PreOrder(m_dstRoot, [&](const BonePtr& bone) {
        if (reached.count(bone.get())) return;
        const BonePtr up = bone->GetParent();
        if (!up || reached.count(up.get())) m_addedRoots.insert(bone);
    });
    // A copy of the set, because CopyBone inserts into m_addedRoots while this loop runs.
    const NnbBoneSet tops = m_addedRoots;
    for (const auto& top : tops)
        if (!CopyBranch(tree, top)) return false;
    return true;
}

// In pre-order on a stack of our own; each bone's children are taken once it is copied, as its copy is
// where theirs go.
bool VKCPoseMapper::CopyBranch(const BonePtr& tree, const BonePtr& top) {
    std::vector<BonePtr> pending{top};
    while (!pending.empty()) {
        const BonePtr bone = std::move(pending.back());
        pending.pop_back();
        if (!CopyBone(tree, bone, bone == top)) return false;
        const auto children = bone->GetChildren();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

// Adds one copy under the source bone that stands for the destination parent: for a top the
// nearest matched source bone, or else the source hips; further down, the copy just made of the
// parent.
bool VKCPoseMapper::CopyBone(const BonePtr& tree, const BonePtr& bone, bool top) {
    const BonePtr parent = bone->GetParent();
    if (!parent) return false;
    BonePtr counterpart;
    if (top) {
        counterpart = GetNearestSourceBone(parent);
        if (!counterpart) counterpart = SourceHips();
    } else if (const auto it = m_addedBones.find(parent); it != m_addedBones.end()) {
        counterpart = it->second;
    }
    // The counterpart must itself be part of the given tree, not merely share a name with a bone
    // there, since the child is created on it directly.
    if (!counterpart || CounterpartIn(tree, counterpart) != counterpart) return false;
    const BonePtr copy = counterpart->CreateChild();
    if (!copy) return false;
    // The name is set before the index takes the copy in, as it is filed by name. Recording it in
    // m_addedBones then lets its children find where they belong.
    copy->SetName(bone->GetName());
    if (m_treeIndex) m_treeIndex->Add(copy);
    AddAddedBone(bone, copy, top);
    // The axes in which the copy's offset and turn are expressed. Below a top they are the
    // destination parent's; a top hangs from a source bone with axes of its own, so that bone's
    // rest rotation is used. Where the reference's X axis points along world Y, a world offset of
    // (0, 10, 0) becomes (10, 0, 0).
    M33d reference = parent->GetWorldRotation();
    if (top && !GetRestRotation(counterpart->GetName(), reference, 0)) return false;
    const M33d back = reference.transposed();
    SetBothPositions(copy, (bone->GetWorldPosition() - parent->GetWorldPosition()) * back);
    SetBothRotations(copy, bone->GetWorldRotation() * back);
    // Only the presence of these rest rotations counts; the values are not used. On failure the
    // copy is already recorded as a top, so the next CopyUncoveredBranches on the tree removes it.
    if (top) {
        M33d rest;
        if (!GetRestRotation(parent->GetName(), rest, 1)) return false;
        if (m_srcLeaves.count(counterpart)) {
            if (const BonePtr above = counterpart->GetParent())
                if (!GetRestRotation(counterpart->GetName(), rest, 0) || !GetRestRotation(above->GetName(), rest, 0))
                    return false;
        }
    }
    return true;
}

// Gives the existing copies the destination's present offsets and leaves their rotations alone. It
// reads only destination positions and rest rotations, never another copy's place, so the order of
// the map does not matter.
bool VKCPoseMapper::UpdateCopiedBranches(const BonePtr& tree) {
    for (const auto& [original, copy] : m_addedBones) {
        const BonePtr bone = original ? CounterpartIn(tree, copy) : nullptr;
        if (!bone) return false;
        if (!m_addedRoots.count(original)) {
            SetBothPositions(bone, original->GetLocalPosition());
            continue;
        }
        // A copied top takes the offset its first fit would give it now, in its counterpart's rest frame.
        const BonePtr parent = original->GetParent(), counterpart = bone->GetParent();
        M33d reference;
        if (!parent || !counterpart || !GetRestRotation(counterpart->GetName(), reference, 0)) return false;
        SetBothPositions(bone, (original->GetWorldPosition() - parent->GetWorldPosition()) * reference.transposed());
    }
    return true;
}

// Gives the tree's root the destination root's world placement, then moves the hips so that the
// last bones of both hips chains meet. Root before hips, since moving the root carries the hips
// along.
bool VKCPoseMapper::AlignRootAndHips(const BonePtr& tree) {
    if (!m_srcRoot || !m_dstRoot || !m_hipsPair || m_hipsPair->GetBones(0).empty() || m_hipsPair->GetBones(1).empty())
        return false;
    const BonePtr hs = m_hipsPair->GetBones(0).back(), hd = m_hipsPair->GetBones(1).back();
    const BonePtr hb = SourceHips();
    const BonePtr ht = CounterpartIn(tree, hb);
    if (!hs || !hd || !ht) return false;
    const M33d md = m_dstRoot->GetWorldRotation();
    // Read before the root is turned: when the tree is the source skeleton, the turn would change
    // it.
    const M33d mh = hb->GetWorldRotation();
    // With no local turn the root's world rotation is just what its parent gives it. The next line
    // divides that out, so the root ends at md in the world whatever it hangs from.
    SetBothRotations(tree, M33d());
    SetBothRotations(tree, md * tree->GetWorldRotation().inverse());
    SetBothRotations(ht, mh * md.inverse());
    tree->SetWorldPosition(m_dstRoot->GetWorldPosition());
    // The first hips bone is moved by the gap between the last ones: with the source's at y = 98
    // and the destination's at 100, it goes up by 2.
    ht->SetWorldPosition(hb->GetWorldPosition() - (hs->GetWorldPosition() - hd->GetWorldPosition()));
    return true;
}

// The full fit, which also decides which branches are copied and which bones count as trunk. Setup
// must have succeeded before.
bool VKCPoseMapper::FitSourceSkeleton(const BonePtr& tree, int32_t fitChains) {
    // Every bone is moved: told one by one, each would tell its whole subtree, a chain's square.
    const VKPlacementSignalBatch batch;
    if (!ScaleAndFitChains(tree, fitChains) || !CopyUncoveredBranches(tree)) return false;
    CollectTrunkBones();
    return AlignRootAndHips(tree);
}

// For a destination whose proportions changed but whose bones are the same: copies and trunk bones
// are kept, and only positions and the root and hips turns are set anew.
bool VKCPoseMapper::RefitSourceSkeleton(const BonePtr& tree, int32_t fitChains) {
    const VKPlacementSignalBatch batch;
    if (!ScaleAndFitChains(tree, fitChains)) return false;
    // Copies made after the rest positions were recorded are not put back by StartFromRest, so the
    // scaling has just multiplied their last offsets; here they are written afresh from the
    // destination.
    UpdateCopiedBranches(tree);
    return AlignRootAndHips(tree);
}

} // namespace Velkor
