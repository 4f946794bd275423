/*
 * Carries a pose between a source and a destination skeleton, one pair of matching bone chains at
 * a time. The tree of pairs has to be bound to bones, then measured, then given its rest frames,
 * as each step reads what the one before stored in the two Chain records. For a pose, each pair
 * first gets an overall frame relative to its parent pair; then the bend of the driving chain's
 * segments is resampled onto the driven chain and written through the mapper. Methods ending in
 * Own handle one pair, and their namesakes walk the subtree, parents first.
 */
#include "velkor/mannequin/VKCNnbBoneGroupPair.h"

#include <algorithm>
#include <cmath>

#include <Imath/ImathMatrixAlgo.h>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCPoseMapper.h"

namespace Velkor {

namespace {

// Matrices follow Imath's row-vector order, v * M: the translation sits in the bottom row, and the
// left factor of a product acts first.
V3d Translation(const M44d& m) { return V3d(m[3][0], m[3][1], m[3][2]); }

// Copies the 3x3 part as it stands. BindChain accepts rest matrices that pass IsRigidRestMatrix,
// and this is why their transposes can serve as inverses in the steps below.
M33d Upper(const M44d& m) {
    M33d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    return r;
}

Quatd QuatOf(const M33d& m) { return Imath::extractQuat(M44d(m, V3d(0.0, 0.0, 0.0))); }

constexpr int Other(int side) { return side == 0 ? 1 : 0; }

// Pre-order over a pair's subtree by the sibling links, without recursion: pair trees come from files
// and may be as deep as they are long. Stops at the first visit that answers false.
template <class Visit>
bool EachPair(const VKCNnbBoneGroupPair& root, Visit visit) {
    // The cast lets const walks such as CollectBones share this loop, so a visitor may change the
    // pair but must leave the tree links alone. Parents come before children, and the measuring
    // and frame steps depend on that.
    for (auto it = root.BeginSubtree(); !(it == root.EndSubtree()); ++it)
        if (!visit(const_cast<VKCNnbBoneGroupPair&>(static_cast<const VKCNnbBoneGroupPair&>(**it)))) return false;
    return true;
}

} // namespace

M33d ShortestArc(const V3d& from, const V3d& to) {
    // The matrix turns row vectors: from * M points along to. Lengths do not matter, as
    // setRotation normalises both; (1, 0, 0) and (0, 2, 0) give the quarter turn that takes x to
    // y.
    Quatd q;
    q.setRotation(from, to);
    return q.toMatrix33();
}

bool VKCNnbBoneGroupPair::AppendChild(const Ptr& child) { return child && AddChild(child); }

std::vector<VKCNnbBoneGroupPair::Ptr> VKCNnbBoneGroupPair::GetPairChildren() const {
    std::vector<Ptr> children;
    // The list is separate from the links, so a caller can rearrange children while going through
    // it. The casts are unchecked: the tree must hold no other node type.
    for (auto c = GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(std::static_pointer_cast<VKCNnbBoneGroupPair>(std::const_pointer_cast<VKINnbBoneGroupPairNode>(c)));
    return children;
}

VKCNnbBoneGroupPair::Ptr VKCNnbBoneGroupPair::GetPairParent() const {
    // Null for the root, which the frame steps read as having no parent frame to take out.
    return std::static_pointer_cast<VKCNnbBoneGroupPair>(std::const_pointer_cast<VKINnbBoneGroupPairNode>(GetParent()));
}

void VKCNnbBoneGroupPair::SetPoseMapper(const std::weak_ptr<VKCPoseMapper>& mapper) {
    // Pairs hold the mapper weakly and do not keep it alive, so later steps ask for it anew and
    // give up when it is gone.
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.m_poseMapper = mapper;
        return true;
    });
}

// Binding.

bool VKCNnbBoneGroupPair::BindChain(int side) {
    const auto mapper = Mapper();
    if (!mapper) return false;
    Chain& c = m_side[side];
    if (c.names.empty()) return false;
    // The chain starts one bone above the first name: {A, B} with P above A gives the bones {P, A,
    // B} and so two segments. A named bone without a parent cannot start a chain. Bones found once
    // are not looked up again.
    if (c.bones.empty()) {
        for (size_t i = 0; i < c.names.size(); ++i) {
            NnbBonePtr bone = mapper->FindBone(c.names[i], side);
            if (!bone) return false;
            if (i == 0) {
                NnbBonePtr parent = bone->GetParent();
                if (!parent) return false;
                c.bones.push_back(std::move(parent));
            }
            c.bones.push_back(std::move(bone));
        }
        if (c.bones.size() < 2) return false;
    }
    if (side == kSource && IsHipsBoneName(c.bones.front()->GetName()))
        mapper->SetHipsPair(std::static_pointer_cast<VKCNnbBoneGroupPair>(Self()));
    // Each bone must be the direct child of the one before, because a segment's length is read
    // from the local position of its lower bone. A name list that skips a bone fails here.
    for (size_t i = 1; i < c.bones.size(); ++i)
        if (c.bones[i]->GetParent() != c.bones[i - 1]) return false;
    mapper->AddChainEnd(c.bones.front(), side);
    mapper->AddChainEnd(c.bones.back(), side);
    if (c.restMatrices.empty()) {
        // The last bone needs a matrix too, since its position ends the last segment.
        for (const auto& bone : c.bones) {
            M44d m;
            if (!mapper->GetRestMatrix(bone->GetName(), m, side) || !IsRigidRestMatrix(m)) return false;
            c.restMatrices.push_back(m);
        }
    }
    return true;
}

bool VKCNnbBoneGroupPair::BindChains() {
    // The first failure ends the walk, so pairs after it are not tried.
    return EachPair(*this, [](VKCNnbBoneGroupPair& pair) { return pair.BindChain(kSource) && pair.BindChain(kDestination); });
}

bool VKCNnbBoneGroupPair::Bind() {
    const auto mapper = Mapper();
    if (!mapper || !mapper->HasSkeletons()) return false;
    return BindChains() && HasUniqueBones();
}

bool VKCNnbBoneGroupPair::HasUniqueBones() {
    NnbBoneSet seen;
    // Each side starts with an empty set, and the destination is checked even when the source has
    // failed.
    const bool source = CheckUniqueBones(seen, kSource);
    seen.clear();
    const bool destination = CheckUniqueBones(seen, kDestination);
    return source && destination;
}

bool VKCNnbBoneGroupPair::CheckUniqueBones(NnbBoneSet& seen, int side) {
    bool unique = true;
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        // The last bone is left out, because a pair does not turn it. With the chains {P, A, B}
        // and {B, C}, B counts once, for the second.
        const auto& bones = pair.m_side[side].bones;
        for (size_t i = 0; i + 1 < bones.size(); ++i)
            if (!seen.insert(bones[i]).second) unique = false;
        return true;
    });
    return unique;
}

void VKCNnbBoneGroupPair::CollectBones(NnbBoneSet& set, int side) const {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        // The set is added to, not cleared. The end bone of a chain gets in when another pair
        // starts at it, so bones where no further pair starts are missing.
        const auto& bones = pair.m_side[side].bones;
        for (size_t i = 0; i + 1 < bones.size(); ++i) set.insert(bones[i]);
        return true;
    });
}

VKCNnbBoneGroupPair::Ptr VKCNnbBoneGroupPair::FindPairByBoneName(const VKDName& name, int side) {
    Ptr found;
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        // Where one chain ends and another begins, the pair that begins there is found. A bone
        // that merely ends a chain gives an empty pointer.
        const auto& bones = pair.m_side[side].bones;
        for (size_t i = 0; i + 1 < bones.size(); ++i)
            if (bones[i]->GetName().Equals(name)) {
                found = std::static_pointer_cast<VKCNnbBoneGroupPair>(pair.Self());
                return false;
            }
        return true;
    });
    return found;
}

// Measures.

bool VKCNnbBoneGroupPair::MeasureChains() {
    if (!IsRoot()) return false;
    // Both sides are measured before either is indexed, since indexing compares the segment
    // middles of one with those of the other. A failure on the source side does not keep the
    // destination from being measured.
    const bool a = MeasureChain(kSource);
    const bool b = MeasureChain(kDestination);
    IndexDstSegments();
    IndexSrcSegments();
    return a && b;
}

bool VKCNnbBoneGroupPair::MeasureChain(int side) {
    bool ok = true;
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        if (!pair.MeasureChainOwn(side)) ok = false;
        return true;
    });
    return ok;
}

bool VKCNnbBoneGroupPair::MeasureChainOwn(int side) {
    const auto mapper = Mapper();
    if (!mapper) return false;
    const double eps = mapper->GetTolerance();
    Chain& c = m_side[side];
    const size_t n = c.bones.size() < 2 ? 0 : c.bones.size() - 1;
    // A NaN passes std::max, and an infinite length makes every measure of the chain NaN: such a chain
    // keeps the measures it had, which a transfer may still read.
    for (size_t k = 1; k <= n; ++k)
        if (!std::isfinite(c.bones[k]->GetLocalPosition().length()) ||
            !std::isfinite((Translation(c.restMatrices[k]) - Translation(c.restMatrices[k - 1])).length()))
            return false;
    c.segments.clear();
    c.lengths.clear();
    std::vector<double> rest;
    for (size_t k = 1; k <= n; ++k) {
        // Direction comes from the rest matrices, length from the bone's present local position.
        // Lengths below eps are raised to it, because they serve as divisors later.
        const V3d s = Translation(c.restMatrices[k]) - Translation(c.restMatrices[k - 1]);
        c.segments.push_back(s);
        rest.push_back(s.length());
        c.lengths.push_back(std::max(c.bones[k]->GetLocalPosition().length(), eps));
    }
    // A segment shorter than eps at rest has no usable direction and borrows one. Rest lengths {0,
    // 0, 5} give j = 2: all three segments take the third one's direction, each with its own
    // length, and i jumps past them.
    for (size_t i = 0; i < n; ++i) {
        if (rest[i] >= eps) {
            c.segments[i] = c.segments[i] * (c.lengths[i] / rest[i]);
            continue;
        }
        size_t j = i + 1;
        while (j < n && rest[j] < eps) ++j;
        if (j < n) {
            const V3d d = c.segments[j] / rest[j];
            for (size_t k = i; k <= j; ++k) c.segments[k] = d * c.lengths[k];
            i = j;
            continue;
        }
        // No usable segment follows, so the remainder continues in the direction of the segment
        // before it. A chain with none at all takes the last direction of its parent pair,
        // measured earlier in the walk, or else +y.
        V3d d(0.0, 1.0, 0.0);
        if (i > 0) {
            d = c.segments[i - 1] / c.lengths[i - 1];
        } else if (const auto parent = GetPairParent()) {
            const Chain& pc = parent->m_side[side];
            if (!pc.segments.empty()) d = pc.segments.back() / pc.segments.back().length();
        }
        for (size_t k = i; k < n; ++k) c.segments[k] = d * c.lengths[k];
        break;
    }
    // Each joint's place as a share of the chain's length: lengths {2, 3, 5} give joints at 0.2,
    // 0.5 and 1 and segment middles at 0.1, 0.35 and 0.75.
    c.jointParams.assign(n, 0.0);
    double total = 0.0;
    for (double l : c.lengths) total += l;
    double running = 0.0;
    for (size_t k = 0; k < n; ++k) {
        running += c.lengths[k];
        c.jointParams[k] = running / total;
    }
    // Rounding could leave the last share just below 1, and MapAttachment would then miss a point
    // at the very end.
    if (n > 0) c.jointParams[n - 1] = 1.0;
    c.midParams.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k) c.midParams[k] = ((k ? c.jointParams[k - 1] : 0.0) + c.jointParams[k]) / 2.0;
    c.localSegments.clear();
    // The segment in its upper bone's own axes: multiplied by that bone's current world rotation,
    // it gives the segment's present direction.
    for (size_t k = 0; k < n; ++k) c.localSegments.push_back(c.segments[k] * Upper(c.restMatrices[k]).transposed());
    return true;
}

void VKCNnbBoneGroupPair::IndexSegments(int side) {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.IndexSegmentsOwn(side);
        return true;
    });
}

void VKCNnbBoneGroupPair::IndexSegmentsOwn(int side) {
    Chain& c = m_side[side];
    const std::vector<double>& other = m_side[Other(side)].midParams;
    const size_t count = c.midParams.size();
    c.toOtherIndex.assign(count, 0);
    c.toOtherWeight.assign(count, 0.0);
    // The middles ascend, so p moves forward through one pass. For a middle at 0.5 against others
    // at 0.25 and 0.75, the index is 1 and the weight 0.5. Before the first middle the interval
    // starts at 0, after the last it ends at 1.
    size_t p = 0;
    for (size_t j = 0; j < count; ++j) {
        while (p < other.size() && other[p] < c.midParams[j]) ++p;
        c.toOtherIndex[j] = uint32_t(p);
        const double a = p == 0 ? 0.0 : other[p - 1];
        const double b = p == other.size() ? 1.0 : other[p];
        c.toOtherWeight[j] = (c.midParams[j] - a) / (b - a);
    }
}

// Rest frames.

bool VKCNnbBoneGroupPair::PrepareFrames() {
    if (!IsRoot()) return false;
    // MeasureChains has to come earlier, as the frames are built from its segments. The segment
    // frames in turn read the rest frames computed here.
    ComputeRestFrames();
    ResetBoneRotations();
    ComputeSegmentFrames(kSource);
    ComputeSegmentFrames(kDestination);
    return true;
}

void VKCNnbBoneGroupPair::ComputeRestFrames() {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.ComputeRestFramesOwn();
        return true;
    });
}

void VKCNnbBoneGroupPair::ComputeRestFramesOwn() {
    Chain& s = m_side[kSource];
    Chain& d = m_side[kDestination];
    s.chainVector = V3d(0.0, 0.0, 0.0);
    for (const V3d& v : s.segments) s.chainVector += v;
    M33d a = s.restMatrices.empty() ? M33d() : Upper(s.restMatrices[0]);
    // From three bones on, the first segment may point away from the chain as a whole, so the
    // frame is turned to follow the chain. With two bones both are the same vector.
    if (s.bones.size() >= 3) a = a * ShortestArc(s.segments[0], s.chainVector);
    m_srcRestFrame = a;
    d.chainVector = V3d(0.0, 0.0, 0.0);
    for (const V3d& v : d.segments) d.chainVector += v;
    M33d b = d.restMatrices.empty() ? M33d() : Upper(d.restMatrices[0]);
    if (d.bones.size() >= 3) b = b * ShortestArc(d.segments[0], d.chainVector);
    m_dstRestFrame = b;
    const M33d r = ShortestArc(s.chainVector, d.chainVector);
    // Chosen so that m_restSrcToDst * (a * r) is b, the transposes cancelling a and r. A source at
    // rest therefore puts the destination at its own rest.
    m_restSrcToDst = b * r.transposed() * a.transposed();
    m_alignedRestRelFrame = a * r;
    m_srcRestRelFrame = a;
    // Both frames are made relative to the source parent, even the one used for the destination,
    // so that a pair is judged by its turn against its parent.
    if (const auto parent = GetPairParent()) {
        const M33d pt = parent->m_srcRestFrame.transposed();
        m_alignedRestRelFrame = m_alignedRestRelFrame * pt;
        m_srcRestRelFrame = m_srcRestRelFrame * pt;
    }
}

void VKCNnbBoneGroupPair::ResetBoneRotations() {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.ResetBoneRotationsOwn();
        return true;
    });
}

void VKCNnbBoneGroupPair::ResetBoneRotationsOwn() {
    // Added places start as the identity; rotations from an earlier transfer are kept.
    for (Chain& c : m_side) c.boneRotations.resize(c.restMatrices.size(), M33d());
}

void VKCNnbBoneGroupPair::ComputeSegmentFrames(int side) {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.ComputeSegmentFramesOwn(side);
        return true;
    });
}

void VKCNnbBoneGroupPair::ComputeSegmentFramesOwn(int side) {
    Chain& c = m_side[side];
    const M33d& g = side == kSource ? m_srcRestFrame : m_dstRestFrame;
    const M33d gt = g.transposed();
    c.segmentFromBone.clear();
    c.segmentFromGroup.clear();
    for (size_t k = 0; k < c.segments.size(); ++k) {
        // x is the group frame turned onto segment k. Destination frames are brought into the
        // source's axes, so that segment rotations can pass from one side to the other.
        M33d x = g * ShortestArc(c.chainVector, c.segments[k]);
        if (side == kDestination) x = m_restSrcToDst.transposed() * x;
        c.segmentFromBone.push_back(x * Upper(c.restMatrices[k]).transposed());
        c.segmentFromGroup.push_back(x * gt);
    }
    c.segmentRotations.resize(c.segments.size(), M33d());
}

bool VKCNnbBoneGroupPair::MatchDstJoints(NnbBoneMap& nearest, NnbBoneMap& following) {
    if (!IsRoot()) return false;
    AddDstJointMatches(nearest, following);
    return true;
}

bool VKCNnbBoneGroupPair::MatchSrcJoints(NnbBoneMap& nearest, NnbBoneMap& following) {
    if (!IsRoot()) return false;
    AddSrcJointMatches(nearest, following);
    return true;
}

void VKCNnbBoneGroupPair::AddJointMatches(int keySide, NnbBoneMap& nearest, NnbBoneMap& following) {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.AddJointMatchesOwn(keySide, nearest, following);
        return true;
    });
}

void VKCNnbBoneGroupPair::AddJointMatchesOwn(int keySide, NnbBoneMap& nearest, NnbBoneMap& following) {
    const Chain& keys = m_side[keySide];
    const Chain& values = m_side[Other(keySide)];
    const auto params = [](const Chain& c) {
        // One share per bone, starting at 0. The total j[n] divides the others first and becomes 1
        // last.
        std::vector<double> j(c.lengths.size() + 1, 0.0);
        for (size_t k = 0; k < c.lengths.size(); ++k) j[k + 1] = j[k] + c.lengths[k];
        const size_t n = c.lengths.size();
        for (size_t k = 1; k < n; ++k) j[k] /= j[n];
        j[n] = 1.0;
        return j;
    };
    if (keys.bones.size() >= 2 && values.bones.size() >= 2) {
        const std::vector<double> jv = params(values);
        const std::vector<double> dk = params(keys);
        // For value bones at 0, 0.5 and 1 the middles are 0.25, 0.75 and 1. A key bone at 0.2 gets
        // value bone 0 as its nearest and value bone 1 as its following one.
        std::vector<double> mid(jv.size(), 1.0);
        for (size_t k = 0; k + 1 < jv.size(); ++k) mid[k] = (jv[k] + jv[k + 1]) / 2.0;
        for (NnbBoneMap* map : {&nearest, &following}) {
            map->emplace(keys.bones.front(), values.bones.front());
            map->emplace(keys.bones.back(), values.bones.back());
        }
        // Both searches stop at the last value bone: its middle and its parameter are 1.
        size_t q = 0, r = 0;
        for (size_t k = 1; k + 1 < keys.bones.size(); ++k) {
            while (q + 1 < mid.size() && mid[q] < dk[k]) ++q;
            while (r + 1 < jv.size() && jv[r] < dk[k]) ++r;
            nearest.emplace(keys.bones[k], values.bones[q]);
            following.emplace(keys.bones[k], values.bones[r]);
        }
    }
}

bool VKCNnbBoneGroupPair::ScaleChainLengths(const NnbBonePtr& tree) {
    bool ok = true;
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        if (!pair.ScaleChainLengthsOwn(tree)) ok = false;
        return true;
    });
    return ok;
}

bool VKCNnbBoneGroupPair::ScaleChainLengthsOwn(const NnbBonePtr& tree) {
    const auto mapper = Mapper();
    if (!mapper) return false;
    const double eps = mapper->GetTolerance();
    Chain& s = m_side[kSource];
    double srcSum = 0.0, dstSum = 0.0;
    for (double l : s.lengths) srcSum += l;
    for (double l : m_side[kDestination].lengths) dstSum += l;
    // One factor brings the source chain to the destination's total: lengths {8, 12} against a
    // total of 30 give g = 1.5 and {12, 18}.
    const double g = dstSum / srcSum;
    // A pair without segments has nothing to stretch.
    if (!s.lengths.empty() && !std::isfinite(g)) return false;
    for (double& l : s.lengths)
        if (l > eps) l *= g;
    for (size_t k = 1; k < s.bones.size(); ++k) {
        const NnbBonePtr found = mapper->CounterpartIn(tree, s.bones[k]);
        if (!found) return false;
        // Read from the chain's own bone but written to its counterpart in the given tree, which
        // gets the same value in both positions.
        const V3d v = s.bones[k]->GetLocalPosition();
        if (v.length() > eps) {
            found->SetLocalPosition(v * g);
            found->SetSecondaryLocalPosition(v * g);
        }
    }
    return true;
}

// Transfer.

void VKCNnbBoneGroupPair::TransferHips() {
    const auto mapper = Mapper();
    Chain& s = m_side[kSource];
    Chain& d = m_side[kDestination];
    if (!mapper || s.bones.size() != 2 || d.bones.size() != 2 || !IsHipsBoneName(s.bones[0]->GetName())) return;
    const M33d w0 = s.bones[0]->GetWorldRotation();
    s.currentFrame = w0;
    // With the source hips at rest, w0 cancels the inverse and the destination gets its own rest
    // rotation.
    d.currentFrame = Upper(d.restMatrices[0]) * Upper(s.restMatrices[0]).inverse() * w0;
    mapper->SetDestinationRotation(d.bones[0], d.currentFrame);
}

void VKCNnbBoneGroupPair::MapForward() {
    // Frames for the whole subtree are found before a rotation is written. Started below the root,
    // this uses the frame the parent pair already holds.
    ComputeSrcCurrentFrame();
    TransferToDst();
}

void VKCNnbBoneGroupPair::MapReverse() {
    if (!IsRoot()) return;
    ComputeDstCurrentFrame();
    TransferToSrc();
}

bool VKCNnbBoneGroupPair::IsShoulderPair() const {
    const Chain& s = m_side[kSource];
    return s.bones.size() == 2 && IsShoulderBoneName(s.bones[0]->GetName());
}

namespace {

// The first bone's world rotation, turned so that its first segment points along the current chain.
M33d CurrentGroupFrame(const VKCNnbBoneGroupPair::Chain& c, double toleranceSquared) {
    const M33d w0 = c.bones[0]->GetWorldRotation();
    M33d f = w0;
    if (c.bones.size() >= 3) {
        // When the chain's ends meet there is no direction to follow, and the bone's own rotation
        // is kept.
        const V3d d = c.bones.back()->GetWorldPosition() - c.bones.front()->GetWorldPosition();
        if (d.length2() >= toleranceSquared) f = f * ShortestArc(c.localSegments[0] * w0, d);
    }
    return f;
}

} // namespace

void VKCNnbBoneGroupPair::ComputeSrcCurrentFrame() {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.ComputeSrcCurrentFrameOwn();
        return true;
    });
}

void VKCNnbBoneGroupPair::ComputeSrcCurrentFrameOwn() {
    const auto mapper = Mapper();
    if (!mapper) return;
    Chain& s = m_side[kSource];
    Chain& d = m_side[kDestination];
    const auto parent = GetPairParent();
    s.currentFrame = CurrentGroupFrame(s, mapper->GetToleranceSquared());
    // t becomes the pair's turn away from rest, measured against its parent. At rest it is the
    // identity, and the destination frame below comes out as its rest frame, carried along by the
    // parent's movement.
    M33d t = s.currentFrame;
    if (parent) t = t * parent->m_side[kSource].currentFrame.transposed();
    t = t * m_srcRestRelFrame.transposed();
    if (IsShoulderPair()) CorrectShoulderToDst(t);
    d.currentFrame = m_restSrcToDst * t * m_alignedRestRelFrame;
    if (parent) d.currentFrame = d.currentFrame * parent->m_side[kSource].currentFrame;
}

void VKCNnbBoneGroupPair::ComputeDstCurrentFrame() {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.ComputeDstCurrentFrameOwn();
        return true;
    });
}

void VKCNnbBoneGroupPair::ComputeDstCurrentFrameOwn() {
    const auto mapper = Mapper();
    if (!mapper) return;
    Chain& s = m_side[kSource];
    Chain& d = m_side[kDestination];
    const auto parent = GetPairParent();
    d.currentFrame = CurrentGroupFrame(d, mapper->GetToleranceSquared());
    // The forward formula solved for t, its factors undone by transposes. The parent's source
    // frame was set earlier in this same walk.
    M33d t = m_restSrcToDst.transposed() * d.currentFrame;
    if (parent) t = t * parent->m_side[kSource].currentFrame.transposed();
    t = t * m_alignedRestRelFrame.transposed();
    if (IsShoulderPair()) CorrectShoulderToSrc(t);
    s.currentFrame = t * m_srcRestRelFrame;
    if (parent) s.currentFrame = s.currentFrame * parent->m_side[kSource].currentFrame;
}

void VKCNnbBoneGroupPair::Transfer(int driving, int driven) {
    EachPair(*this, [&](VKCNnbBoneGroupPair& pair) {
        pair.TransferOwn(driving, driven);
        return true;
    });
}

void VKCNnbBoneGroupPair::TransferOwn(int driving, int driven) {
    const auto mapper = Mapper();
    if (!mapper) return;
    Chain& from = m_side[driving];
    Chain& to = m_side[driven];
    from.segmentRotations.clear();
    const M33d frameT = from.currentFrame.transposed();
    // Each segment's turn beyond that of its group, the identity at rest. There is one segment
    // fewer than bones, so the last bone is neither read nor turned.
    for (size_t i = 0; i < from.segments.size(); ++i)
        from.segmentRotations.push_back(from.segmentFromBone[i] * from.bones[i]->GetWorldRotation() * frameT *
                                        from.segmentFromGroup[i].transposed());
    Resample(driving, driven);
    if (!to.localSegments.empty()) {
        const V3d target = to.localSegments[0] * to.currentFrame;
        V3d sum(0.0, 0.0, 0.0);
        for (size_t j = 0; j < to.segments.size(); ++j) {
            // The driving formula solved for the bone's rotation. The turned segments are summed
            // to find where the driven chain would end.
            to.boneRotations[j] = to.segmentFromBone[j].transposed() * to.segmentRotations[j] * to.segmentFromGroup[j] *
                                  to.currentFrame;
            sum += to.localSegments[j] * to.boneRotations[j];
        }
        // Resampling can leave the chain's end off the wanted direction. One common turn brings it
        // back and keeps the bend between the bones.
        m_lastCorrection = ShortestArc(sum, target);
        for (size_t j = 0; j < to.segments.size(); ++j) {
            const M33d r = to.boneRotations[j] * m_lastCorrection;
            if (driven == kDestination)
                mapper->SetDestinationRotation(to.bones[j], r);
            else
                mapper->SetSourceRotation(to.bones[j], r);
        }
    }
}

void VKCNnbBoneGroupPair::Resample(int driving, int driven) {
    const std::vector<M33d>& in = m_side[driving].segmentRotations;
    Chain& to = m_side[driven];
    const size_t n = in.size();
    to.segmentRotations.resize(to.toOtherIndex.size(), M33d());
    if (n == 0) return;
    for (size_t j = 0; j < to.toOtherIndex.size(); ++j) {
        const size_t e = to.toOtherIndex[j];
        // Outside the driving middles there is nothing to blend with, so the end value is copied
        // and the weight ignored. A single driving segment serves each driven one.
        if (n == 1 || e == 0) {
            to.segmentRotations[j] = in.front();
        } else if (e >= n) {
            to.segmentRotations[j] = in.back();
        } else {
            const Quatd q1 = QuatOf(in[e - 1]);
            Quatd q2 = QuatOf(in[e]);
            // q and -q are the same rotation; the flip makes slerp take the shorter way.
            if ((q1 ^ q2) < 0.0) q2 = -q2;
            to.segmentRotations[j] = Imath::slerp(q1, q2, to.toOtherWeight[j]).toMatrix33();
        }
    }
}

void VKCNnbBoneGroupPair::CorrectShoulder(M33d& m, bool toDestination) const {
    const auto mapper = Mapper();
    if (!mapper) return;
    const double eps = mapper->GetTolerance();
    const Chain& s = m_side[kSource];
    const Chain& d = m_side[kDestination];
    if (s.lengths.empty() || s.localSegments.empty()) return;
    const double big = s.lengths[0];
    if (big < eps) return;
    const double small = (d.bones.back()->GetWorldPosition() - d.bones.front()->GetWorldPosition()).length();
    if (small < eps) return;
    // big is the source's length and small the destination's, whichever is longer. The limits are
    // reciprocals, so the forward and reverse ratios stay each other's inverse.
    const double ratio = std::clamp(toDestination ? big / small : small / big, 0.2, 5.0);
    const auto parent = GetPairParent();
    const M33d p = parent ? parent->m_side[kSource].currentFrame : M33d();
    // The source bone's present direction with the parent's turn and the rest frame taken out. At
    // rest it points along localSegments[0], and q is the identity.
    const V3d u = (s.bones.back()->GetWorldPosition() - s.bones.front()->GetWorldPosition()) * p.transposed() *
                  m_srcRestRelFrame.transposed();
    Quatd q;
    q.setRotation(s.localSegments[0], u);
    if (q.r < 0.0) q = -q;
    const double r = q.r;
    const double c = 2.0 * r * r - 1.0;
    // Close to no turn, the division by sqrt(1 - r * r) would blow up; close to a quarter turn,
    // the tangent would.
    if (r * r > 0.999999 || std::fabs(c) < 1e-6) return;
    const double sign = c > 0.0 ? 1.0 : -1.0;
    // Scales the tangent of the swing, so the shorter side swings further: 30 degrees at ratio 2
    // goes from 0.577 to 1.155, about 49 degrees. sign keeps a swing past 90 degrees past it.
    const double t = ratio * std::sqrt(1.0 - c * c) / c;
    const double c2 = sign / std::sqrt(1.0 + t * t);
    Quatd changed;
    changed.r = std::sqrt((1.0 + c2) / 2.0);
    changed.v = q.v * (std::sqrt(1.0 - (1.0 + c2) / 2.0) / std::sqrt(1.0 - r * r));
    // Takes the old swing out of m and puts in the changed one about the same axis.
    m = m * q.toMatrix33().transposed() * changed.toMatrix33();
}

bool VKCNnbBoneGroupPair::MapAttachment(const NnbBonePtr& sourceBone, const V3d& position, NnbBonePtr& destinationBone,
                                        V3d& outPosition, M33d& outRotation) const {
    if (!sourceBone) return false;
    const Chain& s = m_side[kSource];
    const Chain& d = m_side[kDestination];
    if (s.bones.empty() || d.bones.empty() || s.jointParams.size() + 1 != s.bones.size() ||
        d.jointParams.size() + 1 != d.bones.size())
        return false;
    size_t i = 0;
    while (i + 1 < s.bones.size() && s.bones[i] != sourceBone) ++i;
    // The last bone starts no segment, so an attachment to it is not mapped by this pair.
    if (i + 1 >= s.bones.size()) return false;
    const V3d c = s.bones[i + 1]->GetLocalPosition();
    const double a = i == 0 ? 0.0 : s.jointParams[i - 1];
    const double b = s.jointParams[i];
    // The position is projected onto the segment and turned into a share of the chain: halfway
    // between joints at 0.4 and 1 gives 0.7.
    const double t = a + (position.dot(c) / c.length2()) * (b - a);
    destinationBone.reset();
    // The negated comparison also holds for a NaN, as from a segment of length 0, which runs to
    // the end and is refused like a share above 1. A negative share lands on the first bone.
    size_t j = 0;
    while (j < d.jointParams.size() && !(t <= d.jointParams[j])) ++j;
    if (j == d.jointParams.size()) return false;
    destinationBone = d.bones[j];
    V3d rest;
    s.restMatrices[i].multVecMatrix(position, rest);
    // The offset from the chain's start is turned and scaled as one chain vector goes into the
    // other, then set on the destination's start. Rest matrices are used on both sides, so present
    // rotations play no part.
    const V3d offset = rest - Translation(s.restMatrices[0]);
    const V3d carried = offset * ShortestArc(s.chainVector, d.chainVector) * (d.chainVector.length() / s.chainVector.length()) +
                        Translation(d.restMatrices[0]);
    d.restMatrices[j].inverse().multVecMatrix(carried, outPosition);
    // Takes directions from the source bone's axes to the destination bone's, both at rest.
    outRotation = Upper(s.restMatrices[i]) * Upper(d.restMatrices[j]).transposed();
    return true;
}

} // namespace Velkor
