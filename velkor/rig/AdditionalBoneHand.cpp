/*
 * Adds finger nodes to a skeleton and works out their world matrices whenever the object is
 * evaluated. Attach creates the nodes, hands the object to the skeleton and evaluates it once. An
 * evaluation first walks down from both hand roots, parents before children, and then places a
 * node at each finger joint from the world matrices of the two joints around it, so that order
 * must stay. The skeleton owns the nodes; the object keeps plain pointers to them in table order
 * and finds them by index.
 */
#include "velkor/rig/AdditionalBoneHand.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "velkor/rig/RigNodeTable.h"
#include "velkor/rig/RySkeleton.h"

namespace Velkor::RySys {

SkeletonNode* AdditionalBone::FindNode(const N3DString& name) const {
    for (SkeletonNode* node : GetNodes())
        if (node && node->GetName().Equals(name)) return node;
    return nullptr;
}

double AngleBetweenDegrees(const V3d& u, const V3d& v) {
    const double c = u.dot(v);
    // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
    // gives NaN, so both ends are answered without it.
    if (c >= 1.0) return 0.0;
    if (c <= -1.0) return kWholeTurn * kRadiansToDegrees;
    return std::acos(c) * kRadiansToDegrees;
}

} // namespace Velkor::RySys

namespace Velkor::RyGame {

using namespace RySys;

namespace {

// The value is rounded to float before it is widened, so it differs slightly from the double
// 0.085; dropping the suffix would shift the finger offsets.
constexpr double kHandUnit = double(0.085f);
constexpr float kMaximumThreshold = 179.0f;
constexpr double kStraightAngle = 180.0;
constexpr double kParallelLimit = 0.0001;
// The three joints of a finger: parent joint, joint and joint node, from the finger's root.
constexpr int32_t kJointSteps[3][3] = {{0, 1, 5}, {1, 2, 6}, {2, 3, 7}};

bool IsHandScaleJoint(const N3DString& name) {
    return name.Equals(N3DString("j_te_r_scl")) || name.Equals(N3DString("j_te_l_scl"));
}

N3DString Suffixed(const N3DString& name, const N3DString& suffix) { return N3DString::Concat(name, suffix); }

} // namespace

AdditionalBoneHand::AdditionalBoneHand(Skeleton* skeleton) : m_skeleton(skeleton) {
    SetName(N3DString("AdditionalBoneHand"));
}

AdditionalBoneHand::~AdditionalBoneHand() = default;

Zantor::ZTString AdditionalBoneHand::GetKindName() const { return N3DString("AdditionalBone").GetString(); }

// A null set or one without a skeleton gives null. The plain pointer is taken before the move,
// because the skeleton holds the object afterwards.
AdditionalBoneHand* AdditionalBoneHand::Attach(std::unique_ptr<AdditionalBoneHand> set) {
    if (!set || !set->m_skeleton) return nullptr;
    set->CreateNodes();
    AdditionalBoneHand* view = set.get();
    view->m_skeleton->AddAttachment(std::move(set));
    view->Evaluate(0.0f);
    return view;
}

void AdditionalBoneHand::CreateNodes() {
    const auto& rows = FingerNodeTable();
    int32_t counter = 0;
    // One suffix must be free for every row. If any name is taken, the whole table is tried again
    // with "0", then "1", and so on.
    for (bool taken = true; taken;) {
        taken = std::any_of(rows.begin(), rows.end(), [this](const SkeletonNodeDef& row) {
            return m_skeleton->FindNodeByName(Suffixed(row.name, m_suffix)) != nullptr;
        });
        if (taken) m_suffix = N3DString(std::to_string(counter++));
    }
    for (const SkeletonNodeDef& row : rows) {
        const SkeletonNodeDef& copy = m_skeleton->KeepDefinition(row);
        std::unique_ptr<SkeletonNode> owned = CreateSkeletonNode(m_skeleton, copy);
        SkeletonNode* node = owned.get();
        node->SetName(Suffixed(row.name, m_suffix));
        m_skeleton->AppendNode(std::move(owned));
        const bool underHand = IsHandScaleJoint(row.parent);
        // Hand-scale joints are looked up without the suffix. Other parents carry it and must
        // already exist, so a parent's row has to come before its children's.
        SkeletonNode* parent = m_skeleton->FindNodeByName(underHand ? row.parent : Suffixed(row.parent, m_suffix));
        if (parent) node->SetParent(parent);

        M44d h;
        EulerToMatrix(h, row.rotation.x * kDegreesToRadians, row.rotation.y * kDegreesToRadians,
                      row.rotation.z * kDegreesToRadians);
        SetFrameRow(h, 3, underHand ? V3d(0.0, 0.0, 0.0) : row.offset * kHandUnit);
        if (SkeletonOffset* offset = node->AsOffsetFamily()) {
            if (SkeletonBone* bone = node->AsBone()) bone->SetLength(row.length * kHandUnit);
            node->Local() = M44d();
            offset->OffsetTransform().SetMatrix(h);
        } else {
            node->Local() = h;
        }
        m_nodes.push_back(node);
    }
}

// The nodes lose their parents even when null is returned. The released pointer is wrapped again
// as the derived type, so there is still one owner.
std::unique_ptr<AdditionalBoneHand> AdditionalBoneHand::Detach() {
    for (SkeletonNode* node : m_nodes) node->SetParent(nullptr);
    if (!m_skeleton) return nullptr;
    std::unique_ptr<SkeletonAttachment> owned = m_skeleton->ReleaseAttachment(this);
    if (!owned) return nullptr;
    owned.release();
    return std::unique_ptr<AdditionalBoneHand>(this);
}

void AdditionalBoneHand::Evaluate(float) {
    if (m_nodes.size() < size_t(kFingerNodeCount)) return;
    UpdateChain(m_nodes[size_t(kRightHand)]);
    UpdateChain(m_nodes[size_t(kLeftHand)]);
    for (int32_t hand : {kRightHand, kLeftHand})
        for (int32_t finger : kFingerRoots)
            for (const auto& step : kJointSteps) {
                const int32_t b = hand + finger;
                PlaceJointNode(*m_nodes[size_t(b + step[0])], *m_nodes[size_t(b + step[1])],
                               *m_nodes[size_t(b + step[2])]);
            }
}

// A child reads its parent's World, so the parent is finished first. A node of kind 0 outside the
// offset family ends the walk, and its children are not updated.
void AdditionalBoneHand::UpdateChain(SkeletonNode* node) {
    SkeletonNode* parent = node->GetParent();
    // A finger root without its hand-scale joint hangs from the identity.
    const M44d parentWorld = parent ? parent->World() : M44d();
    SkeletonBone* parentBone = parent ? parent->AsBone() : nullptr;
    if (SkeletonOffset* offset = node->AsOffsetFamily()) {
        RyTransformObj& transform = offset->OffsetTransform();
        if (node->AsBone() && parentBone) {
            V3d t = transform.Translation().Get();
            // Only x follows the parent bone's length; y and z keep their offsets.
            t.x = parentBone->GetLength();
            transform.Translation().Set(t);
        }
        node->World() = transform.UpdateMatrix() * parentWorld;
    } else if (node->GetKind() != 0) {
        if (parentBone) SetFrameRow(node->Local(), 3, V3d(parentBone->GetLength(), 0.0, 0.0));
        node->World() = node->Local() * parentWorld;
    } else {
        return;
    }
    for (SkeletonNode* child : node->GetChildren()) UpdateChain(child);
}

void AdditionalBoneHand::PlaceJointNode(const SkeletonNode& parentJoint, const SkeletonNode& joint,
                                        SkeletonNode& jointNode) const {
    const M44d& p = parentJoint.World();
    const M44d& j = joint.World();
    // The cap keeps the divisor below at 1 degree or more.
    const double t = double(std::min(m_bendThreshold.Get(), kMaximumThreshold));
    const V3d py = FrameRow(p, 1), jy = FrameRow(j, 1);
    const double a = AngleBetweenDegrees(py.normalized(), jy.normalized());
    // With a threshold of 90, a bend of 135 gives (135 - 90) / (180 - 90) = 0.5. The negated test
    // below also turns NaN into 0.
    double q = (a - t) / (kStraightAngle - t);
    if (!(q > 0.0)) q = 0.0;
    const V3d xSum = FrameRow(p, 0) + FrameRow(j, 0);
    const V3d ySum = py + jy;
    // Opposite y axes cancel out and leave no direction to normalize, so the parent's axis is used
    // instead.
    const V3d up = ySum.length() < kParallelLimit ? py : ySum;
    const V3d origin = FrameOrigin(j);
    V3d r0 = up.normalized();
    V3d r2 = r0.cross(xSum).normalized();
    V3d r1 = r2.cross(r0);
    V3d o = origin;
    // For unit axes this is 1 when the finger is straight and about 2.41 at a right angle.
    const double l = 1.0 + (py - jy).length();
    const V3d& squash = m_squash.Get();
    if (q > 0.0) {
        r0 *= l * (1.0 - q * (1.0 - squash.x));
        r1 *= 1.0 - q * (1.0 - squash.y);
        r2 *= 1.0 - q * (1.0 - squash.z);
        // Here r0 already carries its stretch and squash, so the pull grows with them; moving this
        // line up would change the distance.
        o = origin - r0 * (q * double(m_pull.Get()));
    } else {
        r0 *= l;
    }
    // The parent joint's scale.
    const double scale = py.length();
    M44d m;
    SetFrameRow(m, 0, r0 * scale);
    SetFrameRow(m, 1, r1 * scale);
    SetFrameRow(m, 2, r2 * scale);
    SetFrameRow(m, 3, o);
    jointNode.World() = m;
}

} // namespace Velkor::RyGame
