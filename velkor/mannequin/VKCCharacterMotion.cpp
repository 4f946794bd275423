/*
 * Turns a character's channel records into a pose on a rig, written outright or blended in by a
 * weight. The constructor sorts the records into slots by channel number and into a map of extra
 * bones by name, and posing reads both. A pose samples slots 0 to 73 at the motion time, places
 * positions, folds rotation chains onto few nodes, moves the length handles if asked, and turns
 * the extra bones last. Posing leaves the motion's own members unchanged, whereas ScaleTime edits
 * the records' curves in place.
 */
#include "velkor/mannequin/VKCCharacterMotion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrixAlgo.h>

#include "velkor/core/VKINode.h"
#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/RyMath.h"
#include "velkor/rig/VKIAniconRoot.h"
#include "velkor/rig/VKRigChannelNames.h"

namespace Velkor {

namespace {

using Imath::M44d;
using Imath::V3d;

// Channels 0 to 7 are the rig's targets; from 74 on they carry bone lengths.
constexpr int32_t kTargetChannelCount = 8;
// Must stay equal to kSampledChannelCount in the header: the sample buffer ends just before this
// channel, and the length channels are evaluated separately at time 0.
constexpr int32_t kFirstLengthChannel = 74;
constexpr int32_t kLastPositionChannel = 35;
constexpr double kDegreesToRadians = 0.017453292519943295;

// Channel numbers of the rotation channels.
enum : int32_t {
    // The order is the channel numbering, so nothing may be inserted or moved: kHaraA = 36 follows
    // the last position channel, 35, and counting on gives kLnAsiRC = 73, the last sampled
    // channel.
    kHaraA = 36, kHaraB, kHaraC, kHaraD, kYAng, kAsiLA, kAsiLB, kAsiLC, kAsiRA, kAsiRB, kAsiRC,
    kGnTeLA, kGnTeLB, kGnTeLC, kGnTeRA, kGnTeRB, kGnTeRC, kKubiRot, kNKubi, kNMune, kCMune,
    kKosiA, kKosiB, kCKosi, kCMomoR, kCMomoL, kTeLA, kTeLB, kTeRA, kTeRB, kHijiL, kHijiR,
    kLnAsiLA, kLnAsiLB, kLnAsiLC, kLnAsiRA, kLnAsiRB, kLnAsiRC,
};

// The rig node of a channel's name (nodes of the default skeleton: fixed tables).
int32_t NodeOf(int32_t channel) {
    // Built once, on the first call; the language makes that initialization safe when several job
    // threads get here together. A channel outside the table gives -1.
    static const auto indices = [] {
        std::array<int32_t, kMotionChannelCount> table{};
        for (int32_t i = 0; i < kMotionChannelCount; ++i)
            table[size_t(i)] = RySys::FindSkeletonNodeIndex(N3DCore::N3DString(GetMotionChannelName(i)));
        return table;
    }();
    return channel >= 0 && channel < kMotionChannelCount ? indices[size_t(channel)] : -1;
}

// Imath multiplies row vectors, so in a product of these matrices the left factor turns first and
// the rightmost one is nearest the root.
M44d EulerMatrix(const V3d& degrees) { return Imath::Eulerd(degrees * kDegreesToRadians, Imath::Eulerd::XYZ).toMatrix44(); }

const M44d& Y90() {
    static const M44d m = EulerMatrix(V3d(0.0, 90.0, 0.0));
    return m;
}

M44d Inverse(const M44d& m) { return m.inverse(); }

bool IsPositionChannelSkipped(int32_t k) { return k >= 16 && k <= 19; }

} // namespace

// The records are shared with the caller, not copied, and indexing writes node indices and target
// flags into them. None may be null, because indexing dereferences each one.
VKCCharacterMotion::VKCCharacterMotion(Transforms transforms) : m_transforms(std::move(transforms)) {
    IndexTransforms();
}

VKCCharacterMotion::~VKCCharacterMotion() = default;

void VKCCharacterMotion::IndexTransforms() {
    for (auto& slot : m_slots) slot.reset();
    for (const auto& t : m_transforms) {
        const int32_t channel = FindMotionChannel(t->GetName());
        if (channel >= 0 && channel < kTargetChannelCount) t->SetIsTarget(1);
    }
    // A slot is filled only if the name is both a skeleton node and a motion channel. With two
    // records for one channel the later takes the slot. A name without a skeleton node goes to the
    // extra bones if flagged as an extension; otherwise the record stays in m_transforms alone.
    for (const auto& t : m_transforms) {
        t->SetRigNodeIndex(RySys::FindSkeletonNodeIndex(N3DCore::N3DString(t->GetName())));
        if (t->GetRigNodeIndex() >= 0) {
            const int32_t channel = FindMotionChannel(t->GetName());
            if (channel < 0) continue;
            m_slots[size_t(channel)] = t;
            if (channel >= kFirstLengthChannel) {
                const V3d length = t->EvaluateTranslation(0.0);
                // One nonzero component in a length record is enough. If all are zero the flag
                // stays 0 and PoseRig leaves the rig's own lengths alone.
                if (std::fabs(length.x) + std::fabs(length.y) + std::fabs(length.z) > 0.0) m_hasLengthOffsets = 1;
            }
        } else if (t->GetIsExtension() != 0) {
            m_extensions[t->GetName()] = t;
        }
    }
    // Fills the gaps with placeholders whose node index of -1 makes the position and length loops
    // pass over them. They are not added to m_transforms, so Clone rebuilds them and ScaleTime
    // does not visit them.
    for (int32_t i = 0; i < kMotionChannelCount; ++i) {
        if (m_slots[size_t(i)]) continue;
        m_slots[size_t(i)] = std::make_shared<VKDAnimationTransform>(
            GetMotionChannelName(i), -1, 0, 0, VKDAnimationTransform::Values{1.0, 1.0, 1.0, 0, 0, 0, 0, 0, 0});
    }
}

std::shared_ptr<Zantor::ZTExtMotionData> VKCCharacterMotion::Clone() const {
    Transforms copies;
    copies.reserve(m_transforms.size());
    for (const auto& t : m_transforms) copies.push_back(t->Clone());
    auto motion = std::make_shared<VKCCharacterMotion>(std::move(copies));
    // Extra bones added through GetExtensions are in the map alone, so the constructor cannot
    // index them from the copied list; the map is therefore copied entry by entry.
    for (const auto& [name, t] : m_extensions) motion->m_extensions[name] = t->Clone();
    return motion;
}

std::shared_ptr<VKDAnimationTransform> VKCCharacterMotion::GetSlot(int32_t slot) const {
    if (slot < 0 || slot >= kMotionChannelCount) return nullptr;
    return m_slots[size_t(slot)];
}

V3d VKCCharacterMotion::EvaluateSlotTranslation(int32_t slot, double time) const {
    const auto t = GetSlot(slot);
    return t ? t->EvaluateTranslation(time) : V3d(0.0, 0.0, 0.0);
}

V3d VKCCharacterMotion::EvaluateSlotRotation(int32_t slot, double time) const {
    const auto t = GetSlot(slot);
    return t ? t->EvaluateRotation(time) : V3d(0.0, 0.0, 0.0);
}

// Placeholders carry their channel's name too, so a result does not prove that a record was
// supplied for that channel.
std::shared_ptr<VKDAnimationTransform> VKCCharacterMotion::FindSlotByName(const Zantor::ZTString& name) const {
    for (const auto& slot : m_slots)
        if (slot && slot->GetName().GetView() == name.GetView()) return slot;
    return nullptr;
}

std::shared_ptr<VKDAnimationTransform> VKCCharacterMotion::FindExtension(const Zantor::ZTString& name) const {
    const auto it = m_extensions.find(name);
    return it == m_extensions.end() ? nullptr : it->second;
}

void VKCCharacterMotion::ScaleTime(double factor) {
    if (!std::isfinite(factor) || !(factor > 0.0)) return;
    // Extra bones made after construction live only in the map; a record in both is scaled once.
    std::vector<VKDAnimationTransform*> records;
    // Collected by address before scaling, since an indexed extension sits in both containers:
    // with factor 2 a key at 10 must end at 20, not 40.
    for (const auto& t : m_transforms)
        if (t) records.push_back(t.get());
    for (const auto& [name, t] : m_extensions)
        if (t && std::find(records.begin(), records.end(), t.get()) == records.end()) records.push_back(t.get());
    for (VKDAnimationTransform* record : records)
        for (int32_t channel = 0; channel < VKDAnimationTransform::kChannelCount; ++channel) {
            // Curves that are missing, are not F-curves or have no key list are left as they are.
            const auto curve = record->GetCurve(channel);
            if (auto* fcurve = curve ? curve->AsFCurve() : nullptr)
                if (fcurve->GetKeyList()) fcurve->GetKeyList()->ScaleTime(factor);
        }
}

void VKCCharacterMotion::ApplyPose(double time, VKIAniconRoot& rig, const M44d& root, int32_t lengths) const {
    PoseRig(time, rig, root, 0, 1.0, lengths);
    ApplyExtensionRotations(rig.GetRootBone(), time, 1.0);
}

void VKCCharacterMotion::BlendPose(double time, VKIAniconRoot& rig, const M44d& root, double weight,
                                   int32_t lengths) const {
    // Written as a negation so that a NaN weight is refused as well.
    if (!(weight > 0.0)) return;
    PoseRig(time, rig, root, 1, weight, lengths);
    ApplyExtensionRotations(rig.GetRootBone(), time, weight);
}

void VKCCharacterMotion::PoseRig(double time, VKIAniconRoot& rig, const M44d& root, int32_t blend, double weight,
                                 int32_t lengths) const {
    // One buffer per call: motions are posed on job threads too.
    RigSampleBuffer samples;
    for (int32_t k = 0; k < kSampledChannelCount; ++k)
        if (const auto& t = m_slots[size_t(k)])
            samples[size_t(k)] = SSample{t->EvaluateTranslation(time), t->EvaluateRotation(time)};
    // Without blending the weight argument is ignored and positions are written at full strength.
    const double w = blend == 0 ? 1.0 : weight;
    for (int32_t k = 0; k <= kLastPositionChannel; ++k) {
        const auto& t = m_slots[size_t(k)];
        if (IsPositionChannelSkipped(k) || !t || t->GetRigNodeIndex() < 0) continue;
        V3d p = samples[size_t(k)].translation;
        // Targets take the whole root matrix, offset included: with a root that only moves by (0,
        // 10, 0), a target at (1, 0, 0) goes to (1, 10, 0). Other positions are passed on
        // unchanged.
        if (t->GetIsTarget() != 0) {
            V3d q;
            root.multVecMatrix(p, q);
            p = q;
        }
        rig.BlendNodeLocalPosition(rig.GetNode(t->GetRigNodeIndex()), p, w);
    }
    // Row 3 holds the translation in Imath. It is cleared because the chain products multiply by
    // this matrix and would otherwise carry the root's offset into the rotation nodes.
    M44d rotation = root;
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0.0;
    if (blend == 0)
        SetRigRotations(rig, rotation, samples);
    else
        BlendRigRotations(rig, rotation, samples, weight);
    if (lengths != 0 && m_hasLengthOffsets == 1) MoveLengthHandles(rig, w);
}

namespace {

struct SRotationChains {
    M44d yAng, haraA, mune, teRA, teLA, asiRA, asiLA;
};

// Multiplies each chain into one matrix. The kYAng and kAsi chains and the trunk include the root
// rotation r; the kTe chains do not.
SRotationChains CollapseChains(const M44d& r, const VKCCharacterMotion::RigSampleBuffer& s) {
    const auto E = [&](int32_t k) { return EulerMatrix(s[size_t(k)].rotation); };
    const M44d h = E(kHaraD) * E(kHaraC) * E(kHaraB) * E(kHaraA) * r;
    const M44d c = E(kCMune) * E(kNMune) * h;
    const M44d w = E(kCKosi) * E(kKosiB) * E(kKosiA) * h;
    // The kCKosi node holds a fixed 90 degree turn about y, so its inverse is put in front here:
    // Y90 * a gives back w.
    const M44d a = Inverse(Y90()) * w;
    SRotationChains chains;
    chains.yAng = E(kYAng) * r;
    chains.haraA = a;
    // kHaraA now also carries the kKosi turns, which the upper trunk must not inherit, so a is
    // divided out again: Y90 * mune * a = c. With all angles zero and r the identity, a is -90
    // degrees about y, mune is the identity, and both branches end at the identity.
    chains.mune = Inverse(Y90()) * c * Inverse(a);
    chains.teRA = E(kTeRB) * E(kTeRA);
    chains.teLA = E(kTeLB) * E(kTeLA);
    chains.asiRA = E(kAsiRC) * E(kAsiRB) * E(kAsiRA) * r;
    chains.asiLA = E(kAsiLC) * E(kAsiLB) * E(kAsiLA) * r;
    return chains;
}

} // namespace

// Writes the collapsed matrices and also resets the other nodes of each chain, so nothing from an
// earlier pose is left in them.
void VKCCharacterMotion::SetRigRotations(VKIAniconRoot& rig, const M44d& r, const RigSampleBuffer& s) {
    const auto E = [&](int32_t k) { return EulerMatrix(s[size_t(k)].rotation); };
    const auto set = [&](int32_t channel, const M44d& m) { rig.SetNodeLocalMatrix(rig.GetNode(NodeOf(channel)), m); };
    const auto degrees = [&](int32_t channel) {
        rig.SetNodeAnglesDegrees(rig.GetNode(NodeOf(channel)), s[size_t(channel)].rotation);
    };
    const M44d identity;
    const SRotationChains chains = CollapseChains(r, s);
    set(kYAng, chains.yAng);
    // Their turns are already inside the kHaraA matrix; any rotation left here would be applied
    // twice.
    for (int32_t k : {kHaraB, kHaraC, kHaraD}) set(k, identity);
    set(kCMune, Y90());
    for (int32_t k : {kKosiA, kKosiB}) set(k, identity);
    set(kCKosi, Y90());
    set(kHaraA, chains.haraA);
    set(kNMune, chains.mune);
    for (int32_t k : {kKubiRot, kHijiR, kHijiL}) degrees(k);
    set(kTeRA, chains.teRA);
    set(kTeRB, identity);
    // Here the product goes onto the last node, C, and A and B are cleared, whereas the kTe chain
    // keeps its product on the first node. The kLnAsi chains follow the same pattern as this one.
    for (int32_t k : {kGnTeRA, kGnTeRB}) set(k, identity);
    set(kGnTeRC, E(kGnTeRC) * E(kGnTeRB) * E(kGnTeRA));
    set(kTeLA, chains.teLA);
    set(kTeLB, identity);
    for (int32_t k : {kGnTeLA, kGnTeLB}) set(k, identity);
    set(kGnTeLC, E(kGnTeLC) * E(kGnTeLB) * E(kGnTeLA));
    for (int32_t k : {kCMomoR, kCMomoL}) degrees(k);
    for (int32_t k : {kAsiRB, kAsiRC}) set(k, identity);
    set(kAsiRA, chains.asiRA);
    for (int32_t k : {kLnAsiRA, kLnAsiRB}) set(k, identity);
    set(kLnAsiRC, E(kLnAsiRC) * E(kLnAsiRB) * E(kLnAsiRA));
    for (int32_t k : {kAsiLB, kAsiLC}) set(k, identity);
    set(kAsiLA, chains.asiLA);
    for (int32_t k : {kLnAsiLA, kLnAsiLB}) set(k, identity);
    set(kLnAsiLC, E(kLnAsiLC) * E(kLnAsiLB) * E(kLnAsiLA));
}

// Blends only the nodes that carry collapsed or single-channel turns. The identity and Y90 nodes
// are not written, so the trunk products come out right only if those nodes already hold the
// values SetRigRotations gives them. The kGnTe and kLnAsi nodes keep their current rotation.
void VKCCharacterMotion::BlendRigRotations(VKIAniconRoot& rig, const M44d& r, const RigSampleBuffer& s, double w) {
    const auto blend = [&](int32_t channel, const M44d& m) {
        rig.BlendNodeLocalRotation(rig.GetNode(NodeOf(channel)), m, w);
    };
    const SRotationChains chains = CollapseChains(r, s);
    blend(kYAng, chains.yAng);
    blend(kHaraA, chains.haraA);
    blend(kNMune, chains.mune);
    for (int32_t k : {kKubiRot, kHijiR, kHijiL}) BlendNodeRotationDegrees(rig, NodeOf(k), s[size_t(k)].rotation, w);
    blend(kTeRA, chains.teRA);
    blend(kTeLA, chains.teLA);
    for (int32_t k : {kCMomoR, kCMomoL}) BlendNodeRotationDegrees(rig, NodeOf(k), s[size_t(k)].rotation, w);
    blend(kAsiRA, chains.asiRA);
    blend(kAsiLA, chains.asiLA);
}

void VKCCharacterMotion::BlendNodeRotationDegrees(VKIAniconRoot& rig, int32_t node, const V3d& degrees, double w) {
    rig.BlendNodeLocalRotation(rig.GetNode(node), RySys::MatrixFromEulerDegrees(degrees.x, degrees.y, degrees.z), w);
}

// Does not look at m_hasLengthOffsets: PoseRig tests it first, but ApplyLengthOffsets and
// BlendLengthOffsets come straight here, so zero lengths are written too.
void VKCCharacterMotion::MoveLengthHandles(VKIAniconRoot& rig, double w) const {
    for (int32_t k = kFirstLengthChannel; k < kMotionChannelCount; ++k) {
        const auto& t = m_slots[size_t(k)];
        if (t && t->GetRigNodeIndex() >= 0)
            rig.BlendNodeLocalPosition(rig.GetNode(t->GetRigNodeIndex()), t->EvaluateTranslation(0.0), w);
    }
}

void VKCCharacterMotion::ApplyLengthOffsets(VKIAniconRoot& rig) const { MoveLengthHandles(rig, 1.0); }

void VKCCharacterMotion::BlendLengthOffsets(VKIAniconRoot& rig, double w) const { MoveLengthHandles(rig, w); }

void VKCCharacterMotion::ApplyExtensionRotations(const std::shared_ptr<VKINode>& top, double time, double w) const {
    if (!top || m_extensions.empty()) return;
    // Gathered once for the whole tree before the walk; a bone whose name is in this set is passed
    // over even if a record matches it.
    const std::unordered_set<std::u16string> shared = FindSharedBoneNames(top);
    // By the links, not by recursion: a bone tree may be as deep as it is long.
    for (auto it = top->BeginSubtree(); !(it == top->EndSubtree()); ++it) {
        const std::shared_ptr<VKINode>& node = *it;
        const VKDName boneName = node->GetName();
        const auto t = FindExtension(boneName.GetText(0));
        if (!t || shared.contains(std::u16string(boneName.GetText(0).GetView()))) continue;
        const V3d angles = t->EvaluateRotation(time);
        // A turn that is not finite would leave the bone at NaN: the bone keeps its own.
        if (!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z)) continue;
        // The location is read, changed and written back so that everything in it but the rotation
        // is kept.
        VKDLocation location = node->GetLocation();
        Imath::Quatd q = Imath::Eulerd(angles * kDegreesToRadians, Imath::Eulerd::XYZ).toQuat();
        // The shorter way round, as the body's blends go.
        if (w < 1.0) q = Imath::slerpShortestArc(location.GetRotation().normalized(), q, w);
        // At a weight of 1 or more q is still the record's own rotation and replaces the bone's;
        // below 1 it lies between the two, for example halfway along the arc at 0.5.
        location.SetRotation(q);
        node->SetLocation(location);
    }
}

} // namespace Velkor
